// The containers through a real session against the test server: a workspace folder with its
// workspaces and a server dialog inside one of them, a folder of pages whose changes the server
// decides, and a group box with controls placed in it and docked in it.
#include "sessiontest.h"

#include "remote/windows/dialoghook.h"
#include "remote/windows/folder.h"
#include "remote/windows/groupbox.h"
#include "remote/windows/silentserver.h"
#include "remote/windows/tbutton.h"
#include "remote/windows/tdialog.h"
#include "remote/windows/windowhook.h"
#include "remote/windows/windowstyle.h"
#include "remote/windows/workspace.h"
#include "tests/support/wirecodes.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace windows_containers_session_test {

namespace {

namespace f = ts::f;

constexpr uint16_t kForm = 100, kFolder = 110, kDialog = 200, kOk = 201;
constexpr int32_t kFormStyle = int32_t(winstyle::Caption | winstyle::SysMenu);
constexpr int32_t kDialogStyle = int32_t(winstyle::Popup | winstyle::Caption);

ts::Message bounds(uint16_t id, int x, int y, int w, int h) {
    return {
        id, wire::ZR_SETBOUNDS, {f::Boolean(false), f::Coords(x), f::Coords(y), f::Coords(w), f::Coords(h)}};
}

// A control made by its create code inside its container, with a caption.
std::vector<ts::Message> control(uint16_t createCode, uint16_t id, uint16_t parent, const std::string& text) {
    return {{1, createCode, {f::HandleC(id), f::HandleC(parent)}},
            {id, wire::ZR_SETPARENTWINDOW, {f::HandleC(parent)}},
            {id, wire::ZR_SETTEXT, {f::String(text)}}};
}

void append(std::vector<ts::Message>& to, const std::vector<ts::Message>& more) { to.insert(to.end(), more.begin(), more.end()); }

std::vector<ts::Message> form(const std::vector<ts::Message>& inside) {
    std::vector<ts::Message> m{{1, wire::ZR_CREATEFORM, {f::HandleC(kForm), f::HandleC(1)}},
                               {kForm, wire::ZR_SETSTYLE, {f::Int(kFormStyle)}},
                               {kForm, wire::ZR_SETTEXT, {f::String("Principal")}},
                               bounds(kForm, 0, 0, 640, 480)};
    append(m, inside);
    m.push_back({kForm, wire::ZR_SHOW, {}});
    m.push_back({kForm, wire::ZR_FORMACTIVATE, {}});
    return m;
}

TWindowHook* formHook(SessionClient& c) {
    return qobject_cast<TWindowHook*>(c.session->findObjectHook(kForm));
}

// The tab bar's tab with that index, clicked by the user.
void clickTab(QTabBar* bar, int index) { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center()); }

TWSCloseBtn* closeButton(TWorkspaceFolder* folder, int index) {
    return qobject_cast<TWSCloseBtn*>(folder->tabBar()->tabButton(index, QTabBar::RightSide));
}

