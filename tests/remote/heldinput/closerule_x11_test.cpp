// The person's close made while the client waits, at the doors no other row of this folder reaches,
// with real X input (xdotool) on a private Xvfb of 1280 x 1024 with jwm, the client on the xcb
// platform, against the demonstration or a scripted 4GL program; every row checks what reaches the
// server.
//
// - A close made while the server's message box is up inside a click's exchange ("Título" asks
//   "Continuar?" before it answers the click): the window manager's close of a top-level form (its
//   title bar's button, a task bar's close), the form's sub-window's close button, the workspace
//   tab's, the close of the top window that holds the workspace. The box answered, the click
//   answered: the close reaches the server once, after the click's answer.
// - The question to end a session whose server has gone silent, brought by a close behind the wait
//   box ("Processando", kept on top): it stands above every window of the client, the wait box
//   included, as the X server stacks them, and "Não" clicked with the mouse answers it; the session
//   goes on.
// - The close of a 4GL program's window while the program is late (300 ms, 1.5 s) or silent past
//   the hang rule's time (the question answered "Não", or taken down by the program's answer):
//   the refusal "Cannot be stopped !" is shown once the program asks again, after the keys typed
//   before the close; not while it waits. Nothing of the close reaches the program.
#include "fourglsession.h"
#include "ondesktop.h"
#include "robot.h"
#include "sessiontest.h"
#include "silentquestion.h"
#include "subwindowclose.h"

#include "remote/controls/registration.h"
#include "remote/entry/registration.h"
#include "remote/input/eventbuffer.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/messagebox.h"
#include "remote/windows/silentserver.h"
#include "remote/windows/tdialog.h"
#include "remote/windows/waitdialogs.h"
#include "remote/windows/windowhook.h"
#include "remote/windows/workspace.h"
#include "tests/server/codec.h"
#include "tests/server/demo.h"
#include "tests/support/desktop.h"
#include "tests/support/qtpump.h"
#include "tests/support/unavailable.h"
#include "tests/support/serverheard.h"
#include "tests/support/windowsnow.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

namespace demo = ts::demo;
using namespace std::chrono_literals;

using Heard = ServerHeard;

// The client's windows as the X server stacks them, lowest first (the window manager's
// _NET_CLIENT_LIST_STACKING on the root window of the desktop the tests run on).
std::vector<unsigned long> stackingOrder() {
    std::vector<unsigned long> out;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return out;
    }
    static const char name[] = "_NET_CLIENT_LIST_STACKING";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (atom && screen) {
        xcb_get_property_reply_t* list = xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 4096), nullptr);
        if (list) {
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
            const int n = xcb_get_property_value_length(list) / int(sizeof(xcb_window_t));
            out.assign(ids, ids + n);
            free(list);
        }
    }
    free(atom);
    xcb_disconnect(c);
    return out;
}

// The server's message box "Continuar?" while it is up.
TMessageBox* continueBox() {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* box = qobject_cast<TMessageBox*>(w);
            box && box->isVisible() && box->textLabel()->text() == QString::fromLatin1(demo::kContinueQuestion))
            return box;
    return nullptr;
}

// The demonstration on the desktop, what reaches its server noted in `heard`.
struct Demo {
    Heard heard;
    ts::Server server;
    SessionClient client;
    QPointer<QWidget> window;  // the form's window: its dialog in the workspace, or the top-level form
    QWidget* folder = nullptr;
    QPointer<TWindowHook> hook;
    bool inWorkspace;
    bool topLevelForm;

