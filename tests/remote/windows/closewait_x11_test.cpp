// Closes a person makes while the client waits for the server, on a real X server: a private Xvfb
// of 1280 x 1024 with jwm, the client on the xcb platform, the demonstration against the test
// server, real keys and clicks (xdotool); Alt+F4 is the window manager's own close request. Every
// row runs against a server that answers at once and against one that takes 150 ms over each
// request the client waits for (it stops reading meanwhile, as a server at a distance does).
//
// - A close made during a wait (the slow "Sobre" with its wait box over the form, or a click the
//   server takes its time over) reaches the server once the wait is over: one close request, the
//   server ends the form and the session; no question, nothing lost, nothing twice.
// - The tree has the focus, Alt+F4 (the workspace's close) or Escape (the form's), and within the
//   close's round trip a click on another node of the tree or a wheel notch over the browse: the
//   server ends the form and the session, the session ends, no request of the ended form's controls
//   is left waiting, no question - also with the server's own timer speaking every 40 ms, or once
//   inside the close's exchange before the end (after the form's own close nothing of the held
//   input reaches the server).
// - An amount typed into a field whose focus change waits, Tab and Alt+F4 at once: the field's value
//   reaches the server before the close.
// - Alt+F4 while the server's question "Deseja fechar o formulário?" is up does not answer it: the
//   box stays until the person answers, and the answer the server gets is the person's.
#include "robot.h"
#include "sessiontest.h"
#include "silentquestion.h"
#include "subwindowclose.h"

#include "remote/controls/registration.h"
#include "remote/controls/treehook.h"
#include "remote/entry/registration.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/folder.h"
#include "remote/windows/messagebox.h"
#include "remote/windows/tdialog.h"
#include "remote/windows/waitdialogs.h"
#include "remote/windows/windowhook.h"
#include "remote/windows/workspace.h"
#include "tests/server/codec.h"
#include "tests/server/demo.h"
#include "tests/support/desktop.h"
#include "tests/support/unavailable.h"
#include "tests/support/windowsnow.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// What reaches the server, as its reading sees it, and the server's time over each request the
// client waits for.
struct Heard {
    std::atomic<int> delayMs{0};
    std::atomic<int> closes{0};
    std::atomic<bool> closeSeen{false};
    // The client has acknowledged the form's end (ZR_FORMEND) that the close brought.
    std::atomic<bool> formEnded{false};
    // The requests of the form's controls that came after the close request; what came for the form
    // or its controls once the client had acknowledged the form's end (answers to the server's own
    // requests aside).
    std::mutex lock;
    std::vector<uint16_t> afterClose;
    std::vector<std::pair<uint16_t, uint16_t>> afterEnd;

    void operator()(const ts::Received& r) {
        const ts::Message& m = r.message;
        const bool close = (m.code == wire::ZR_SYSCLOSE && m.objectId == ts::demo::kFormId) ||
                           (m.code == wire::ZR_WORKSPACECLOSE && m.objectId == ts::demo::kWorkspace);
        const bool formsOwn = m.code != wire::ZR_RETURN && m.code != wire::ZR_ACKL && m.objectId != ts::demo::kWorkspace &&
                              m.objectId != ts::demo::kWorkspaceFolder && m.objectId != 1;
        if (close) {
            ++closes;
            closeSeen = true;
        } else if (closeSeen && m.code == wire::ZR_ACKL && m.objectId == ts::demo::kFormId) {
            formEnded = true;
        } else if (formEnded && formsOwn) {
            std::lock_guard<std::mutex> g(lock);
            afterEnd.emplace_back(m.code, m.objectId);
        }
        if (closeSeen && !close && formsOwn && m.objectId != ts::demo::kFormId) {
            std::lock_guard<std::mutex> g(lock);
            afterClose.push_back(m.code);
        }
        const bool waited = (m.code & wire::BIT_COMMIT) || ts::clientWaitsWithoutCommit(m.code);
        if (waited && m.code != wire::ZR_RETURN && delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    }
    std::string afterCloseText() {
        std::lock_guard<std::mutex> g(lock);
        std::string out;
        char code[8];
        for (uint16_t c : afterClose) {
            std::snprintf(code, sizeof code, " %04X", c);
            out += code;
        }
        return out;
    }
    // " code@object" for each.
    std::string afterEndText() {
        std::lock_guard<std::mutex> g(lock);
        std::string out;
        char item[24];
        for (const auto& [code, id] : afterEnd) {
            std::snprintf(item, sizeof item, " %04X@%u", code, unsigned(id));
            out += item;
        }
        return out;
    }
};

struct Demo {
    Heard heard;
    ts::Server server;
    SessionClient client;
    TModalDialog* form = nullptr;
    TWorkspaceFolder* folder = nullptr;
    QPointer<TWindowHook> hook;