// A workspace folder with three workspaces under "ZUD_12" (a close button per tab), a status text
// in the first and a server dialog in the last. The folder is the session's top window (the MDI
// frame is not built on this client). The user switches tabs and closes workspaces; the server
// frees the first one it is asked to close.
TEST(WorkspaceSession, TabsCloseButtonsDialogsAndTheServersFree) {
    std::vector<ts::Message> pack = control(wire::ZR_CREATEWORKSPACEFOLDER, kFolder, 1, "");
    pack[1].fields = {f::HandleC(0)};  // no parent window: the session's top level
    pack.push_back(bounds(kFolder, 0, 0, 640, 480));
    pack.push_back({kFolder, wire::ZR_SHOW, {}});
    for (uint16_t ws : {111, 112, 113})
        append(pack, control(wire::ZR_CREATEWORKSPACE, ws, kFolder, "Programa " + std::to_string(ws - 110)));
    pack.push_back({111, wire::ZR_SETWORKSPACESTATUSBARTEXT, {f::String("Pronto\tFilial 01")}});
    pack.push_back({111, wire::ZR_WSSETBARPOS, {f::Int(1)}});
    pack.push_back({112, wire::ZR_WS_SETSCROLLSTATUSBAR, {f::Boolean(false)}});
    // the dialog of the last workspace, with a button whose click the server answers
    pack.push_back({1, wire::ZR_CREATEDIALOG, {f::HandleC(kDialog), f::HandleC(113)}});
    pack.push_back({kDialog, wire::ZR_SETSTYLE, {f::Int(kDialogStyle)}});
    pack.push_back({kDialog, wire::ZR_SETTEXT, {f::String("Pedidos")}});
    pack.push_back(bounds(kDialog, 20, 30, 300, 200));
    append(pack, control(wire::ZR_CREATEPUSHBUTTON, kOk, kDialog, "OK"));
    pack.push_back(bounds(kOk, 10, 10, 80, 30));
    pack.push_back({kOk, wire::ZR_HASSRVCLICK, {f::Boolean(true)}});
    pack.push_back({kDialog, wire::ZR_SHOW, {}});
    pack.push_back({kDialog, wire::ZR_FORMACTIVATE, {}});

    // The folder's show and hide events until the session is ready.
    struct FolderVisibility : QObject {
        std::vector<QEvent::Type> seen;
        bool eventFilter(QObject* o, QEvent* e) override {
            if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && qobject_cast<TWorkspaceFolder*>(o))
                seen.push_back(e->type());
            return false;
        }
    } visibility;

    Responder responder;
    std::atomic<int> closeRequests{0};
    ts::Server server(responder.script(pack, [&](ts::Session& s, const ts::Message& m, bool&) {
        if (m.code == wire::ZR_WORKSPACECLOSE) ++closeRequests;
        // the first workspace asked to close goes with the answer of the next click
        // (with ZR_SHOWWINDOW 5 on the dialog: its workspace activates its sub-windows again)
        if (m.code == wire::ZR_CLICK && closeRequests == 1)
            s.sendPack({{111, wire::ZR_FREE, {}}, {kDialog, wire::ZR_SHOWWINDOW, {f::Int(5)}}});
        return false;
    }));
    server.start();
    SessionClient client(server.port());
    qApp->installEventFilter(&visibility);  // the pack is run by the event loop below
    client.app->app->setCurrentProgram(QStringLiteral("ZUD_12"));
    Transcript& t = responder.transcript;
    const bool ready = (pumpUntil([&] {
        if (client.ended()) return true;
        auto* h = qobject_cast<TModalDialogHook*>(client.session->mainHook());
        return h && h->dialog() && h->dialog()->isVisible() && h->blockCount() == 0;
    }));
    ASSERT_TRUE(ready) << server.wait(1s).text();
    ASSERT_FALSE(client.ended()) << (client.boxes.boxes.empty() ? std::string("no box")
                                                                : client.boxes.boxes.front().text.toStdString());
    client.app->app->setCurrentProgram(QString());
    qApp->removeEventFilter(&visibility);
    // Shown once and never hidden on the way: its bounds, which come before its first tab, do not
    // show and hide the empty folder at once (a window manager that had not yet taken the first
    // map left the window mapped and unmanaged).
    ASSERT_FALSE(visibility.seen.empty());
    EXPECT_EQ(visibility.seen.front(), QEvent::Show);
    EXPECT_EQ(std::count(visibility.seen.begin(), visibility.seen.end(), QEvent::Hide), 0);

    auto* folderHook = qobject_cast<TWorkspaceFolderHook*>(client.session->findObjectHook(kFolder));
    ASSERT_NE(folderHook, nullptr);
    TWorkspaceFolder* folder = folderHook->folder();
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->isVisible());
    ASSERT_EQ(folder->count(), 3);
    EXPECT_EQ(folder->tabText(0), "Programa 1");
    EXPECT_EQ(folder->tabText(2), "Programa 3");
    EXPECT_EQ(folder->currentIndex(), 2);  // the tab added last
    auto workspaceOf = [&](uint16_t id) {
        auto* h = qobject_cast<TWorkspaceHook*>(client.session->findObjectHook(id));
        return h ? h->workspace() : nullptr;
    };
    QPointer<TWorkspace> first = workspaceOf(111);
    TWorkspace* last = workspaceOf(113);
    ASSERT_TRUE(first && last);
    EXPECT_EQ(client.session->workspaceHook(), client.session->findObjectHook(113));  // the last made
    // the status text of the first workspace: two parts
    EXPECT_EQ(first->statusParts().join(QLatin1Char(0x7C)).toStdString(), "Pronto|Filial 01");
    EXPECT_EQ(first->layout()->indexOf(first->statusBar()), 0);  // moved to the top
    TWorkspace* second = workspaceOf(112);
    EXPECT_TRUE(second->statusBar()->isHidden());
    EXPECT_EQ(second->mdiArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(last->statusBar()->isHidden());

    // the dialog is a sub-window of the last workspace's MDI area, in that area's dialog stack
    auto* dialogHook = qobject_cast<TModalDialogHook*>(client.session->mainHook());
    TModalDialog* dialog = dialogHook->dialog();
    EXPECT_TRUE(dialog->isInWorkspace());
    EXPECT_EQ(dialog->workspace(), last);
    ASSERT_NE(dialog->subWindow(), nullptr);
    EXPECT_EQ(dialog->subWindow()->mdiArea(), last->mdiArea());
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    // its bounds are its sub-window's (frameless: no centring), and it is on the area's stack
    EXPECT_EQ(dialog->subWindow()->geometry(), QRect(20, 30, 300, 200));
    EXPECT_TRUE(dialog->isActivated());

    // each tab has its own close button; the one of a tab that is not current does nothing
    for (int i = 0; i < 3; ++i) ASSERT_NE(closeButton(folder, i), nullptr) << i;
    QTest::mouseClick(closeButton(folder, 1), Qt::LeftButton);
    const int captionsBefore = t.count(wire::ZR_WORKSPACEFOLDERCHANGECAPTION, kFolder);
    clickTab(folder->tabBar(), 0);
    ASSERT_TRUE(pumpUntil(
        [&] { return t.count(wire::ZR_WORKSPACEFOLDERCHANGECAPTION, kFolder) == captionsBefore + 1; }, 3s))
        << folder->currentIndex() << " visible " << folder->isVisible() << " "
        << folder->tabBar()->tabRect(0).x();
    const int switched = t.find(wire::ZR_WORKSPACEFOLDERCHANGECAPTION, kFolder, [&] {
        int i = -1;
        for (int k = 0; k <= captionsBefore; ++k)
            i = t.find(wire::ZR_WORKSPACEFOLDERCHANGECAPTION, kFolder, i + 1);
        return i;
    }());
    EXPECT_EQ(t.fields(switched, "String"), std::vector<ts::Field>{f::String("Programa 1")});
    // the current tab's button asks the server to close its workspace
    QTest::mouseClick(closeButton(folder, 0), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_WORKSPACECLOSE, 111) == 1; }));
    EXPECT_EQ(t.fields(t.find(wire::ZR_WORKSPACECLOSE, 111), "Boolean"),
              std::vector<ts::Field>{f::Boolean(false)});
    EXPECT_EQ(t.count(wire::ZR_WORKSPACECLOSE, 112), 0);
    EXPECT_EQ(folder->count(), 3);  // closing is the server's decision

    // back to the dialog's tab; its click carries the server's free of the first workspace
    clickTab(folder->tabBar(), 2);
    ASSERT_TRUE(pumpUntil(
        [&] { return t.count(wire::ZR_WORKSPACEFOLDERCHANGECAPTION, kFolder) == captionsBefore + 2; }));
    TButton* ok = dialog->findChild<TButton*>();
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return dialogHook->blockCount() == 0; }));
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_CLICK, kOk) == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return first.isNull() && folder->count() == 2; })) << folder->count();
    EXPECT_EQ(client.session->findObjectHook(111), nullptr);
    EXPECT_EQ(folder->tabText(0), "Programa 2");
    EXPECT_EQ(last->mdiArea()->activeSubWindow(), dialog->subWindow());
    EXPECT_EQ(folder->currentIndex(), 1);

    // the buttons follow their tabs: the last tab (made at index 2, now at 1) speaks for its own
    // workspace; the other one is not current and does nothing
    ASSERT_TRUE(pumpUntil([&] { return dialogHook->blockCount() == 0; }));
    QTest::mouseClick(closeButton(folder, 0), Qt::LeftButton);
    QTest::mouseClick(closeButton(folder, 1), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_WORKSPACECLOSE, 113) == 1; }));
    pumpFor(100ms);
    EXPECT_EQ(t.count(wire::ZR_WORKSPACECLOSE, 112), 0);
    EXPECT_EQ(t.count(wire::ZR_WORKSPACECLOSE, 111), 1);
    EXPECT_TRUE(client.boxes.boxes.empty()) << client.boxes.boxes.front().text.toStdString();
    client.terminal.reset();
    server.wait(5s);
}