    explicit Demo(const demo::Options& options)
        : server(demoScript(options, [this](const ts::Received& r) { heard.add(r.message); }), {.acceptWithin = std::chrono::seconds(60)}),
          client((server.start(), server.port())),
          inWorkspace(options.window == demo::Options::Window::Workspace),
          topLevelForm(options.window == demo::Options::Window::TopLevelForm) {
        registerEntryHooks();
        registerControlHooks();
        setBoxShower({});  // the real boxes: the question is answered with real input
    }
    // The form on the screen, its top window active and the form waiting for nothing.
    bool start(const Desktop& desktop) {
        if (!pumpUntil(
                [&] {
                    if (client.ended()) return true;
                    hook = hookOf<TWindowHook>(client, demo::kFormId);
                    window = hook ? hook->widget() : nullptr;
                    const bool shown = window && window->isVisible() &&
                                       (!inWorkspace || (qobject_cast<TDialog*>(window.data()) &&
                                                         static_cast<TDialog*>(window.data())->subWindow() &&
                                                         static_cast<TDialog*>(window.data())->subWindow()->isVisible()));
                    return shown && hook->blockCount() == 0;
                },
                kClientLimit) ||
            client.ended())
            return false;
        if (inWorkspace) {
            auto* ws = hookOf<TWorkspaceHook>(client, demo::kWorkspace);
            folder = ws ? ws->workspace()->parentFolder() : nullptr;
            if (!folder) return false;
        }
        // A top-level form opens at the size the toolkit gives it (the server's bounds do not size a
        // window), too small to show "Sobre" and most other controls: the person first draws it out
        // to the form's size.
        if (topLevelForm) {
            QWidget* top = window->window();
            const QRect screen = top->screen()->geometry();
            const QSize size(demo::kFormWidth, demo::kFormHeight);
            if (!desktop.place(top, QRect(QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2), size)))
                return false;
        }
        if (!desktop.activate(window->window())) return false;
        window->activateWindow();
        return true;
    }
    QWidget* widgetOf(uint16_t id) {
        auto* h = hookOf<TObjectHook>(client, id);
        return h ? h->widget() : nullptr;
    }
    QMdiSubWindow* subWindow() const {
        auto* dialog = qobject_cast<TDialog*>(window.data());
        return dialog ? dialog->subWindow() : nullptr;
    }
    std::string log() { return demoLog(server); }
};

// ---- a close made while the server's message box is up inside an exchange ----

enum class BoxDoor { TitleBarButton, TaskBarClose, SubWindowButton, TabButton, TopWindowTitleBarButton };
struct BoxDoorCase {
    const char* name;
    BoxDoor door;
    demo::Options::Window window;
};

class CloseUnderTheServersBox : public OnTheDesktop<std::tuple<BoxDoorCase, int>> {};