    static ts::Script script(ts::demo::Options options, Heard& heard) {
        options.onReceived = [&heard](const ts::Received& r) { heard(r); };
        ts::Script s;
        // A loaded machine may leave the client quiet for seconds between the window manager's events.
        s.timeout(std::chrono::seconds(60)).expectHello({}, true).reply(ts::BrokerReply::accept());
        ts::demo::addDemo(s, options);
        return s;
    }
    explicit Demo(const ts::demo::Options& options = {})
        : server(script(options, heard), {.acceptWithin = std::chrono::seconds(60)}),
          client((server.start(), server.port())) {
        registerEntryHooks();
        registerControlHooks();
    }
    // The form on the screen, waiting for the user; the server's time over each waited request from now.
    bool start(int delayMs) {
        if (!pumpUntil(
                [&] {
                    if (client.ended()) return true;
                    auto* h = hookOf<TModalDialogHook>(client, ts::demo::kFormId);
                    form = h ? h->dialog() : nullptr;
                    return form && form->isVisible() && form->subWindow() && form->subWindow()->isVisible();
                },
                60s) ||
            client.ended())
            return false;
        hook = hookOf<TWindowHook>(client, ts::demo::kFormId);
        auto* ws = hookOf<TWorkspaceHook>(client, ts::demo::kWorkspace);
        folder = ws ? qobject_cast<TWorkspaceFolder*>(ws->workspace()->parentFolder()) : nullptr;
        if (!hook || !folder || !pumpUntil([&] { return hook && hook->blockCount() == 0; }, 20s)) return false;
        heard.delayMs = delayMs;
        return true;
    }
    QWidget* widgetOf(uint16_t id) {
        auto* h = hookOf<TObjectHook>(client, id);
        return h ? h->widget() : nullptr;
    }
    std::string log() {
        const ts::Result r = server.wait(10s);
        std::string out = r.ok ? std::string() : r.text();
        for (const std::string& line : r.log)
            if (line.rfind("demo: ", 0) == 0) out += line + "\n";
        return out;
    }
};

bool waitBoxShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TMsgRunDlg*>(w) && w->isVisible()) return true;
    return false;
}

// ---- a close made during a wait ----

enum class Wait { SlowAbout, Click, ComboDown, BrowseDown };
enum class Close { AltF4, Escape };
struct CloseCase {
    const char* name;
    Wait wait;
    Close close;
};

class CloseDuringAWait : public ::testing::TestWithParam<std::tuple<CloseCase, int>> {
protected:
    void SetUp() override {
        if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    }
    Desktop desktop;
};