// The workspace tab's close made while the silent-server question is up, once the server has
// answered again (the question is on its way down): the question keeps it, and it goes back
// through the close rule once the question has gone ("Não"): carried out once, as two closes made
// against a server that answers are two requests. (The question took it and let it go: the person's
// second close never reached the server.)
TEST(WorkspaceSession, ACloseTheQuestionTakesIsCarriedOutOnceAfterIt) {
    std::vector<ts::Message> pack = control(wire::ZR_CREATEWORKSPACEFOLDER, kFolder, 1, "");
    pack[1].fields = {f::HandleC(0)};  // no parent window: the session's top level
    pack.push_back(bounds(kFolder, 0, 0, 640, 480));
    pack.push_back({kFolder, wire::ZR_SHOW, {}});
    append(pack, control(wire::ZR_CREATEWORKSPACE, 111, kFolder, "Programa 1"));
    // the workspace's form, in front
    pack.push_back({1, wire::ZR_CREATEDIALOG, {f::HandleC(kDialog), f::HandleC(111)}});
    pack.push_back({kDialog, wire::ZR_SETSTYLE, {f::Int(kDialogStyle)}});
    pack.push_back({kDialog, wire::ZR_SETTEXT, {f::String("Pedidos")}});
    pack.push_back(bounds(kDialog, 20, 30, 300, 200));
    pack.push_back({kDialog, wire::ZR_SHOW, {}});
    pack.push_back({kDialog, wire::ZR_FORMACTIVATE, {}});

    Responder responder;
    std::atomic<int> closeRequests{0};
    std::atomic<bool> answerTheFirst{false};
    ts::Server server(responder.script(pack, [&](ts::Session& s, const ts::Message& m, bool&) {
        if (m.code != wire::ZR_WORKSPACECLOSE) return false;
        // the first close is answered only once the question is up
        if (++closeRequests > 1) return false;
        for (int i = 0; i < 600 && !answerTheFirst; ++i) std::this_thread::sleep_for(50ms);
        s.sendPack({ts::Message{m.objectId, wire::ZR_RETURN, {}}});
        return true;
    }));
    server.start();
    SessionClient client(server.port());
    client.app->app->setCurrentProgram(QStringLiteral("ZUD_12"));  // a close button on each tab
    TWorkspaceFolder* folder = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        if (client.ended()) return true;
        auto* dialog = qobject_cast<TModalDialogHook*>(client.session->mainHook());
        auto* h = qobject_cast<TWorkspaceFolderHook*>(client.session->findObjectHook(kFolder));
        folder = h ? h->folder() : nullptr;
        return dialog && dialog->dialog() && dialog->dialog()->isVisible() && dialog->blockCount() == 0 &&
               folder && folder->count() == 1 && closeButton(folder, 0);
    })) << server.wait(1s).text();
    ASSERT_FALSE(client.ended());
    client.app->app->setCurrentProgram(QString());
    Transcript& t = responder.transcript;
    TTerminalMessageHook* session = client.session;
    auto* form = qobject_cast<TModalDialogHook*>(session->mainHook());
    int questions = 0;
    bool secondClose = false;
    setBoxShower([&](TBoxKind, QWidget*, const QString&, const QString& text, int, int) {
        if (!text.contains(QStringLiteral("Deseja encerrar a sess"))) return 1;
        ++questions;
        // the server answers (the form waits no more); the person closes the tab again before
        // the question goes
        answerTheFirst = true;
        if (pumpUntil([&] { return silentserver::silentForMs(session) == 0 && form->blockCount() == 0; }, 10s)) {
            QTest::mouseClick(closeButton(folder, 0), Qt::LeftButton);
            secondClose = true;
        }
        return 4;  // "Não"
    });
    // the first close goes to the server, which stays silent on it: the question comes
    QTest::mouseClick(closeButton(folder, 0), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return questions == 1; }, 15s)) << server.wait(1s).text();
    ASSERT_TRUE(secondClose);
    EXPECT_TRUE(pumpUntil([&] { return t.count(wire::ZR_WORKSPACECLOSE, 111) == 2; }, 10s))
        << t.count(wire::ZR_WORKSPACECLOSE, 111);
    pumpFor(300ms);
    EXPECT_EQ(t.count(wire::ZR_WORKSPACECLOSE, 111), 2);
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(client.ended());
    setBoxShower({});
    client.terminal.reset();
    server.wait(5s);
}