// "Título" clicked: inside the click's exchange the server asks "Continuar?" (Ok) and answers the
// click only once the box has its answer. With the box up the person closes the form at the row's
// door, then clicks the box's Ok. The close is carried out once, after the click's answer: the
// form's close request (or the workspace's, at its tab) reaches the server, which ends the form and
// the session. (The close was dropped: a window a modal box blocks takes no close from the
// toolkit.)
TEST_P(CloseUnderTheServersBox, IsCarriedOutOnceAfterTheExchange) {
    const auto [c, delayMs] = GetParam();
    demo::Options options;
    options.answerDelayMs = delayMs;
    options.boxInsideClick = true;
    options.window = c.window;
    Demo d(options);
    ASSERT_TRUE(d.start(desktop)) << d.server.wait(std::chrono::seconds(1)).text();
    QWidget* title = d.widgetOf(demo::kTopButton);
    ASSERT_NE(title, nullptr);
    QWidget* tabClose = nullptr;
    if (c.door == BoxDoor::TabButton) {
        auto* tabs = qobject_cast<QTabWidget*>(d.folder);
        ASSERT_NE(tabs, nullptr);
        for (QTabBar::ButtonPosition side : {QTabBar::RightSide, QTabBar::LeftSide})
            if (QWidget* b = tabs->tabBar()->tabButton(tabs->currentIndex(), side)) tabClose = b;
        ASSERT_NE(tabClose, nullptr) << "the workspace's tab has no close button";
    }
    const size_t from = d.heard.size();
    const BoxDoor door = c.door;
    // The box runs a loop of its own: what the person does with it comes from the robot's steps.
    using Clock = std::chrono::steady_clock;
    Clock::time_point since;
    std::string failure;
    Robot robot;
    robot
        .then([&] {
            TMessageBox* box = continueBox();
            if (!box || !box->windowHandle() || !box->windowHandle()->isExposed()) return false;
            since = Clock::now();
            return true;
        })
        .then([&] {
            // (the frame of the form's window, whose close is aimed at, as the window manager placed it)
            if (Clock::now() - since < 300ms) return false;
            switch (door) {
            case BoxDoor::TitleBarButton: desktop.clickTitleBarClose(d.window); break;
            case BoxDoor::TaskBarClose:
                if (!desktop.closeByManager(d.window)) failure = "the window manager was not asked";
                break;
            case BoxDoor::SubWindowButton: clickCloseButton(desktop, d.subWindow()); break;
            case BoxDoor::TabButton: desktop.click(tabClose); break;
            case BoxDoor::TopWindowTitleBarButton: desktop.clickTitleBarClose(d.folder); break;
            }
            since = Clock::now();
            return true;
        })
        .then([&] {
            // the close taken in (should it be lost, the box is answered all the same)
            if (Clock::now() - since < 500ms) return false;
            TMessageBox* box = continueBox();
            QPushButton* ok = box ? silentquestion::buttonOf(box, "&Ok") : nullptr;
            if (!ok) {
                failure = "the box went before its answer: " + windowsNow();
                return true;
            }
            if (!desktop.activate(box)) failure = "the box could not be activated";
            desktop.click(ok);
            return true;
        });
    desktop.click(title);
    ASSERT_TRUE(pumpUntil([&] { return robot.finished() || d.client.ended(); }, kClientLimit))
        << "no box came: " << windowsNow();
    ASSERT_EQ(failure, "");
    EXPECT_TRUE(pumpUntil([&] { return d.client.ended(); }, kClientLimit))
        << "the close was lost; heard:" << d.heard.text(from) << "; " << windowsNow();
    const std::string log = d.log();
    // the form's close request, or the workspace's (its tab, the top window)
    char formClose[24], workspaceClose[24];
    std::snprintf(formClose, sizeof formClose, " %04X@%u", unsigned(wire::ZR_SYSCLOSE), unsigned(demo::kFormId));
    std::snprintf(workspaceClose, sizeof workspaceClose, " %04X@%u", unsigned(wire::ZR_WORKSPACECLOSE),
                  unsigned(demo::kWorkspace));
    const std::string heard = d.heard.text(from);
    size_t closes = 0;
    for (const char* close : {formClose, workspaceClose})
        for (size_t at = heard.find(close); at != std::string::npos; at = heard.find(close, at + 1)) ++closes;
    EXPECT_EQ(closes, 1u) << "heard:" << heard;
    // after the box's answer and the click's: the log's answer line comes before the close request
    const size_t answered = log.find("demo: answer 1"), closed = log.find("demo: close request");
    ASSERT_NE(answered, std::string::npos) << log;
    EXPECT_LT(answered, closed) << log;
}

INSTANTIATE_TEST_SUITE_P(
    HeldInput, CloseUnderTheServersBox,
    ::testing::Combine(
        ::testing::Values(BoxDoorCase{"TopLevelTitleBarButton", BoxDoor::TitleBarButton, demo::Options::Window::TopLevelForm},
                          BoxDoorCase{"TopLevelTaskBarClose", BoxDoor::TaskBarClose, demo::Options::Window::TopLevelForm},
                          BoxDoorCase{"SubWindowButton", BoxDoor::SubWindowButton, demo::Options::Window::Workspace},
                          BoxDoorCase{"TabButton", BoxDoor::TabButton, demo::Options::Window::Workspace},
                          BoxDoorCase{"TopWindowTitleBarButton", BoxDoor::TopWindowTitleBarButton,
                                      demo::Options::Window::Workspace}),
        ::testing::Values(0, 150)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + delayName(std::get<1>(info.param)); });