// "Sobre" (the server answers after 1.5 s, its wait box over the form meanwhile) and the close
// 0.3 s later; or "Título" clicked, Down in the combo box or in the browse (a value, a record asked
// of the server) and the close at once, inside the round trip.
TEST_P(CloseDuringAWait, ReachesTheServerOnceTheWaitIsOver) {
    const auto [c, delayMs] = GetParam();
    std::string log;
    {
        Demo demo;
        ASSERT_TRUE(demo.start(delayMs)) << demo.server.wait(1s).text();
        const uint16_t target = c.wait == Wait::SlowAbout  ? ts::demo::kRightButton
                                : c.wait == Wait::Click    ? ts::demo::kTopButton
                                : c.wait == Wait::ComboDown ? ts::demo::kComboBox
                                                            : ts::demo::kBrowse;
        QWidget* widget = demo.widgetOf(target);
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(desktop.activate(demo.folder)) << windowsNow();
        demo.form->activateWindow();
        pumpFor(200ms);
        const bool keyed = c.wait == Wait::ComboDown || c.wait == Wait::BrowseDown;
        if (keyed) {
            widget->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(pumpUntil([&] { return widget->hasFocus() && demo.hook->blockCount() == 0; }, 10s)) << windowsNow();
        }
        const unsigned holds = demo.hook->holdsStarted();
        if (keyed) desktop.key("Down");
        else desktop.click(widget);
        if (c.wait == Wait::SlowAbout) {
            ASSERT_TRUE(pumpUntil([] { return waitBoxShown(); }, 10s)) << windowsNow();
            pumpFor(300ms);
        }
        desktop.key(c.close == Close::AltF4 ? "alt+F4" : "Escape");
        EXPECT_TRUE(pumpUntil([&] { return demo.client.ended(); }, 20s))
            << "the close was lost: " << demo.heard.closes << " close requests; " << windowsNow();
        EXPECT_GT(demo.hook ? demo.hook->holdsStarted() : holds + 1, holds) << "the gesture waited for nothing";
        EXPECT_EQ(demo.heard.closes, 1);
        EXPECT_TRUE(demo.client.boxes.boxes.empty()) << "a question came";
        log = demo.log();
    }
    EXPECT_NE(log.find("demo: close request"), std::string::npos) << log;
    EXPECT_NE(log.find("demo: session ended"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    OnTheDesktop, CloseDuringAWait,
    ::testing::Combine(::testing::Values(CloseCase{"SlowAboutAltF4", Wait::SlowAbout, Close::AltF4},
                                         CloseCase{"SlowAboutEscape", Wait::SlowAbout, Close::Escape},
                                         CloseCase{"ClickAltF4", Wait::Click, Close::AltF4},
                                         CloseCase{"ClickEscape", Wait::Click, Close::Escape},
                                         CloseCase{"ComboDownAltF4", Wait::ComboDown, Close::AltF4},
                                         CloseCase{"BrowseDownAltF4", Wait::BrowseDown, Close::AltF4}),
                       ::testing::Values(0, 150)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "Delay" + std::to_string(std::get<1>(info.param));
    });

// ---- a close of the window behind the wait box ----

// How the person closes the window while the wait box stands over it: the close button of the top
// window's title bar the window manager draws, the workspace tab's close button, the window
// manager's close of the top window made as the box appears (as Alt+F4 reaches the window the
// manager still holds active while the box is being mapped), the close button of the form's own
// title bar inside the workspace (its sub-window's), Escape with the keyboard still on the top
// window (as it stays there while a busy window manager has not yet given it to the box), or the
// manager's close of the box itself (Alt+F4 on it) reaching the client only once the box has ended
// (as a busy manager's close comes late).
enum class BehindTheBox {
    TitleBarButton,
    TabCloseButton,
    ManagersCloseAsTheBoxAppears,
    SubWindowCloseButton,
    EscapeWithTheKeyboardOnTheWindow,
    ManagersCloseOfTheBoxAfterItsEnd
};

class CloseBehindTheWaitBox : public ::testing::TestWithParam<std::tuple<BehindTheBox, int>> {
protected:
    void SetUp() override {
        if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    }
    Desktop desktop;
};

// Runs `action` once, as the first wait box is shown.
class OnTheBoxsShow : public QObject {
public:
    explicit OnTheBoxsShow(std::function<void()> action) : m_action(std::move(action)) { qApp->installEventFilter(this); }
    ~OnTheBoxsShow() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_action && event->type() == QEvent::Show && qobject_cast<TMsgRunDlg*>(watched)) std::exchange(m_action, {})();
        return false;
    }

private:
    std::function<void()> m_action;
};

