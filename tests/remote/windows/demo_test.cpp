// The demonstration form end to end: the test server's demonstration script, the session, the
// component factory and the window, dialog and button hooks, on the offscreen platform.
#include "robot.h"
#include "sessiontest.h"

#include "remote/session/terminal.h"
#include "remote/session/terminal_hook.h"
#include "remote/controls/meter.h"
#include "remote/controls/msgbar.h"
#include "remote/controls/radiobuttons.h"
#include "remote/controls/registration.h"
#include "remote/controls/sbutton.h"
#include "remote/controls/tsay.h"
#include "remote/controls/toolbar.h"
#include "remote/windows/alignlayout.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/folder.h"
#include "remote/windows/hbutton.h"
#include "remote/windows/messagebox.h"
#include "remote/windows/multibtn.h"
#include "remote/windows/popupmenu.h"
#include "remote/windows/registration.h"
#include "remote/windows/rmtmenu.h"
#include "remote/windows/tbitmap.h"
#include "remote/windows/tbtnbmp.h"
#include "remote/windows/tbutton.h"
#include "remote/windows/tcheckbox.h"
#include "remote/windows/tcombobox.h"
#include "remote/windows/tdialog.h"
#include "remote/windows/twindow.h"
#include "remote/windows/waitdialogs.h"
#include "remote/windows/windowhook.h"
#include "remote/windows/workspace.h"
#include "tests/remote/app/apptest.h"
#include "tests/server/demo.h"

#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The demonstration's form: a server dialog inside the workspace.
TModalDialog* demoWindow(TTerminalMessageHook* session) {
    auto* hook = session ? qobject_cast<TModalDialogHook*>(session->findObjectHook(ts::demo::kFormId)) : nullptr;
    return hook ? hook->dialog() : nullptr;
}