// ---- the question above the wait box ----

class QuestionOverTheWaitBox : public OnTheDesktop<demo::Options::Window> {};

// "Sobre" against a server that stops once its wait box is up (it never answers the click); the
// close button of the top window's title bar, behind the box, brings the question once the server
// has been silent for the hang rule's time. The question's window stands above the wait box's and
// every other window of the client, as the X server stacks them; "Não", clicked with the mouse,
// answers it: the question goes and the session waits on.
TEST_P(QuestionOverTheWaitBox, StandsAboveItAndTakesAClickOnNao) {
    std::atomic<bool> armed{false};
    demo::Options options;
    options.window = GetParam();
    // the box's number, the client's answer to the box's opening, is the last the server hears
    options.silentAfter = [&armed](const ts::Message& m) { return armed && m.code == wire::ZR_RETURN && m.objectId == 1; };
    Demo d(options);
    ASSERT_TRUE(d.start(desktop)) << d.server.wait(std::chrono::seconds(1)).text();
    QWidget* sobre = d.widgetOf(demo::kRightButton);
    ASSERT_NE(sobre, nullptr);
    armed = true;
    desktop.click(sobre);
    ASSERT_TRUE(pumpUntil([] { return waitBox() != nullptr; }, kClientLimit)) << windowsNow();
    TMsgRunDlg* box = waitBox();
    const unsigned long boxWindow = box->winId();
    ASSERT_TRUE(pumpUntil([&] { return silentserver::silentForMs(d.client.session) >= silentserver::kSilentServerMs; },
                          kClientLimit));
    std::vector<unsigned long> stacking;
    unsigned long questionWindow = 0;
    std::string clicked;
    std::string why;
    const bool asked = silentquestion::closeUntilAsked(
        desktop, d.client, box, [&] { desktop.clickTitleBarClose(d.window); },
        [&](TMessageBox* question) {
            // once the window manager has mapped and stacked it
            pumpUntil([&] { return question->windowHandle() && question->windowHandle()->isExposed(); }, kClientLimit);
            pumpFor(300ms);
            questionWindow = question->winId();
            stacking = stackingOrder();
            QPushButton* no = silentquestion::buttonOf(question, "&Não");
            if (!no) {
                clicked = "no \"Não\" in the question";
                return;
            }
            desktop.click(no);
        },
        why, windowsNow);
    ASSERT_TRUE(asked) << why;
    ASSERT_EQ(clicked, "");
    const auto at = [&](unsigned long w) { return std::find(stacking.begin(), stacking.end(), w) - stacking.begin(); };
    ASSERT_NE(at(questionWindow), std::ptrdiff_t(stacking.size())) << "the question is not among the client's windows";
    ASSERT_NE(at(boxWindow), std::ptrdiff_t(stacking.size())) << "the wait box is not among the client's windows";
    EXPECT_GT(at(questionWindow), at(boxWindow)) << "the question is under the wait box";
    EXPECT_EQ(at(questionWindow), std::ptrdiff_t(stacking.size()) - 1) << "a window stands above the question";
    EXPECT_TRUE(pumpUntil([&] { return !silentquestion::shown(d.client.session) && !silentserver::asking(d.client.session); },
                          kClientLimit))
        << "the click on \"Não\" did not answer the question: " << windowsNow();
    pumpFor(300ms);
    EXPECT_FALSE(d.client.ended()) << "the session ended";
}

INSTANTIATE_TEST_SUITE_P(HeldInput, QuestionOverTheWaitBox,
                         ::testing::Values(demo::Options::Window::Workspace, demo::Options::Window::TopLevelForm),
                         [](const auto& info) {
                             return std::string(info.param == demo::Options::Window::Workspace ? "Workspace" : "TopLevelForm");
                         });

// ---- the close of a 4GL program's window while the program waits ----