// "Sobre" (the server answers after 1.5 s, its wait box "Consultando o servidor..." over the top
// window meanwhile), and the person closes the top window behind the box: the close reaches the
// server once, after the slow answer, the server ends the form and the session, no question. (A
// close aimed at a window that a modal window blocks was dropped by the toolkit before the window
// saw it, and so was the click on the tab's close button.)
TEST_P(CloseBehindTheWaitBox, ReachesTheServerOnceTheWaitIsOver) {
    const auto [how, delayMs] = GetParam();
    std::string log;
    {
        Demo demo;
        ASSERT_TRUE(demo.start(delayMs)) << demo.server.wait(1s).text();
        QWidget* sobre = demo.widgetOf(ts::demo::kRightButton);
        ASSERT_NE(sobre, nullptr);
        QTabBar* tabs = demo.folder->tabBar();
        QWidget* tabClose = nullptr;
        for (QTabBar::ButtonPosition side : {QTabBar::RightSide, QTabBar::LeftSide})
            if (QWidget* b = tabs->tabButton(demo.folder->currentIndex(), side)) tabClose = b;
        ASSERT_NE(tabClose, nullptr) << "the workspace's tab has no close button";
        bool asked = false;
        unsigned long boxWindow = 0;
        std::unique_ptr<OnTheBoxsShow> onShow;
        if (how == BehindTheBox::ManagersCloseAsTheBoxAppears)
            onShow = std::make_unique<OnTheBoxsShow>([&] { asked = desktop.closeByManager(demo.folder); });
        ASSERT_TRUE(desktop.activate(demo.folder)) << windowsNow();
        demo.form->activateWindow();
        pumpFor(200ms);
        desktop.click(sobre);
        ASSERT_TRUE(pumpUntil([] { return waitBoxShown(); }, 10s)) << windowsNow();
        switch (how) {
        case BehindTheBox::TitleBarButton:
        case BehindTheBox::SubWindowCloseButton:
        case BehindTheBox::EscapeWithTheKeyboardOnTheWindow:
            // once the box is on the screen
            ASSERT_TRUE(pumpUntil(
                [] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (qobject_cast<TMsgRunDlg*>(w) && w->isVisible() && w->windowHandle() &&
                            w->windowHandle()->isExposed())
                            return true;
                    return false;
                },
                10s));
            if (how == BehindTheBox::TitleBarButton) {
                desktop.clickTitleBarClose(demo.folder);
            } else if (how == BehindTheBox::SubWindowCloseButton) {
                clickCloseButton(desktop, demo.form->subWindow());
            } else {
                desktop.focusKeyboard(demo.folder);
                desktop.key("Escape");
            }
            break;
        case BehindTheBox::TabCloseButton: desktop.click(tabClose); break;
        case BehindTheBox::ManagersCloseOfTheBoxAfterItsEnd:
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<TMsgRunDlg*>(w) && w->isVisible()) boxWindow = w->winId();
            ASSERT_NE(boxWindow, 0u);
            ASSERT_TRUE(pumpUntil([] { return !waitBoxShown(); }, 10s)) << windowsNow();
            ASSERT_TRUE(desktop.sendDeleteWindow(boxWindow));
            break;
        case BehindTheBox::ManagersCloseAsTheBoxAppears: ASSERT_TRUE(asked) << "the window manager was not asked"; break;
        }
        EXPECT_TRUE(pumpUntil([&] { return demo.client.ended(); }, 20s))
            << "the close was lost: " << demo.heard.closes << " close requests; " << windowsNow();
        EXPECT_EQ(demo.heard.closes, 1);
        EXPECT_TRUE(demo.client.boxes.boxes.empty()) << "a question came";
        log = demo.log();
    }
    const size_t slow = log.find("demo: slow answer"), close = log.find("demo: close request");
    ASSERT_NE(close, std::string::npos) << log;
    EXPECT_LT(slow, close) << "the close went before the wait was over:\n" << log;
    EXPECT_NE(log.find("demo: session ended"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(OnTheDesktop, CloseBehindTheWaitBox,
                         ::testing::Combine(::testing::Values(BehindTheBox::TitleBarButton, BehindTheBox::TabCloseButton,
                                                              BehindTheBox::ManagersCloseAsTheBoxAppears,
                                                              BehindTheBox::SubWindowCloseButton,
                                                              BehindTheBox::EscapeWithTheKeyboardOnTheWindow,
                                                              BehindTheBox::ManagersCloseOfTheBoxAfterItsEnd),
                                            ::testing::Values(0, 150)),
                         [](const auto& info) {
                             const BehindTheBox how = std::get<0>(info.param);
                             return std::string(how == BehindTheBox::TitleBarButton         ? "TitleBarButton"
                                                : how == BehindTheBox::TabCloseButton       ? "TabCloseButton"
                                                : how == BehindTheBox::SubWindowCloseButton ? "SubWindowCloseButton"
                                                : how == BehindTheBox::EscapeWithTheKeyboardOnTheWindow
                                                    ? "EscapeWithTheKeyboardOnTheWindow"
                                                : how == BehindTheBox::ManagersCloseOfTheBoxAfterItsEnd
                                                    ? "ManagersCloseOfTheBoxAfterItsEnd"
                                                    : "ManagersCloseAsTheBoxAppears") +
                                    "Delay" + std::to_string(std::get<1>(info.param));
                         });

// "Sobre" against a server that stops once its wait box is up (it never answers the click): the
// close button of the top window's title bar, behind the box, brings the question to end the
// session once the server has been silent for the hang rule's time; Return ("Sim") ends it as the
// person's end.
class CloseBehindTheWaitBoxOfAStoppedServer : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    }
    Desktop desktop;
};