TButton* buttonCaptioned(QWidget* window, const QString& caption) {
    for (TButton* b : window->findChildren<TButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

TEST(Demo, WindowClicksAndCloseAgainstTheTestServer) {
    ts::demo::Options options;
    options.askBeforeClosing = true;
    ts::Script script;
    // the demonstration waits for its user: a quiet client on a loaded machine is no reason to end
    script.timeout(std::chrono::seconds(60)).expectHello({}, true).reply(ts::BrokerReply::accept());
    ts::demo::addDemo(script, options);
    ts::Server server(std::move(script), {.acceptWithin = std::chrono::seconds(60)});
    server.start();

    AppEnv env;
    BoxRecorder boxes;
    env.writeIni("[config]\nlatencylog=0\n[drivers]\nactive=demo\n[demo]\nserver=127.0.0.1\nport=" +
                 std::to_string(server.port()) + "\n");
    AppHolder app({"/opt/lf/lumenfront", "-m"}, env.socket());
    app->detectBrand();
    app->parseCommandLine();
    ASSERT_TRUE(app->readSettings());
    registerCoreSubHooks();
    registerWindowHooks();
    registerControlHooks();  // the demonstration holds controls of the controls library too
    {
        TTerminal terminal;
        // null once the session ended (its end frees it, its hooks and its windows)
        QPointer<TTerminalMessageHook> session = terminal.createSession(
            QStringLiteral("MAIN_THREAD"), QStringLiteral("DEMO"), {}, nullptr, false, nullptr, nullptr);
        ASSERT_TRUE(session);
        if (!pumpUntil([&] { return !session || (demoWindow(session) && demoWindow(session)->isVisible()); },
                       kClientLimit) ||
            !session) {
            ts::Result r = server.wait(1s);
            FAIL() << r.text();
        }
        ASSERT_TRUE(demoWindow(session))
            << "no window; boxes: " << boxes.boxes.size() << " main hook " << (void*)session->mainHook()
            << " main window " << (void*)app->mainWindow() << " last " << (void*)session->lastCreatedHook();
        QPointer<TModalDialog> window = demoWindow(session);
        EXPECT_EQ(window->windowTitle(), QString::fromLatin1(options.title.c_str()));
        QPointer<TWindowHook> hook = qobject_cast<TWindowHook*>(session->mainHook());
        ASSERT_TRUE(hook);
        // Waits until `done` holds, as long as the client may take on a loaded machine; false when the
        // session ended first (nothing of it is read then).
        const auto alive = [&] { return session && window && hook; };
        const auto until = [&](auto done) {
            return pumpUntil([&] { return !alive() || done(); }, kClientLimit) && alive();
        };
        const auto titleNow = [&] { return window ? window->windowTitle().toStdString() : "(the session ended)"; };
        // the form is a sub-window of the workspace, the tab of a folder that is the top window
        auto* workspaceHook = qobject_cast<TWorkspaceHook*>(session->findObjectHook(ts::demo::kWorkspace));
        ASSERT_NE(workspaceHook, nullptr);
        TWorkspace* workspace = workspaceHook->workspace();
        EXPECT_TRUE(window->isInWorkspace());
        EXPECT_EQ(window->workspace(), workspace);
        EXPECT_EQ(workspace->statusParts().join(QLatin1Char(0x7C)).toStdString(), QString::fromLatin1(ts::demo::kStatus).replace(QLatin1Char(0x09), QLatin1Char(0x7C)).toStdString());
        auto* folder = qobject_cast<TWorkspaceFolder*>(workspace->parentFolder());
        ASSERT_NE(folder, nullptr);
        EXPECT_TRUE(folder->isWindow());
        EXPECT_EQ(folder->windowTitle(), QString::fromLatin1(options.title.c_str()));
        EXPECT_EQ(folder->tabText(0), QString::fromLatin1("Demonstra\xE7\xE3o"));
        // the buttons are docked by the align layout
        auto* layout = qobject_cast<TAlignLayout*>(window->layout());
        ASSERT_NE(layout, nullptr);
        TButton* top = buttonCaptioned(window, QString::fromLatin1("&T\xEDtulo"));
        TButton* left = buttonCaptioned(window, QStringLiteral("&Contar"));
        TButton* right = buttonCaptioned(window, QStringLiteral("&Sobre"));
        TButton* bottom = buttonCaptioned(window, QStringLiteral("&Fechar"));
        auto* client = window->findChild<TFolder*>();
        ASSERT_TRUE(top && left && right && bottom && client);
        ASSERT_NE(buttonCaptioned(client, QString::fromLatin1("&Ol\xE1")), nullptr);  // on the first page
        ASSERT_TRUE(until([&] { return client->width() > 0 && client->isVisible(); }))
            << (alive() ? std::to_string(client->width()) + "x" + std::to_string(client->height()) + " in " +
                              std::to_string(window->width()) + "x" + std::to_string(window->height())
                        : std::string("the session ended"));
        // below the menu bar, which is docked at the top of the form (a dialog keeps no room for a
        // bar by itself); the tree menu docked left comes before the left button
        auto* bar = window->findChild<TMenuBar*>();
        auto* tree = window->findChild<TRmtMenu*>();
        ASSERT_TRUE(bar && tree);
        const QRect r = window->contentsRect();  // inside the dialog's frame margins
        EXPECT_EQ(top->geometry().topLeft(), QPoint(0, bar->height()));
        EXPECT_EQ(top->width(), r.width());
        EXPECT_EQ(bottom->geometry().bottom(), r.bottom());
        EXPECT_EQ(tree->geometry().left(), 0);
        EXPECT_EQ(left->geometry().left(), tree->geometry().right() + 1);
        EXPECT_EQ(right->geometry().right(), r.right());
        // below the first button a band of three columns (panels) docked at the top: the column of
        // the fields and boxes, the server tree, and the tool bar (a bitmap) and the multi-button
        // above the browse; side by side, so that the form fits a 1280x1024 screen
        auto widgetOf = [&](uint16_t id) {
            auto* h = qobject_cast<TObjectHook*>(session->findObjectHook(id));
            return h ? h->widget() : nullptr;
        };
        QWidget* band = widgetOf(ts::demo::kTopBand);
        QWidget* fields = widgetOf(ts::demo::kFieldsPanel);
        QWidget* serverTree = widgetOf(ts::demo::kDemoTree);
        QWidget* browseColumn = widgetOf(ts::demo::kBrowsePanel);
        QWidget* browse = widgetOf(ts::demo::kBrowse);
        // (the server tree and the browse are controls of the entry library, which this program
        // does not register: the band keeps their room when they are not made)
        ASSERT_TRUE(band && fields && browseColumn);
        EXPECT_EQ(band->parentWidget(), window);
        EXPECT_EQ(band->geometry(), QRect(0, top->geometry().bottom() + 1, r.width(), ts::demo::kTopBandHeight));
        EXPECT_EQ(fields->geometry(), QRect(0, 0, ts::demo::kFieldsWidth, band->height()));
        const int treeWidth = serverTree ? ts::demo::kTreeWidth : 0;
        if (serverTree)
            EXPECT_EQ(serverTree->geometry(), QRect(fields->geometry().right() + 1, 0, treeWidth, band->height()));
        EXPECT_EQ(browseColumn->geometry(),
                  QRect(fields->width() + treeWidth, 0, band->width() - fields->width() - treeWidth, band->height()));
        // the fields, the memo, the boxes, the label and the radio group one below the other in the
        // first column, every one whole
        int fieldsBottom = -1;
        for (uint16_t id : {ts::demo::kNameField, ts::demo::kDateField, ts::demo::kAmountField, ts::demo::kYesNoField,
                            ts::demo::kMemoField, ts::demo::kCheckBox, ts::demo::kComboBox, ts::demo::kListBox,
                            ts::demo::kSayLabel, ts::demo::kRadioGroup}) {
            QWidget* docked = widgetOf(id);
            // the edit fields and the memo are the entry library's (not made here)
            if (!docked && id != ts::demo::kCheckBox && id != ts::demo::kComboBox && id != ts::demo::kSayLabel &&
                id != ts::demo::kRadioGroup)
                continue;
            ASSERT_NE(docked, nullptr) << id;
            EXPECT_EQ(docked->parentWidget(), fields) << id;
            EXPECT_EQ(docked->width(), fields->width()) << id;
            EXPECT_EQ(docked->y(), fieldsBottom + 1) << id;
            fieldsBottom = docked->geometry().bottom();
        }
        EXPECT_LE(fieldsBottom, fields->height() - 1) << "the first column holds its controls whole";
        // the tool bar and the multi-button at the top of the last column, the browse below them
        int columnBottom = -1;
        for (uint16_t id : {ts::demo::kToolStrip, ts::demo::kShortcuts}) {
            QWidget* docked = widgetOf(id);
            ASSERT_NE(docked, nullptr) << id;
            EXPECT_EQ(docked->parentWidget(), browseColumn) << id;
            EXPECT_EQ(docked->geometry(), QRect(0, columnBottom + 1, browseColumn->width(), docked->height())) << id;
            columnBottom = docked->geometry().bottom();
        }
        if (browse) {
            EXPECT_EQ(browse->geometry(), QRect(0, columnBottom + 1, browseColumn->width(), browseColumn->height() - columnBottom - 1));
            EXPECT_GT(browse->height(), 100);
        }
        EXPECT_LE(columnBottom, browseColumn->height() - 100) << "room for the browse below the tool bars";
        const int topEdge = band->geometry().bottom();
        // the server's tool bar, the message bar and the meter are docked at the bottom after
        // "Fechar": above it, in that order
        auto* serverBar = window->findChild<TBar*>();
        auto* messageBar = window->findChild<TMsgBar*>();
        auto* meter = window->findChild<TMeter*>();
        ASSERT_TRUE(serverBar && messageBar && meter);
        EXPECT_EQ(serverBar->geometry().bottom(), bottom->geometry().top() - 1);
        EXPECT_EQ(messageBar->geometry().bottom(), serverBar->geometry().top() - 1);
        EXPECT_EQ(meter->geometry().bottom(), messageBar->geometry().top() - 1);
        // the client area ends where the meter, the last control docked at the bottom, begins
        const int bottomEdge = meter->geometry().top();
        // the standard buttons Ok and Cancelar are docked at the right after "Sobre"
        int rightEdge = right->geometry().left();
        for (SButton* b : window->findChildren<SButton*>(Qt::FindDirectChildrenOnly))
            rightEdge = std::min(rightEdge, b->geometry().left());
        EXPECT_EQ(client->geometry(), QRect(left->geometry().right() + 1, topEdge + 1,
                                            rightEdge - left->geometry().right() - 1, bottomEdge - topEdge - 1));
        // room for the pages: the chart beside the first page's buttons, the calendar beside the
        // day's slots, the panels page's splitter, main dock and tab strip
        EXPECT_GE(client->width(), 600);
        EXPECT_GE(client->height(), 300);
        // the form fits its workspace whole, and the workspace folder a 1280x1024 screen with room
        // for a window manager's frame and task bar
        ASSERT_TRUE(workspace->mdiArea());
        QWidget* sub = window->isWindow() ? window : window->window() == folder ? window->parentWidget() : window;
        while (sub && sub->parentWidget() && sub->parentWidget() != workspace->mdiArea()->viewport()) sub = sub->parentWidget();
        ASSERT_NE(sub, nullptr);
        EXPECT_TRUE(workspace->mdiArea()->viewport()->rect().contains(sub->geometry()))
            << sub->geometry().x() << "," << sub->geometry().y() << " " << sub->width() << "x" << sub->height() << " in "
            << workspace->mdiArea()->viewport()->width() << "x" << workspace->mdiArea()->viewport()->height();
        EXPECT_LE(folder->width(), 1280 - 16);
        EXPECT_LE(folder->height(), 1024 - 64);

        // a click reaches the server, whose answer changes the title (once the window's own
        // reports are answered: a click made while they are out is held back and dropped)
        window->activateWindow();
        ASSERT_TRUE(until([&] { return window->isActiveWindow() && hook->blockCount() == 0; }));
        QTest::mouseClick(left, Qt::LeftButton);
        const QString counted = QString::fromLatin1(ts::demo::titleAfterClick(options, "Contar", 1).c_str());
        EXPECT_TRUE(until([&] { return window->windowTitle() == counted; })) << titleNow();

        // "Sobre" is answered slowly: a wait dialog shows meanwhile and goes with the answer (the
        // button takes the focus first: the focus report is answered before the click goes out)
        ASSERT_TRUE(until([&] { return window->isActiveWindow() && hook->blockCount() == 0; }));
        right->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(until([&] { return right->hasFocus() && hook->blockCount() == 0; }));
        QTest::mouseClick(right, Qt::LeftButton);
        ASSERT_TRUE(until([&] { return !Robot::shown<TMsgRunDlg>().empty(); }));
        EXPECT_EQ(Robot::shown<TMsgRunDlg>().front()->text(), QString::fromLatin1(ts::demo::kWaitText));
        const QString slowAbout = QString::fromLatin1(ts::demo::titleAfterClick(options, "Sobre", 2).c_str());
        EXPECT_TRUE(until([&] { return window->windowTitle() == slowAbout; })) << titleNow();
        EXPECT_TRUE(Robot::shown<TMsgRunDlg>().empty());

        // the menus' choices are answered the same way: the tree menu's "Sobre", the bar's "Contar"
        ASSERT_TRUE(until([&] { return hook->blockCount() == 0; }));
        ASSERT_EQ(tree->rowItem(1)->text(), QStringLiteral("So&bre"));
        QTest::mouseClick(tree, Qt::LeftButton, {}, tree->rowRect(1).center());
        const QString about = QString::fromLatin1(ts::demo::titleAfterClick(options, "Sobre", 3).c_str());
        EXPECT_TRUE(until([&] { return window->windowTitle() == about; })) << titleNow();
        ASSERT_TRUE(until([&] { return hook->blockCount() == 0; }));
        QMenu* popup = bar->actions().value(0) ? bar->actions()[0]->menu() : nullptr;
        ASSERT_NE(popup, nullptr);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions()[0]).center());
        ASSERT_TRUE(until([&] { return popup->isVisible(); }));
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(popup->actions()[0]).center());
        const QString counted3 = QString::fromLatin1(ts::demo::titleAfterClick(options, "Contar", 4).c_str());
        EXPECT_TRUE(until([&] { return window->windowTitle() == counted3; })) << titleNow();
        ASSERT_TRUE(until([&] { return hook->blockCount() == 0; }));

        // the tool bar: a bitmap docked below the buttons' top row with the image buttons on it,
        // and the multi-button; their clicks are answered with the title
        auto* strip = window->findChild<TBitmap*>();
        EXPECT_EQ(strip->serverSize(), strip->size()) << "placed by the align layout";
        TBtnBmp* open = nullptr;
        for (TBtnBmp* b : strip->findChildren<TBtnBmp*>())
            if (b->text() == "Abrir") open = b;
        ASSERT_NE(open, nullptr);
        EXPECT_FALSE(open->icon().isNull());
        QTest::mouseClick(open, Qt::LeftButton);
        const QString opened = QString::fromLatin1(ts::demo::titleAfterClick(options, "Abrir", 5).c_str());
        EXPECT_TRUE(until([&] { return window->windowTitle() == opened; })) << titleNow();
        ASSERT_TRUE(until([&] { return hook->blockCount() == 0; }));
        auto* shortcuts = window->findChild<TMultiBtn*>();
        EXPECT_GE(shortcuts->geometry().top(), strip->geometry().bottom());
        const auto links = shortcuts->findChildren<customTHButton*>();
        ASSERT_EQ(links.size(), 3);
        QTest::mouseClick(links[2], Qt::LeftButton);
        const QString ordered = QString::fromLatin1(ts::demo::titleAfterClick(options, "Pedidos", 6).c_str());
        EXPECT_TRUE(until([&] { return window->windowTitle() == ordered; })) << titleNow();
        ASSERT_TRUE(until([&] { return hook->blockCount() == 0; }));

        // a change of page: asked and consented
        QTabBar* tabs = client->tabBar();
        ASSERT_EQ(tabs->count(), 4);  // "Geral", "Detalhes", "Agenda" and "Painéis"
        EXPECT_GT(tabs->height(), 0);
        EXPECT_EQ(client->pageStack()->y(), tabs->height());
        ASSERT_TRUE(until([&] { return hook->blockCount() == 0 && client->currentTab() == 0; }));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        EXPECT_TRUE(until([&] { return client->currentTab() == 1 && hook->blockCount() == 0; }));
        ASSERT_TRUE(alive()) << "the session ended";
        EXPECT_EQ(client->pageStack()->currentIndex(), 1);

        // closing asks the server, which asks the user first: "Não" keeps the form, "Sim" ends it
        // and then the session
        std::vector<QString> questions;
        auto answer = [&](int which) {
            return [&, which] {
                auto boxes = Robot::shown<TMessageBox>();
                if (boxes.empty()) return false;
                questions.push_back(boxes[0]->textLabel()->text());
                QTest::mouseClick(which == 1 ? boxes[0]->firstButton() : boxes[0]->secondButton(), Qt::LeftButton);
                return true;
            };
        };
        Robot robot;
        robot.then(answer(2));
        window->activateWindow();
        ASSERT_TRUE(until([&] { return window->isActiveWindow() && hook->blockCount() == 0; }));
        window->close();
        ASSERT_TRUE(until([&] { return robot.finished() && hook->blockCount() == 0; }));
        pumpFor(100ms);
        EXPECT_EQ(terminal.sessionCount(), 1);
        EXPECT_TRUE(window->isVisible());
        robot.then(answer(1));
        window->activateWindow();
        ASSERT_TRUE(until([&] { return window->isActiveWindow() && hook->blockCount() == 0; }));
        window->close();
        EXPECT_TRUE(pumpUntil([&] { return terminal.sessionCount() == 0; }, kClientLimit));
        EXPECT_EQ(questions, (std::vector<QString>(2, QString::fromLatin1(ts::demo::kCloseQuestion))));
    }
    ts::Result r = server.wait(kClientLimit);
    EXPECT_TRUE(r.ok) << r.text();
    auto logged = [&](const std::string& line) {
        return std::find(r.log.begin(), r.log.end(), line) != r.log.end();
    };
    EXPECT_TRUE(logged("demo: click on " + std::to_string(ts::demo::kLeftButton))) << r.text();
    EXPECT_TRUE(logged("demo: page change")) << r.text();
    EXPECT_TRUE(logged("demo: close request")) << r.text();
    EXPECT_TRUE(logged("demo: menu choice " + std::to_string(ts::demo::kTreeAbout))) << r.text();
    EXPECT_TRUE(logged("demo: menu choice " + std::to_string(ts::demo::kMenuCount))) << r.text();
    EXPECT_TRUE(logged("demo: slow answer")) << r.text();
    EXPECT_TRUE(logged("demo: answer 7")) << r.text();
    EXPECT_TRUE(logged("demo: answer 6")) << r.text();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
}

}  // namespace