constexpr uint16_t kProgramWindow = 660, kFirstField = 661, kSecondField = 662;

ts::Message textField(uint16_t id, int line) {
    return {1,
            wire::ZR_4GLCREATEEDITALIAS,
            {f::Int(line), f::Int(2), f::HandleC(id), f::HandleC(kProgramWindow), f::String("campo"), f::Int(16),
             f::String(""), f::String(""), f::String(""), f::Int(1)}};
}
ts::Message inputOf(uint16_t field) { return {field, wire::ZR_4GLINPUT, {f::String(""), f::Char('C'), f::HandleC(field)}}; }

// The screen and the first field's request; then the second's; the second's answer ends the session.
std::vector<std::vector<ts::Message>> twoFields() {
    std::vector<ts::Message> screen{create(kMain),
                                    {1,
                                     wire::ZR_4GLCREATEWINDOW,
                                     {f::Int(2), f::Int(2), f::Int(12), f::Int(60), f::HandleC(kProgramWindow),
                                      f::HandleC(kMain), f::Boolean(false), f::Boolean(false)}},
                                    {kProgramWindow, wire::ZR_4GLINITFORM, {f::HandleC(0), f::String("edicao")}},
                                    textField(kFirstField, 1),
                                    textField(kSecondField, 2),
                                    {kProgramWindow, wire::ZR_4GLENDDISPLAYFORMLINE, {f::HandleC(0)}},
                                    inputOf(kFirstField),
                                    wait(kFirstField)};
    return {screen, {inputOf(kSecondField), wait(kSecondField)}};
}

enum class ProgramClose { AltF4, TitleBarButton };
enum class Late {
    Ms300,       // the program asks again 300 ms after the close
    Ms1500,      // 1.5 s after
    SilentNao,   // silent past the hang rule's time: the question, "Não", then the program asks
    SilentTakenDown,  // the same, the question taken down by the program's answer
};
struct LateCase {
    const char* name;
    ProgramClose close;
    Late late;
};

class CloseOfALateProgram : public OnTheDesktop<LateCase> {};