TEST_P(CloseBehindTheWaitBoxOfAStoppedServer, BringsTheQuestion) {
    std::atomic<bool> armed{false};
    ts::demo::Options options;
    options.answerDelayMs = GetParam();
    // the box's number, the client's answer to the box's opening, is the last the server hears
    options.silentAfter = [&armed](const ts::Message& m) { return armed && m.code == wire::ZR_RETURN && m.objectId == 1; };
    Demo demo(options);
    ASSERT_TRUE(demo.start(0)) << demo.server.wait(1s).text();
    setBoxShower({});  // the real question, not the tests' recorder
    QWidget* sobre = demo.widgetOf(ts::demo::kRightButton);
    ASSERT_NE(sobre, nullptr);
    ASSERT_TRUE(desktop.activate(demo.folder)) << windowsNow();
    demo.form->activateWindow();
    pumpFor(200ms);
    armed = true;
    desktop.click(sobre);
    ASSERT_TRUE(pumpUntil([] { return waitBoxShown(); }, 10s)) << windowsNow();
    QWidget* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TMsgRunDlg*>(w) && w->isVisible()) box = w;
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return silentserver::silentForMs(demo.client.session) >= silentserver::kSilentServerMs; }, 15s));
    std::string why;
    const bool answered = silentquestion::closeAndAnswer(
        desktop, demo.client, box, [&] { desktop.clickTitleBarClose(demo.folder); }, silentquestion::Answer::Return, why,
        windowsNow);
    ASSERT_TRUE(answered) << why;
    ASSERT_TRUE(pumpUntil([&] { return demo.client.ended(); }, 15s)) << windowsNow();
    EXPECT_EQ(demo.client.terminal->exitCode(), -1) << "ended by the person";
    EXPECT_EQ(demo.heard.closes, 0) << "the close went to a server that had stopped";
}

INSTANTIATE_TEST_SUITE_P(OnTheDesktop, CloseBehindTheWaitBoxOfAStoppedServer, ::testing::Values(0, 150),
                         [](const auto& info) { return "Delay" + std::to_string(info.param); });

// ---- input made during the close's round trip ----

enum class After { ClickOnTree, WheelOverBrowse, ClickOnFolderTab, Tab };
struct EndedCase {
    const char* name;
    Close close;  // Alt+F4: the top window's (the workspace's close); Escape: the form's own
    After after;
    int meterEveryMs;  // the server's own timer speaking every so often (0: never)
    bool meterFirst = false;  // the server's timer speaks inside the close's exchange, before the end
};

class InputAfterTheClose : public ::testing::TestWithParam<std::tuple<EndedCase, int>> {
protected:
    void SetUp() override {
        if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    }
    Desktop desktop;
};