// A form with a folder of two pages, a group box round a button made before it, a button placed
// in the group box and one docked in it. The server consents to the first tab change and refuses
// the second; then it hides and shows a page and makes a page outside a folder.
TEST(FolderSession, ChangesByConsentPagesAndTheGroupBox) {
    constexpr uint16_t kTabs = 120, kPage1 = 121, kPage2 = 122, kGroup = 130;
    constexpr uint16_t kBefore = 131, kPlaced = 132, kDocked = 133, kStray = 140;
    std::vector<ts::Message> inside = control(wire::ZR_CREATEFOLDER, kTabs, kForm, "");
    inside.push_back(bounds(kTabs, 10, 10, 300, 200));
    append(inside, control(wire::ZR_CREATEFOLDERPAGE, kPage1, kTabs, "Dados"));
    append(inside, control(wire::ZR_CREATEFOLDERPAGE, kPage2, kTabs, "Endere\xE7o"));
    inside.push_back({kTabs, wire::ZR_SETFOLDEROPTION, {f::Int(1)}});
    append(inside, control(wire::ZR_CREATEPUSHBUTTON, kBefore, kForm, "Antes"));
    inside.push_back(bounds(kBefore, 340, 40, 80, 30));
    append(inside, control(wire::ZR_CREATEGROUPBOX, kGroup, kForm, "Grupo"));
    inside.push_back(bounds(kGroup, 330, 10, 200, 200));
    append(inside, control(wire::ZR_CREATEPUSHBUTTON, kPlaced, kGroup, "Dentro"));
    inside.push_back(bounds(kPlaced, 340, 80, 80, 30));
    append(inside, control(wire::ZR_CREATEPUSHBUTTON, kDocked, kGroup, "Fixo"));
    inside.push_back(bounds(kDocked, 0, 0, 80, 30));
    inside.push_back({kDocked, wire::ZR_SETALIGN, {f::Int(5)}});

    Responder responder;
    std::atomic<int> changes{0};
    ts::Server server(responder.script(form(inside), [&](ts::Session& s, const ts::Message& m, bool&) {
        if (m.code != wire::ZR_FOLDERCHANGE) return false;
        const int n = ++changes;
        // with the consent the first page is hidden and shown again; with the refusal a page is
        // made outside a folder (its own pack: the failure ends the pack)
        if (n == 1)
            s.sendPack({{kPage1, wire::ZR_TFOLDERPAGEVISIBLE, {f::Boolean(false)}},
                        {kPage1, wire::ZR_TFOLDERPAGEVISIBLE, {f::Boolean(true)}}});
        if (n == 2)
            s.sendPack({{1, wire::ZR_CREATEFOLDERPAGE, {f::HandleC(kStray), f::HandleC(kForm)}},
                        {kStray, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}}});
        s.sendPack({{m.objectId, wire::ZR_RETURN, {f::Boolean(n == 1)}}});
        return true;
    }));
    server.start();
    SessionClient client(server.port());
    ASSERT_TRUE(pumpUntil([&] { return client.ended() || formHook(client) && formHook(client)->blockCount() == 0 &&
                                       formHook(client)->widget()->isVisible(); }))
        << server.wait(1s).text();
    ASSERT_FALSE(client.ended()) << (client.boxes.boxes.empty() ? std::string("no box")
                                                                : client.boxes.boxes.front().text.toStdString());
    QWidget* window = formHook(client)->widget();
    auto* folderHook = qobject_cast<TFolderHook*>(client.session->findObjectHook(kTabs));
    ASSERT_NE(folderHook, nullptr);
    TFolder* folder = folderHook->folder();
    ASSERT_NE(folder, nullptr);
    auto page = [&](uint16_t id) { return qobject_cast<TFolderPageHook*>(client.session->findObjectHook(id))->page(); };
    TFolderPage* p1 = page(kPage1);
    TFolderPage* p2 = page(kPage2);
    TFolderTab* bar = folder->tabBar();
    ASSERT_EQ(bar->count(), 2);
    EXPECT_EQ(bar->tabText(1), QString::fromLatin1("Endere\xE7o"));
    EXPECT_TRUE(pumpUntil([&] { return bar->height() > 0 && folder->pageStack()->y() == bar->height(); }));
    ASSERT_TRUE(pumpUntil([&] { return folder->pageStack()->currentWidget() == p1 && folder->currentTab() == 0; }));
    EXPECT_TRUE(p1->isVisible());
    EXPECT_FALSE(p2->isVisible());
    Transcript& t = responder.transcript;
    EXPECT_EQ(t.count(wire::ZR_FOLDERCHANGE, kTabs), 0);  // the server's own selections ask nothing

    // the user's change: asked, consented, switched
    clickTab(bar, 1);
    ASSERT_TRUE(pumpUntil([&] { return folder->pageStack()->currentWidget() == p2; }));
    EXPECT_EQ(t.fields(t.find(wire::ZR_FOLDERCHANGE, kTabs), "Int"), std::vector<ts::Field>{f::Int(2)});
    EXPECT_EQ(folder->currentTab(), 1);
    EXPECT_TRUE(p2->isVisible());
    EXPECT_FALSE(p1->isVisible());
    EXPECT_EQ(bar->count(), 2);  // the hidden page came back at its place
    EXPECT_EQ(bar->tabText(0), "Dados");
    EXPECT_EQ(bar->currentIndex(), 1);
    // the second: refused, the tab bar returns and the page stays
    ASSERT_TRUE(pumpUntil([&] { return formHook(client)->blockCount() == 0; }));
    clickTab(bar, 0);
    ASSERT_TRUE(pumpUntil([&] { return changes == 2 && formHook(client)->blockCount() == 0; }, 3s));
    ASSERT_TRUE(pumpUntil([&] { return !client.boxes.boxes.empty(); }));
    pumpFor(50ms);
    EXPECT_EQ(folder->pageStack()->currentWidget(), p2);
    EXPECT_EQ(bar->currentIndex(), 1);
    // the page outside a folder: ERR0031 through the hook core
    ASSERT_EQ(client.boxes.boxes.size(), 1u);
    EXPECT_TRUE(client.boxes.boxes[0].text.startsWith("ERR0031: Invalid TFolderPage parent."))
        << client.boxes.boxes[0].text.toStdString();

    // the group box: below the button made before it; placed controls are its siblings, the docked
    // one its child inside the title and frame margins
    auto widgetOf = [&](uint16_t id) { return static_cast<TObjectHook*>(client.session->findObjectHook(id))->widget(); };
    auto* group = qobject_cast<TGroup*>(widgetOf(kGroup));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Grupo");
    QWidget* before = widgetOf(kBefore);
    QWidget* placed = widgetOf(kPlaced);
    QWidget* docked = widgetOf(kDocked);
    EXPECT_EQ(placed->parentWidget(), window);
    EXPECT_EQ(before->parentWidget(), window);
    const QObjectList& order = window->children();
    EXPECT_LT(order.indexOf(group), order.indexOf(before));  // lower in the stacking order
    EXPECT_LT(order.indexOf(group), order.indexOf(placed));
    EXPECT_EQ(window->childAt(before->geometry().center()), before);
    EXPECT_EQ(docked->parentWidget(), group);
    ASSERT_TRUE(pumpUntil([&] { return docked->geometry().top() > 0; }));
    EXPECT_EQ(docked->geometry().topLeft(), QPoint(3, QFontMetrics(group->font()).height()));
    client.terminal.reset();
    server.wait(5s);
}

}  // namespace

}  // namespace windows_containers_session_test