// The first field asked for: "ab" and Tab (the answer goes; the program's next request is held back
// by the server), then "cd" and the close of the program's window. While the program waits the
// refusal is not shown; once the second field is asked for, "cd" lands in it and then the refusal
// "Cannot be stopped !" shows. Tab then answers the second field with "cd"; the program heard
// nothing of the close.
TEST_P(CloseOfALateProgram, IsRefusedAfterTheKeysTypedBeforeIt) {
    const LateCase c = GetParam();
    Program server(twoFields());
    server.answering = {kFirstField, kSecondField, kMain};
    server.gateAt = 1;  // the second field's request waits for the test
    server.gateLimit = std::chrono::duration_cast<std::chrono::milliseconds>(3 * kClientLimit);
    server.options.acceptWithin = std::chrono::seconds(60);
    server.start();
    const OpenAtTheEnd openAtTheEnd{server.gateOpen};
    FourGLClient client(server.server->port());
    setBoxShower({});  // the real question
    ASSERT_TRUE(pumpUntil([&] { return client.application() != nullptr || client.ended(); }, kClientLimit) &&
                !client.ended())
        << server.server->wait(std::chrono::seconds(1)).text();
    QWidget* top = client.application()->window();
    const auto asksThePerson = [&] {
        t4JSMainWindow* w = client.current();
        QWidget* focus = QApplication::focusWidget();
        return w && w->hasPendingRequest() && focus && w->isAncestorOf(focus) && client.session->inputBuffer()->isEmpty();
    };
    ASSERT_TRUE(pumpUntil(asksThePerson, kClientLimit)) << "the first field was not asked for";
    t4JSMainWindow* main = client.current();
    ASSERT_TRUE(desktop.activate(top));
    desktop.keysAt({"a", "b", "Tab"}, 40ms);
    ASSERT_TRUE(pumpUntil([&] { return server.answerCount() >= 1; }, kClientLimit)) << "the first field's answer";
    desktop.keysAt({"c", "d"}, 40ms);
    struct Closes : QObject {
        QWidget* top;
        int count = 0;
        bool eventFilter(QObject* o, QEvent* e) override {
            count += e->type() == QEvent::Close && o == top;
            return false;
        }
    } closes;
    closes.top = top;
    qApp->installEventFilter(&closes);
    const auto close = [&] {
        if (c.close == ProgramClose::AltF4) {
            desktop.activate(top);
            desktop.key("alt+F4");
        } else {
            desktop.clickTitleBarClose(top);
        }
    };
    const bool silent = c.late == Late::SilentNao || c.late == Late::SilentTakenDown;
    if (silent) {
        ASSERT_TRUE(pumpUntil(
            [&] { return silentserver::silentForMs(client.session) >= silentserver::kSilentServerMs; }, kClientLimit));
        std::string why;
        const bool asked = silentquestion::closeUntilAsked(
            desktop, client, top, close,
            [&](TMessageBox* question) {
                if (c.late == Late::SilentNao) {
                    const std::string failure = silentquestion::answer(desktop, question, silentquestion::Answer::ClickNo);
                    EXPECT_EQ(failure, "");
                } else {
                    server.gateOpen = true;
                    EXPECT_TRUE(silentquestion::goesByItself(question)) << "the question stayed up";
                }
            },
            why, windowsNow);
        ASSERT_TRUE(asked) << why;
        ASSERT_TRUE(pumpUntil([&] { return !silentserver::asking(client.session); }, kClientLimit))
            << "the question stayed up: " << windowsNow();
    } else {
        close();
        ASSERT_TRUE(pumpUntil([&] { return closes.count > 0; }, kClientLimit)) << "the close never came";
    }
    qApp->removeEventFilter(&closes);
    if (c.late != Late::SilentTakenDown) {
        // the program still waits: nothing of the close shows yet
        pumpFor(c.late == Late::Ms1500 ? 1500ms : 300ms);
        ASSERT_FALSE(asksThePerson()) << "the program asked again before the test let it";
        EXPECT_EQ(main->errorText().toStdString(), "")
            << "the refusal came while the program waited; answers " << server.answerCount() << ", holds "
            << client.application()->holdCount() << ", held events " << client.session->inputBuffer()->size()
            << ", asked " << asksThePerson();
        server.gateOpen = true;
    }
    ASSERT_TRUE(pumpUntil([&] { return asksThePerson() && main->errorText() == QStringLiteral("Cannot be stopped !"); },
                          kClientLimit))
        << "no refusal after the wait: \"" << main->errorText().toStdString() << "\"; " << windowsNow();
    EXPECT_EQ(server.answerCount(), 1u) << "the close reached the program";
    ASSERT_TRUE(desktop.activate(top));
    desktop.key("Tab");
    ASSERT_TRUE(pumpUntil([&] { return client.ended(); }, kClientLimit)) << "the second field's answer";
    ASSERT_GE(server.answerCount(), 2u);
    const Answer second = server.answer(1);
    std::string value = second.value;
    while (!value.empty() && value.back() == ' ') value.pop_back();
    EXPECT_EQ(second.id, kSecondField);
    EXPECT_EQ(value, "cd") << "the keys typed before the close";
    server.server->wait(std::chrono::seconds(5));
}

INSTANTIATE_TEST_SUITE_P(HeldInput, CloseOfALateProgram,
                         ::testing::Values(LateCase{"AltF4Late300", ProgramClose::AltF4, Late::Ms300},
                                           LateCase{"TitleBarButtonLate1500", ProgramClose::TitleBarButton, Late::Ms1500},
                                           LateCase{"AltF4SilentNao", ProgramClose::AltF4, Late::SilentNao},
                                           LateCase{"TitleBarButtonSilentTakenDown", ProgramClose::TitleBarButton,
                                                    Late::SilentTakenDown}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