// The tree has the focus; Alt+F4 or Escape, and at once a click on the tree, a wheel notch over
// the browse, a click on the folder's other tab or Tab. The server ends the form: the session ends,
// and no question comes. The person's close - the form's own, or the workspace's that Alt+F4 on the
// top window asks for - holds the form's input until its answer: what was held then goes with the
// ended form, and nothing of it reaches the server - not even when the server's timer speaks while
// the close waits. Once the client has acknowledged the form's end nothing at all is sent for the
// form or its controls (the form's timer included).
TEST_P(InputAfterTheClose, NothingOfTheEndedFormWaits) {
    const auto [c, delayMs] = GetParam();
    ts::demo::Options options;
    options.meterEveryMs = c.meterEveryMs;
    options.meterBeforeEnd = c.meterFirst;
    std::string log;
    {
        Demo demo(options);
        ASSERT_TRUE(demo.start(delayMs)) << demo.server.wait(1s).text();
        QWidget* tree = demo.widgetOf(ts::demo::kDemoTree);
        QWidget* browse = demo.widgetOf(ts::demo::kBrowse);
        auto* pages = qobject_cast<TFolder*>(demo.widgetOf(ts::demo::kPages));
        ASSERT_TRUE(tree && browse && pages && pages->tabBar()->count() > 1);
        // a node other than the current one: a click on it moves the selection (the server is asked)
        auto* treeView = qobject_cast<QTreeWidget*>(tree);
        ASSERT_TRUE(treeView && treeView->topLevelItemCount() > 1);
        QTreeWidgetItem* other = treeView->topLevelItem(treeView->currentItem() == treeView->topLevelItem(1) ? 0 : 1);
        const QPoint nodeAt = treeView->visualItemRect(other).center();
        ASSERT_TRUE(desktop.activate(demo.folder)) << windowsNow();
        demo.form->activateWindow();
        tree->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(pumpUntil([&] { return tree->hasFocus() && demo.hook->blockCount() == 0; }, 10s)) << windowsNow();
        desktop.key(c.close == Close::AltF4 ? "alt+F4" : "Escape");
        switch (c.after) {
        case After::ClickOnTree: desktop.click(treeView->viewport(), nodeAt); break;
        case After::WheelOverBrowse: desktop.wheel(browse, 1); break;
        case After::ClickOnFolderTab: desktop.click(pages->tabBar(), pages->tabBar()->tabRect(1).center()); break;
        case After::Tab: desktop.key("Tab"); break;
        }
        EXPECT_TRUE(pumpUntil([&] { return demo.client.ended(); }, 20s))
            << "the session went on: " << demo.heard.closes << " close requests; after the close:"
            << demo.heard.afterCloseText() << "; " << windowsNow();
        EXPECT_EQ(demo.heard.closes, 1);
        EXPECT_TRUE(demo.client.boxes.boxes.empty()) << "a question came";
        if (c.close == Close::Escape) EXPECT_EQ(demo.heard.afterCloseText(), "") << "sent after the close";
        EXPECT_EQ(demo.heard.afterEndText(), "") << "sent for the form after its end";
        log = demo.log();
    }
    EXPECT_NE(log.find("demo: session ended"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    OnTheDesktop, InputAfterTheClose,
    ::testing::Combine(::testing::Values(EndedCase{"AltF4ClickOnTree", Close::AltF4, After::ClickOnTree, 0},
                                         EndedCase{"AltF4WheelOverBrowse", Close::AltF4, After::WheelOverBrowse, 0},
                                         EndedCase{"AltF4WheelWithMeter", Close::AltF4, After::WheelOverBrowse, 40},
                                         EndedCase{"AltF4ClickOnFolderTab", Close::AltF4, After::ClickOnFolderTab, 0},
                                         EndedCase{"AltF4Tab", Close::AltF4, After::Tab, 0},
                                         EndedCase{"EscapeClickOnTree", Close::Escape, After::ClickOnTree, 0},
                                         EndedCase{"EscapeClickOnTreeMeterFirst", Close::Escape, After::ClickOnTree, 0, true},
                                         EndedCase{"EscapeWheelMeterFirst", Close::Escape, After::WheelOverBrowse, 0, true}),
                       ::testing::Values(0, 150)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "Delay" + std::to_string(std::get<1>(info.param));
    });

// ---- keys typed before a close, while the client waits ----

class TypedBeforeTheClose : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    }
    Desktop desktop;
};

// A click into the amount field (its focus change waits for the server), then at once an amount, Tab
// and Alt+F4: the amount reaches its field and its value the server before the close does - the
// close kept during the wait goes once what was typed before it has been replayed.
TEST_P(TypedBeforeTheClose, ReachesItsFieldBeforeTheCloseGoes) {
    std::string log;
    {
        Demo demo;
        ASSERT_TRUE(demo.start(GetParam())) << demo.server.wait(1s).text();
        QWidget* tree = demo.widgetOf(ts::demo::kDemoTree);
        QWidget* amount = demo.widgetOf(ts::demo::kAmountField);
        ASSERT_TRUE(tree && amount);
        ASSERT_TRUE(desktop.activate(demo.folder)) << windowsNow();
        demo.form->activateWindow();
        tree->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(pumpUntil([&] { return tree->hasFocus() && demo.hook->blockCount() == 0; }, 10s)) << windowsNow();
        desktop.click(amount);
        desktop.type("98765,43");
        desktop.key("Tab");
        desktop.key("alt+F4");
        EXPECT_TRUE(pumpUntil([&] { return demo.client.ended(); }, 20s))
            << "the close was lost: " << demo.heard.closes << " close requests; " << windowsNow();
        EXPECT_EQ(demo.heard.closes, 1);
        EXPECT_TRUE(demo.client.boxes.boxes.empty()) << "a question came";
        log = demo.log();
    }
    const size_t value = log.find("demo: value of " + std::to_string(ts::demo::kAmountField));
    const size_t close = log.find("demo: close request");
    ASSERT_NE(close, std::string::npos) << log;
    EXPECT_LT(value, close) << "the typed value did not reach the server before the close:\n" << log;
    EXPECT_NE(log.find("demo: session ended"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(OnTheDesktop, TypedBeforeTheClose, ::testing::Values(0, 150, 300),
                         [](const auto& info) { return "Delay" + std::to_string(info.param); });

// ---- a close while the server's question is up ----

class CloseUnderTheQuestion : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    }
    Desktop desktop;
};

// "Fechar" brings the server's question "Deseja fechar o formulário?"; Alt+F4 on it leaves it up
// (the server gets no answer the person did not give); Return on "Sim" then ends the form.
TEST_P(CloseUnderTheQuestion, LeavesTheAnswerToThePerson) {
    ts::demo::Options options;
    options.askBeforeClosing = true;
    std::string log;
    bool stayed = false, answered = false;
    std::string failure;
    {
        Demo demo(options);
        ASSERT_TRUE(demo.start(GetParam())) << demo.server.wait(1s).text();
        QWidget* fechar = demo.widgetOf(ts::demo::kCloseButton);
        ASSERT_NE(fechar, nullptr);
        const auto question = [] {
            auto* box = qobject_cast<TMessageBox*>(QApplication::activeModalWidget());
            return box && box->isVisible() && box->textLabel()->text().startsWith(QStringLiteral("Deseja fechar")) ? box
                                                                                                                  : nullptr;
        };
        Robot robot;
        robot.then([&] {
            TMessageBox* box = question();
            if (!box || !box->windowHandle() || !box->windowHandle()->isExposed()) return false;
            if (!desktop.activate(box)) {
                failure = "the question could not be activated: " + windowsNow();
                box->secondButton()->click();
                return true;
            }
            desktop.key("alt+F4");
            QPointer<TMessageBox> shown(box);
            // the window manager's close has had its time to act
            stayed = !pumpUntil([&] { return !shown || !shown->isVisible(); }, 2s);
            if (!shown || !shown->isVisible()) return true;
            desktop.activate(box);
            desktop.key("Return");
            if (!pumpUntil([&] { return !shown || !shown->isVisible(); }, 10s)) {
                failure = "Return did not answer the question";
                box->firstButton()->click();
            }
            answered = true;
            return true;
        });
        for (int attempt = 0; attempt < 3 && !answered && failure.empty(); ++attempt) {
            ASSERT_TRUE(desktop.activate(demo.folder)) << windowsNow();
            desktop.click(fechar);
            pumpUntil([&] { return answered || !failure.empty() || demo.client.ended(); }, 15s);
        }
        EXPECT_TRUE(failure.empty()) << failure;
        EXPECT_TRUE(stayed) << "Alt+F4 answered the server's question";
        EXPECT_TRUE(pumpUntil([&] { return demo.client.ended(); }, 20s)) << windowsNow();
        log = demo.log();
    }
    EXPECT_NE(log.find("demo: answer 6"), std::string::npos) << log;
    EXPECT_EQ(log.find("demo: answer 7"), std::string::npos) << log;
    EXPECT_NE(log.find("demo: session ended"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(OnTheDesktop, CloseUnderTheQuestion, ::testing::Values(0, 150),
                         [](const auto& info) { return "Delay" + std::to_string(info.param); });

}  // namespace
