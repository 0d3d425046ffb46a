// What a person does while the client waits, carried out once, in order, as if done at that
// moment: real X input (xdotool) on a private Xvfb of 1280 x 1024 with jwm, the client on the xcb
// platform, against the demonstration or a scripted top-level form; every row checks what reaches
// the server. Rows at 0 and 150 ms where the outcome depends on the server's distance.
//
// - A letter typed ahead into the memo, after Tab and Shift+Tab whose focus reports wait: it lands
//   in the memo and clicks no button whose mnemonic it is.
// - A close made on the wait box of a form or dialog that is a top-level window of its own (Alt+F4
//   on the box, the window manager's close of the box, also one that reaches the client only after
//   the box has ended): the form's close reaches the server after the wait.
// - A close made during a click's wait, the server silent past the hang rule's time: the question
//   comes by itself, the server's answer takes it down, and the close reaches the server.
// - Typing and a Tab held behind the form's timer request, then Escape; the question, "Não", the
//   server back: the typing and the Tab are replayed, then the close reaches the server.
// - The close button of the form's own sub-window while a server dialog ("Rolagem") is up in the
//   workspace, blocking the form, whose menu choice waits for the dialog: the form's close reaches
//   the server once, after the dialog has ended. The workspace tab's close button in that state,
//   which the dialog does not block, goes at once.
// - A key the X server gave to a menu while its keyboard grab stood, read by the client only after
//   the menu closed: it types in the focused field, and is held there in its place while the form
//   holds its input.
// - Down and a row's key typed in a combo box's open list, slowly or held behind the click's focus
//   report: the same messages at either pace (Return or Enter chooses and no more).
//
// The rows that today's client fails are named in this folder's CMakeLists.txt (they are disabled
// in CTest until the fix is in).
#include "ondesktop.h"
#include "pedidos.h"
#include "robot.h"
#include "sessiontest.h"
#include "silentquestion.h"
#include "subwindowclose.h"

#include "remote/input/eventbuffer.h"
#include "remote/controls/registration.h"
#include "remote/entry/registration.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/folder.h"
#include "remote/windows/messagebox.h"
#include "remote/windows/silentserver.h"
#include "remote/windows/tdialog.h"
#include "remote/windows/waitdialogs.h"
#include "remote/windows/windowhook.h"
#include "remote/windows/workspace.h"
#include "tests/server/codec.h"
#include "tests/server/demo.h"
#include "tests/support/desktop.h"
#include "tests/support/windowsnow.h"
#include "tests/support/wirecodes.h"
#include "tests/support/qtpump.h"
#include "tests/support/serverheard.h"
#include "tests/support/unavailable.h"

#include <QAbstractNativeEventFilter>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

namespace f = ts::f;
namespace demo = ts::demo;

// Notes the X server's word that the window `window` took the keyboard by a grab (its focus comes
// "while grabbed"), read by the application as it reads its events.
struct KeyboardGrabSeen : QAbstractNativeEventFilter {
    explicit KeyboardGrabSeen(WId window) : window(static_cast<xcb_window_t>(window)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~KeyboardGrabSeen() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) != XCB_FOCUS_IN) return false;
        const auto* f = static_cast<const xcb_focus_in_event_t*>(message);
        if (f->event == window && f->mode == XCB_NOTIFY_MODE_GRAB) seen = true;
        return false;
    }
    xcb_window_t window;
    bool seen = false;
};

// The demonstration on the desktop, what reaches its server noted in `heard`; `stop`, when set, is
// called with each message before the server takes it up (a server stopped there blocks in it).
struct Demo {
    ServerHeard heard;
    std::mutex stopLock;
    std::function<void(const ts::Message&)> stop;
    // stopAt's server: armed by the test, stopped at its message, resumed by the test (and at the end).
    std::atomic<bool> armed{false}, stopped{false}, resumed{false};
    ts::Server server;
    SessionClient client;
    TModalDialog* form = nullptr;
    QWidget* folder = nullptr;
    QPointer<TWindowHook> hook;

    // Set once the server runs (its thread reads it with each message): under the lock.
    void setStop(std::function<void(const ts::Message&)> f) {
        std::lock_guard<std::mutex> g(stopLock);
        stop = std::move(f);
    }

    // Once armed, the server stops at the first message `at` accepts until resumed.
    void stopAt(std::function<bool(const ts::Message&)> at) {
        setStop([this, at = std::move(at)](const ts::Message& m) {
            if (!armed || !at(m) || stopped.exchange(true)) return;
            for (int i = 0; i < 6000 && !resumed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    }

    ts::Script script(const demo::Options& options) {
        return demoScript(options, [this](const ts::Received& r) {
            heard.add(r);
            std::function<void(const ts::Message&)> now;
            {
                std::lock_guard<std::mutex> g(stopLock);
                now = stop;
            }
            if (now) now(r.message);
        });
    }
    // `realBoxes`: the boxes the client shows are the real ones (the silent server's question is
    // answered with real input); otherwise the tests' recorder takes them.
    explicit Demo(const demo::Options& options, bool realBoxes = true)
        : server(script(options), {.acceptWithin = std::chrono::seconds(60)}), client((server.start(), server.port())) {
        registerEntryHooks();
        registerControlHooks();
        if (realBoxes) setBoxShower({});
    }
    // A server stopped at the end of a row goes on, so that it can end.
    ~Demo() { resumed = true; }
    // The form on the screen, its top window active and the form waiting for nothing.
    bool start(const Desktop& desktop) {
        if (!pumpUntil(
                [&] {
                    if (client.ended()) return true;
                    auto* h = hookOf<TModalDialogHook>(client, demo::kFormId);
                    form = h ? h->dialog() : nullptr;
                    hook = hookOf<TWindowHook>(client, demo::kFormId);
                    return form && form->isVisible() && form->subWindow() && form->subWindow()->isVisible() && hook &&
                           hook->blockCount() == 0;
                },
                kClientLimit) ||
            client.ended())
            return false;
        auto* ws = hookOf<TWorkspaceHook>(client, demo::kWorkspace);
        folder = ws ? ws->workspace()->parentFolder() : nullptr;
        if (!folder || !desktop.activate(folder)) return false;
        form->activateWindow();
        return true;
    }
    QWidget* widgetOf(uint16_t id) {
        auto* h = hookOf<TObjectHook>(client, id);
        return h ? h->widget() : nullptr;
    }
    // The form on the screen as start() leaves it, the memo ("Notas") with the focus; what is wrong
    // otherwise, or nothing.
    std::string startInTheMemo(const Desktop& desktop) {
        if (!start(desktop)) return "no form: " + server.wait(std::chrono::seconds(1)).text();
        QWidget* memo = widgetOf(demo::kMemoField);
        if (!memo || !focusOn(memo)) return "the memo did not take the focus: " + windowsNow();
        return {};
    }
    // The control has the keyboard focus (it or a child of it) and the form waits for nothing.
    bool focusOn(QWidget* control) {
        control->setFocus(Qt::OtherFocusReason);
        return pumpUntil([&] { return focusIn(control) && hook && hook->blockCount() == 0; }, kClientLimit);
    }
    static bool focusIn(QWidget* control) {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == control || control->isAncestorOf(focus));
    }
    // The window waits for nothing and holds nothing (or the session has ended).
    bool idle() {
        return pumpUntil(
            [&] {
                if (client.ended() || !hook) return true;
                TEventBuffer* buffer = client.session ? client.session->inputBuffer() : nullptr;
                return hook->blockCount() == 0 && (!buffer || (buffer->isEmpty() && !buffer->hasReplayCopies()));
            },
            kClientLimit);
    }
    std::string log() { return demoLog(server); }
};

// ---- a letter typed ahead into the memo ----

struct LetterCase {
    const char* name;
    const char* key;  // xdotool's name of the letter
    char letter;
    uint16_t button;  // the push button whose mnemonic the letter is
};

class LetterTypedAhead : public OnTheDesktop<std::tuple<LetterCase, int>> {};

// The memo ("Notas") has the focus. Tab (to the check box; its focus report waits for the server),
// Shift+Tab (back to the memo) and the letter, 40 ms apart. The letter is a character of the memo,
// where the focus is when it is replayed: it lands there, and the button whose mnemonic it is
// ("&Contar", "&Fechar") is not clicked. The memo's value, sent when Tab leaves it once the
// window waits for nothing, holds the letter.
TEST_P(LetterTypedAhead, LandsInTheMemoAndClicksNoButton) {
    const auto [c, delayMs] = GetParam();
    demo::Options options;
    options.answerDelayMs = delayMs;
    Demo d(options);
    ASSERT_EQ(d.startInTheMemo(desktop), "");
    QWidget* memo = d.widgetOf(demo::kMemoField);
    const size_t from = d.heard.size();
    desktop.keysAt({"Tab", "shift+Tab", c.key}, std::chrono::milliseconds(40));
    ASSERT_TRUE(d.idle()) << windowsNow();
    EXPECT_EQ(d.heard.count(wire::ZR_CLICK, c.button, from), 0)
        << "the letter clicked the button; heard:" << d.heard.text(from);
    EXPECT_EQ(d.heard.count(wire::ZR_SYSCLOSE, demo::kFormId, from), 0) << "heard:" << d.heard.text(from);
    ASSERT_FALSE(d.client.ended()) << "the form was closed; heard:" << d.heard.text(from);
    ASSERT_TRUE(d.focusIn(memo)) << "Shift+Tab did not bring the focus back: " << windowsNow();
    const size_t before = d.heard.size();
    desktop.key("Tab");
    ASSERT_TRUE(pumpUntil([&] { return d.client.ended() || !d.heard.values(demo::kMemoField, before).empty(); },
                          kClientLimit))
        << "the memo sent no value; heard:" << d.heard.text(from);
    const std::vector<std::string> values = d.heard.values(demo::kMemoField, before);
    ASSERT_FALSE(values.empty());
    EXPECT_NE(values.back().find(c.letter), std::string::npos)
        << "the memo's value \"" << values.back() << "\" lacks the letter; heard:" << d.heard.text(from);
}

INSTANTIATE_TEST_SUITE_P(HeldInput, LetterTypedAhead,
                         ::testing::Combine(::testing::Values(LetterCase{"Contar", "c", 'c', demo::kLeftButton},
                                                              LetterCase{"Fechar", "f", 'f', demo::kCloseButton}),
                                            ::testing::Values(0, 150)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + delayName(std::get<1>(info.param));
                         });

// ---- a choice typed while the window waits: in a combo box's list, Space on a check box ----

struct ChoiceCase {
    const char* name;
    uint16_t clicked;                // the control clicked first (0: none)
    std::vector<std::string> keys;   // then typed, 40 ms apart
    uint16_t watched;                // the control whose values are looked at
    std::vector<uint16_t> focus;     // the focus moves reported, from the memo on
    int valueAfter;                  // the watched control's value comes after this many moves
    uint16_t clickedAfter = 0;       // the control clicked after the keys (0: none)
};

class ChoiceTypedWhileWaiting : public OnTheDesktop<std::tuple<ChoiceCase, int>> {};

// The memo ("Notas") has the focus, and the row's input comes at a person's pace; the first of it
// moves the focus, and the report waits for the server. What follows is held and replayed once the
// report is answered, and sends what it sends typed slowly: the choice's value and every focus
// move's report.
// - ComboList: a click on the combo box ("Região") opens its list; Down and Return choose in it
//   (the choice moves the focus on to the list box) and Tab goes on to "Contar". Let through into
//   the list, they chose while the click's report was out, and the choice's report was never sent.
// - CheckBoxSpace: Tab to the check box, then Space. The person's release of Space came while its
//   press was held; the check box, which toggles on the release, toggles all the same.
// - ComboListThenAClick: the list opened, Down and Return, then a click on the memo, made while
//   the list is still open for the held keys. Let through, the press outside the list closed it at
//   once: the held keys went to the closed combo box, and no choice was made.
TEST_P(ChoiceTypedWhileWaiting, IsMadeAfterTheWaitAndEveryMoveIsReported) {
    const ChoiceCase& c = std::get<0>(GetParam());
    demo::Options options;
    options.answerDelayMs = std::get<1>(GetParam());
    Demo d(options);
    ASSERT_EQ(d.startInTheMemo(desktop), "");
    const size_t from = d.heard.size();
    if (c.clicked) {
        QWidget* clicked = d.widgetOf(c.clicked);
        ASSERT_NE(clicked, nullptr);
        desktop.click(clicked);
    }
    desktop.keysAt(c.keys, std::chrono::milliseconds(40));
    if (c.clickedAfter) {
        QWidget* clicked = d.widgetOf(c.clickedAfter);
        ASSERT_NE(clicked, nullptr);
        // (the open list does not lie over the point clicked)
        const QPoint at = clicked->mapToGlobal(clicked->rect().center());
        if (QWidget* popup = QApplication::activePopupWidget())
            ASSERT_FALSE(popup->geometry().contains(at)) << windowsNow();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        desktop.click(clicked);
    }
    std::string expected;
    for (size_t i = 0; i < c.focus.size(); ++i) {
        expected += " focus " + std::to_string(i ? c.focus[i - 1] : demo::kMemoField) + ">" + std::to_string(c.focus[i]);
        if (int(i) + 1 == c.valueAfter) expected += " value";
    }
    pumpUntil([&] { return d.client.ended() || d.heard.focusAndValues(c.watched, from).size() >= expected.size(); },
              kClientLimit);
    ASSERT_TRUE(d.idle()) << windowsNow();
    EXPECT_EQ(d.heard.focusAndValues(c.watched, from), expected) << "heard:" << d.heard.text(from);
}

INSTANTIATE_TEST_SUITE_P(
    HeldInput, ChoiceTypedWhileWaiting,
    ::testing::Combine(::testing::Values(ChoiceCase{"ComboList", demo::kComboBox, {"Down", "Return", "Tab"}, demo::kComboBox,
                                                    {demo::kComboBox, demo::kListBox, demo::kLeftButton}, 1},
                                         ChoiceCase{"CheckBoxSpace", 0, {"Tab", "space"}, demo::kCheckBox,
                                                    {demo::kCheckBox}, 1},
                                         ChoiceCase{"ComboListThenAClick", demo::kComboBox, {"Down", "Return"},
                                                    demo::kComboBox, {demo::kComboBox, demo::kListBox, demo::kMemoField},
                                                    1, demo::kMemoField}),
                       ::testing::Values(150, 300)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + delayName(std::get<1>(info.param)); });

// ---- a button's mnemonic, then at once a click elsewhere ----

class MnemonicThenAClick : public OnTheDesktop<int> {};

// In the memo, Alt+C: "&Contar" clicks when the toolkit's animation ends, 100 ms after the key. The
// person clicks the list box at once. Typed slowly, "Contar"'s click reaches the server before the
// list box's focus report; at once it must too (the click made during the animation went ahead and
// reported its focus first, and "Contar" clicked after it).
TEST_P(MnemonicThenAClick, TheButtonsClickGoesFirst) {
    demo::Options options;
    options.answerDelayMs = GetParam();
    Demo d(options);
    ASSERT_EQ(d.startInTheMemo(desktop), "");
    QWidget* list = d.widgetOf(demo::kListBox);
    ASSERT_NE(list, nullptr);
    const size_t from = d.heard.size();
    desktop.key("alt+c");
    desktop.click(list);
    char click[24], focus[24];
    std::snprintf(click, sizeof click, " %04X@%u", unsigned(wire::ZR_CLICK), unsigned(demo::kLeftButton));
    std::snprintf(focus, sizeof focus, " %04X@", unsigned(wire::ZR_FOCUSCHANGED));
    pumpUntil(
        [&] {
            const std::string heard = d.heard.text(from);
            return d.client.ended() || (heard.find(click) != std::string::npos && heard.find(focus) != std::string::npos);
        },
        kClientLimit);
    ASSERT_TRUE(d.idle()) << windowsNow();
    const std::string heard = d.heard.text(from);
    ASSERT_NE(heard.find(click), std::string::npos) << "\"Contar\" was not clicked; heard:" << heard;
    ASSERT_NE(heard.find(focus), std::string::npos) << "the list box's focus was not reported; heard:" << heard;
    EXPECT_LT(heard.find(click), heard.find(focus)) << "heard:" << heard;
    EXPECT_EQ(d.heard.count(wire::ZR_CLICK, demo::kLeftButton, from), 1) << "heard:" << heard;
    EXPECT_EQ(d.heard.focusAndValues(demo::kListBox, from),
              " focus " + std::to_string(demo::kMemoField) + ">" + std::to_string(demo::kListBox) + " value")
        << "heard:" << heard;
}

INSTANTIATE_TEST_SUITE_P(HeldInput, MnemonicThenAClick, ::testing::Values(0, 150),
                         [](const auto& info) { return delayName(info.param); });

// ---- the menu bar's menu opened by a held press, then two clicks ----

class MenuThenTwoClicks : public OnTheDesktop<int> {};

// In the memo, the person clicks the tree (its focus report waits for the server; so does its
// leave report as the menu takes the focus), the menu bar, the name field and, once the menu is up,
// the date field. Typed slowly, the menu opens on its
// press, the press on the name field only closes it (X11 ends a press outside a pop-up with the
// pop-up), and the date field takes the focus; at any distance it must too. The menu opened by the
// held press at the replay took the date field's press at once, ahead of the name field's press
// still held: the name field took the focus, and the date field's click was lost.
TEST_P(MenuThenTwoClicks, ThePressAfterTheMenuClosesItAndTheNextFocuses) {
    demo::Options options;
    options.answerDelayMs = GetParam();
    Demo d(options);
    ASSERT_EQ(d.startInTheMemo(desktop), "");
    QWidget* tree = d.widgetOf(demo::kDemoTree);
    auto* bar = qobject_cast<QMenuBar*>(d.widgetOf(demo::kMenuBar));
    QWidget* name = d.widgetOf(demo::kNameField);
    QWidget* date = d.widgetOf(demo::kDateField);
    ASSERT_TRUE(tree && bar && name && date && !bar->actions().isEmpty());
    const size_t from = d.heard.size();
    desktop.click(tree, QPoint(tree->width() * 39 / 100, tree->height() * 15 / 100));
    desktop.click(bar, bar->actionGeometry(bar->actions().first()).center());
    desktop.click(name);
    // (the menu up, should the replay leave it open for a while; bounded either way)
    pumpUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
              std::chrono::milliseconds(1000));
    desktop.click(date);
    pumpUntil([&] { return d.client.ended() || Demo::focusIn(date) || Demo::focusIn(name); }, kClientLimit);
    ASSERT_TRUE(d.idle()) << windowsNow();
    pumpFor(std::chrono::milliseconds(300 + 2 * GetParam()));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << windowsNow();
    EXPECT_TRUE(Demo::focusIn(date)) << windowsNow() << " heard:" << d.heard.text(from);
    const std::string memoId = std::to_string(demo::kMemoField), treeId = std::to_string(demo::kDemoTree);
    EXPECT_EQ(d.heard.focusAndValues(demo::kDateField, from),
              " focus " + memoId + ">" + treeId + " focus " + treeId + ">" + std::to_string(demo::kDateField))
        << "heard:" << d.heard.text(from);
}

INSTANTIATE_TEST_SUITE_P(HeldInput, MenuThenTwoClicks, ::testing::Values(0, 150, 300),
                         [](const auto& info) { return delayName(info.param); });

// ---- a click or a key made while the replay shows the menu bar's menu for an instant ----

enum class AtTheMenu { ClickOla, Letter };
class WhileTheReplayShowsAMenu : public OnTheDesktop<std::tuple<AtTheMenu, int>> {};

// In the memo, the person presses Alt+C ("&Contar" clicks, and its click waits for the server), then
// clicks the menu bar and the name field: the two presses are held. The replay opens the menu on
// the first and closes it on the second, in one pass: the menu is never on the screen for the
// person to see. A click on "&Olá", or the letter "q", that reaches the window system in that instant
// (made here as the held press reaches the menu) is the person's: typed slowly the click clicks
// "Olá" and the letter lands in the memo (the name field's press only closed the menu), and so they
// must here. The menu's hold of the pointer and the keyboard took them: the window system gave them
// to the menu's window, the toolkit read them once that window had gone and dropped them.
TEST_P(WhileTheReplayShowsAMenu, TheClickOrTheKeyIsThePersons) {
    const auto [gesture, delayMs] = GetParam();
    demo::Options options;
    options.answerDelayMs = delayMs;
    Demo d(options);
    ASSERT_EQ(d.startInTheMemo(desktop), "");
    auto* bar = qobject_cast<QMenuBar*>(d.widgetOf(demo::kMenuBar));
    QWidget* name = d.widgetOf(demo::kNameField);
    QWidget* ola = d.widgetOf(demo::kClientButton);
    QWidget* memo = d.widgetOf(demo::kMemoField);
    ASSERT_TRUE(bar && name && ola && memo && !bar->actions().isEmpty());
    // The person's gesture, made as the replay gives the menu the press that closes it.
    struct MadeAtTheMenu : QObject {
        std::function<void()> make;
        bool done = false;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (!done && e->type() == QEvent::MouseButtonPress && !e->spontaneous() && qobject_cast<QMenu*>(o)) {
                done = true;
                make();
            }
            return false;
        }
    } atTheMenu;
    atTheMenu.make = [&, gesture = gesture] {
        if (gesture == AtTheMenu::ClickOla) desktop.click(ola);
        else desktop.key("q");
    };
    qApp->installEventFilter(&atTheMenu);
    const size_t from = d.heard.size();
    desktop.key("alt+c");
    desktop.click(bar, bar->actionGeometry(bar->actions().first()).center());
    desktop.click(name);
    pumpUntil([&] { return d.client.ended() || atTheMenu.done; }, kClientLimit);
    ASSERT_TRUE(atTheMenu.done) << "the replay gave the menu no press; heard:" << d.heard.text(from);
    ASSERT_TRUE(d.idle()) << windowsNow();
    qApp->removeEventFilter(&atTheMenu);
    // (the click has been carried out by now, or lost; a second one would come within this)
    pumpFor(std::chrono::milliseconds(300 + 2 * delayMs));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << windowsNow();
    EXPECT_EQ(d.heard.count(wire::ZR_CLICK, demo::kLeftButton, from), 1) << "heard:" << d.heard.text(from);
    if (gesture == AtTheMenu::ClickOla) {
        EXPECT_EQ(d.heard.count(wire::ZR_CLICK, demo::kClientButton, from), 1) << "heard:" << d.heard.text(from);
        return;
    }
    ASSERT_TRUE(d.focusIn(memo)) << windowsNow();
    const size_t before = d.heard.size();
    desktop.key("Tab");
    ASSERT_TRUE(pumpUntil([&] { return d.client.ended() || !d.heard.values(demo::kMemoField, before).empty(); },
                          kClientLimit))
        << "the memo sent no value; heard:" << d.heard.text(from);
    const std::vector<std::string> values = d.heard.values(demo::kMemoField, before);
    ASSERT_FALSE(values.empty());
    EXPECT_NE(values.back().find('q'), std::string::npos)
        << "the memo's value \"" << values.back() << "\" lacks the letter; heard:" << d.heard.text(from);
}

INSTANTIATE_TEST_SUITE_P(HeldInput, WhileTheReplayShowsAMenu,
                         ::testing::Combine(::testing::Values(AtTheMenu::ClickOla, AtTheMenu::Letter),
                                            ::testing::Values(150, 300)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == AtTheMenu::ClickOla ? "ClickOla" : "Letter") +
                                    delayName(std::get<1>(info.param));
                         });

// ---- a key the X server gave to a menu the client has closed since ----

struct KeyToAClosedMenuCase {
    const char* name;
    const char* key;  // xdotool's name of the key
    const char* text;  // what it types in the field
    bool deleted;  // the menu closes with its native window (deleted), or is hidden
};

void PrintTo(const KeyToAClosedMenuCase& c, std::ostream* os) { *os << c.name; }

class KeyToAClosedMenu : public OnTheDesktop<KeyToAClosedMenuCase> {};

// The menu keeps the keyboard grabbed at the X server until the client's ungrab reaches it: a key
// typed in that moment is the menu's window's at the X server, and waits in the client's queue
// while the client closes the menu. Nobody saw that menu open (a replay opened and closed it at
// once): the key is the focused field's, as if typed there. A menu that goes with its native window
// leaves the key to a window the client no longer has.
TEST_P(KeyToAClosedMenu, TypesInTheFocusedField) {
    AppEnv env;
    AppHolder app({"/opt/lf/lumenfront", "-m"}, env.socket());
    QWidget top;
    auto* field = new QLineEdit(&top);
    field->setGeometry(10, 10, 200, 30);
    top.resize(300, 120);
    top.show();
    ASSERT_TRUE(desktop.activate(&top));
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(pumpUntil([&] { return field->hasFocus(); }, kClientLimit));
    auto menu = std::make_unique<QMenu>(&top);
    menu->addAction(QStringLiteral("Abrir"));
    menu->popup(top.mapToGlobal(QPoint(20, 60)));
    // the X server says the menu's window has the keyboard by its grab
    KeyboardGrabSeen grab(menu->winId());
    ASSERT_TRUE(pumpUntil([&] { return grab.seen; }, kClientLimit)) << windowsNow();
    desktop.key(GetParam().key);  // to its end, the client reading nothing meanwhile
    if (GetParam().deleted) menu.reset();
    else menu->hide();
    pumpUntil([&] { return !field->text().isEmpty(); }, std::chrono::milliseconds(2000));
    EXPECT_EQ(field->text(), QString::fromUtf8(GetParam().text)) << windowsNow();
    EXPECT_TRUE(field->hasFocus()) << windowsNow();
}

INSTANTIATE_TEST_SUITE_P(HeldInput, KeyToAClosedMenu,
                         ::testing::Values(KeyToAClosedMenuCase{"Digit", "0", "0", false},
                                           KeyToAClosedMenuCase{"ShiftedLetter", "shift+a", "A", false},
                                           KeyToAClosedMenuCase{"DigitMenuDeleted", "0", "0", true},
                                           KeyToAClosedMenuCase{"ShiftedLetterMenuDeleted", "shift+a", "A", true}),
                         [](const auto& info) { return std::string(info.param.name); });

class KeyToAClosedMenuWhileHeld : public OnTheDesktop<int> {};

// The same key while the form holds its input (the name field's focus report waits for the
// server), the menu bar's menu gone with its native window: the key is held in its place, ahead of
// the keys typed after the menu went, and replayed into the name field with them. (It was lost:
// the field got "BC".)
TEST_P(KeyToAClosedMenuWhileHeld, IsHeldInItsPlace) {
    demo::Options options;
    options.answerDelayMs = GetParam();
    Demo d(options);
    d.stopAt([](const ts::Message& m) { return m.code == wire::ZR_FOCUSCHANGED; });
    ASSERT_EQ(d.startInTheMemo(desktop), "");
    auto* bar = qobject_cast<QMenuBar*>(d.widgetOf(demo::kMenuBar));
    auto* name = qobject_cast<QLineEdit*>(d.widgetOf(demo::kNameField));
    ASSERT_TRUE(bar && name && !bar->actions().isEmpty() && bar->actions().first()->menu());
    QMenu* menu = bar->actions().first()->menu();
    d.armed = true;
    desktop.click(name);
    ASSERT_TRUE(pumpUntil([&] { return d.stopped && Demo::focusIn(name); }, kClientLimit)) << windowsNow();
    menu->popup(bar->mapToGlobal(bar->actionGeometry(bar->actions().first()).bottomLeft()));
    KeyboardGrabSeen grab(menu->winId());
    ASSERT_TRUE(pumpUntil([&] { return grab.seen; }, kClientLimit)) << windowsNow();
    desktop.key("a");  // to its end, the client reading nothing meanwhile
    delete menu;
    desktop.type("bc");
    TEventBuffer* buffer = d.client.session->inputBuffer();
    pumpUntil([&] { return buffer->size() >= 3; }, std::chrono::milliseconds(2000));
    d.resumed = true;
    ASSERT_TRUE(d.idle()) << windowsNow();
    EXPECT_EQ(name->text().trimmed(), QStringLiteral("ABC")) << windowsNow();
    EXPECT_TRUE(Demo::focusIn(name)) << windowsNow();
}

INSTANTIATE_TEST_SUITE_P(HeldInput, KeyToAClosedMenuWhileHeld, ::testing::Values(0, 150),
                         [](const auto& info) { return delayName(info.param); });

// ---- the list box's context menu opened by a held right press ----

class ContextMenuOfAHeldPress : public OnTheDesktop<int> {};

// In the memo, the person clicks the name field (its focus report waits for the server), right-clicks
// a row of the list box (held behind that wait) and moves the pointer on to the memo. Once the wait
// is over, the held press is replayed: the list's context menu opens where the person right-clicked,
// as it did typed slowly - not where the pointer is now - and its first entry ("Marcar") is chosen
// there. It opened under the pointer, far from the list.
TEST_P(ContextMenuOfAHeldPress, OpensWhereThePersonRightClicked) {
    demo::Options options;
    options.answerDelayMs = GetParam();
    Demo d(options);
    ASSERT_EQ(d.startInTheMemo(desktop), "");
    auto* list = qobject_cast<QAbstractScrollArea*>(d.widgetOf(demo::kListBox));
    QWidget* name = d.widgetOf(demo::kNameField);
    QWidget* memo = d.widgetOf(demo::kMemoField);
    auto* listHook = hookOf<TObjectHook>(d.client, demo::kListBox);
    QMenu* menu = listHook ? qobject_cast<QMenu*>(listHook->popupMenu()) : nullptr;
    ASSERT_TRUE(list && name && memo && menu && !menu->actions().isEmpty());
    const size_t from = d.heard.size();
    const QPoint row(list->viewport()->width() * 3 / 10, list->viewport()->height() / 4);
    const QPoint pressedAt = list->viewport()->mapToGlobal(row);
    desktop.click(name);
    desktop.click(list->viewport(), row, 3);
    desktop.moveTo(memo, QPoint(memo->width() * 4 / 5, memo->height() * 4 / 5));
    ASSERT_TRUE(pumpUntil([&] { return d.client.ended() || (menu->isVisible() && menu->windowHandle() &&
                                                            menu->windowHandle()->isExposed()); },
                          kClientLimit))
        << windowsNow() << " heard:" << d.heard.text(from);
    EXPECT_LE((menu->pos() - pressedAt).manhattanLength(), 2)
        << "the menu at " << menu->pos().x() << "," << menu->pos().y() << ", the right press at " << pressedAt.x()
        << "," << pressedAt.y() << "; the pointer at " << QCursor::pos().x() << "," << QCursor::pos().y();
    desktop.click(menu, menu->actionGeometry(menu->actions().first()).center());
    const auto chosen = [&] {
        int n = 0;
        for (const ts::Received& r : d.heard.since(from))
            if (r.message.code == wire::ZR_EXECUTEACTION && r.body.size() >= 2 &&
                (unsigned(uint8_t(r.body[0])) | unsigned(uint8_t(r.body[1])) << 8) == demo::kListPopupEntries[0])
                ++n;
        return n;
    };
    pumpUntil([&] { return d.client.ended() || chosen() > 0; }, kClientLimit);
    ASSERT_TRUE(d.idle()) << windowsNow();
    pumpFor(std::chrono::milliseconds(300 + 2 * GetParam()));
    EXPECT_EQ(chosen(), 1) << "heard:" << d.heard.text(from);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << windowsNow();
}

INSTANTIATE_TEST_SUITE_P(HeldInput, ContextMenuOfAHeldPress, ::testing::Values(150, 300),
                         [](const auto& info) { return delayName(info.param); });

// The person clicks the combo box, whose focus report the demonstration (stopped at it) keeps
// waiting, with its list open over the list box, and types Down and Return for it: both held.
// `over` is where the open list lies over the list box's rows, on the screen.
::testing::AssertionResult comboListHeldOverTheListBox(Desktop& desktop, Demo& d, QWidget* combo,
                                                       QAbstractScrollArea* list, QRect& over) {
    d.armed = true;
    desktop.click(combo);
    if (!pumpUntil([&] { return d.stopped && QApplication::activePopupWidget() != nullptr; }, kClientLimit))
        return ::testing::AssertionFailure()
               << "the list did not open, or the click's report does not wait: " << windowsNow();
    QWidget* open = QApplication::activePopupWidget();
    over = QRect(open->mapToGlobal(QPoint(0, 0)), open->size())
               .intersected(QRect(list->viewport()->mapToGlobal(QPoint(0, 0)), list->viewport()->size()));
    if (over.width() < 8 || over.height() < 8)
        return ::testing::AssertionFailure() << "the combo box's list does not lie over the list box: " << windowsNow();
    desktop.keysAt({"Down", "Return"}, std::chrono::milliseconds(40));
    TEventBuffer* buffer = d.client.session->inputBuffer();
    if (!pumpUntil([&] { return buffer->size() >= 2; }, kClientLimit))
        return ::testing::AssertionFailure() << "the keys were not held";
    return ::testing::AssertionSuccess();
}

// The person clicks the combo box (its focus report waits for the server, the list open), types
// Down and Return for it (held) and right-clicks the list box where the open list lies over it: the
// window system gives that press to the list's window, and it is held too. Once the wait is over,
// the replayed Return closes the list before the press comes up: typed slowly the list had closed
// before the person pressed there, and the press reaches the list box under it - its report goes to
// the server and its context menu opens. It was dropped with the closed list's widget.
TEST_P(ContextMenuOfAHeldPress, UnderAListTheReplayClosesReachesTheListBox) {
    demo::Options options;
    options.answerDelayMs = GetParam();
    Demo d(options);
    d.stopAt([](const ts::Message& m) { return m.code == wire::ZR_FOCUSCHANGED; });
    ASSERT_EQ(d.startInTheMemo(desktop), "");
    QWidget* combo = d.widgetOf(demo::kComboBox);
    auto* list = qobject_cast<QAbstractScrollArea*>(d.widgetOf(demo::kListBox));
    auto* listHook = hookOf<TObjectHook>(d.client, demo::kListBox);
    QMenu* menu = listHook ? qobject_cast<QMenu*>(listHook->popupMenu()) : nullptr;
    ASSERT_TRUE(combo && list && menu);
    const size_t from = d.heard.size();
    QRect over;
    ASSERT_TRUE(comboListHeldOverTheListBox(desktop, d, combo, list, over));
    TEventBuffer* buffer = d.client.session->inputBuffer();
    desktop.click(list->viewport(), list->viewport()->mapFromGlobal(over.center()), 3);
    ASSERT_TRUE(pumpUntil([&] { return buffer->size() >= 3; }, kClientLimit)) << "the right press was not held";
    d.resumed = true;
    const auto mouseDowns = [&] {
        int n = 0;
        for (const ts::Received& r : d.heard.since(from))
            if (r.message.code == wire::ZR_MOUSEDOWN && r.message.objectId == demo::kListBox) ++n;
        return n;
    };
    EXPECT_TRUE(pumpUntil([&] { return d.client.ended() || (menu->isVisible() && menu->windowHandle() &&
                                                            menu->windowHandle()->isExposed()); },
                          kClientLimit))
        << "the context menu never opened; " << windowsNow() << " heard:" << d.heard.text(from);
    EXPECT_TRUE(pumpUntil([&] { return d.client.ended() || mouseDowns() > 0; }, kClientLimit))
        << "heard:" << d.heard.text(from);
    EXPECT_EQ(mouseDowns(), 1) << "heard:" << d.heard.text(from);
    if (menu->isVisible()) desktop.key("Escape");
    ASSERT_TRUE(d.idle()) << windowsNow();
}

// ---- a double click held with the keys typed for a combo box's list ----

class HeldDoubleClick : public OnTheDesktop<int> {};

// The list box reports its double clicks. The person clicks the combo box (its focus report waits
// for the server, the list open), types Down and Return for it (held) and double-clicks the list box
// where the open list lies over it: the window system gives both presses to the list's window, the
// second as the double click, and they are held too. Once the wait is over, the replayed Return
// closes the list before the presses come up: typed slowly the list had closed before the person
// pressed there, and the list box took the first press (the row under it chosen, its value sent)
// and then the double click, reported once. The first press reached the list box, but the double
// click was sent to the closed list's widget and lost.
TEST_P(HeldDoubleClick, UnderAListTheReplayClosesReachesTheListBox) {
    demo::Options options;
    options.answerDelayMs = GetParam();
    options.listBoxDoubleClicks = true;
    Demo d(options);
    d.stopAt([](const ts::Message& m) { return m.code == wire::ZR_FOCUSCHANGED; });
    ASSERT_EQ(d.startInTheMemo(desktop), "");
    QWidget* combo = d.widgetOf(demo::kComboBox);
    auto* list = qobject_cast<QAbstractScrollArea*>(d.widgetOf(demo::kListBox));
    ASSERT_TRUE(combo && list);
    const size_t from = d.heard.size();
    QRect over;
    ASSERT_TRUE(comboListHeldOverTheListBox(desktop, d, combo, list, over));
    TEventBuffer* buffer = d.client.session->inputBuffer();
    desktop.doubleClick(list->viewport(), list->viewport()->mapFromGlobal(over.center()));
    // the two presses, their releases and the double click itself
    ASSERT_TRUE(pumpUntil([&] { return buffer->size() >= 6; }, kClientLimit))
        << "the double click was not held: " << buffer->size() << " held";
    d.resumed = true;
    // The list box's double clicks reported after the value of the row its first press chose (-1
    // while that value has not come; a Return that reaches the list box reports one before it).
    const auto doubleClicksAfterTheRow = [&] {
        int n = -1;
        for (const ts::Received& r : d.heard.since(from)) {
            if (r.message.objectId != demo::kListBox) continue;
            if (r.message.code == wire::ZR_UPDATESERVERVALUE && n < 0) n = 0;
            else if (r.message.code == wire::ZR_DBLCLICK && n >= 0) ++n;
        }
        return n;
    };
    pumpUntil([&] { return d.client.ended() || doubleClicksAfterTheRow() > 0; }, kClientLimit);
    ASSERT_TRUE(d.idle()) << windowsNow();
    // (a second report would come by now)
    pumpFor(std::chrono::milliseconds(300 + 2 * GetParam()));
    EXPECT_EQ(doubleClicksAfterTheRow(), 1) << "heard:" << d.heard.text(from);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << windowsNow();
}

INSTANTIATE_TEST_SUITE_P(HeldInput, HeldDoubleClick, ::testing::Values(150, 300),
                         [](const auto& info) { return delayName(info.param); });

// ---- a key typed in a combo box's open list, slowly or held ----

struct ListKeyCase {
    const char* name;
    const char* key;  // xdotool's name of the key typed after Down
    bool chooses;     // it chooses the row (which moves the focus on to the list box)
};

class ComboListKey : public OnTheDesktop<std::tuple<ListKeyCase, int, bool>> {};

// The memo has the focus; the list box ("Cor", the next field after the combo box) reports its
// double clicks, and Return on it is one. The person clicks the combo box ("Região"; its list
// opens) and types Down and the row's key in the list - slowly, each key once the form waits for
// nothing, or held: the click's focus report waits until both keys are in. At either pace the
// server hears the same: Return or the keypad's Enter chooses the row (its value, then the focus
// on to the list box) and does no more; Escape closes the list and chooses nothing. Typed slowly,
// the Return's press came after the choice it had made at the list's shortcut check, while the
// focus report waited: held, it was replayed to the list box, which reported a double click.
TEST_P(ComboListKey, SendsWhatItSendsTypedSlowly) {
    const ListKeyCase& c = std::get<0>(GetParam());
    const int delayMs = std::get<1>(GetParam());
    const bool held = std::get<2>(GetParam());
    demo::Options options;
    options.answerDelayMs = delayMs;
    options.listBoxDoubleClicks = true;
    Demo d(options);
    if (held) d.stopAt([](const ts::Message& m) { return m.code == wire::ZR_FOCUSCHANGED; });
    ASSERT_EQ(d.startInTheMemo(desktop), "");
    QWidget* combo = d.widgetOf(demo::kComboBox);
    QWidget* focus = d.widgetOf(c.chooses ? demo::kListBox : demo::kComboBox);
    ASSERT_TRUE(combo && focus);
    const std::string comboId = std::to_string(demo::kComboBox);
    const std::string expected = " focus " + std::to_string(demo::kMemoField) + ">" + comboId +
                                 (c.chooses ? " value@" + comboId + " focus " + comboId + ">" +
                                                  std::to_string(demo::kListBox)
                                            : std::string());
    // Focus moves, values, clicks and double clicks from the `from`th message on (the controls'
    // places and the timer's ticks aside).
    const auto heard = [&d](size_t from) {
        std::string out;
        for (const ts::Received& r : d.heard.since(from)) {
            const ts::Message& m = r.message;
            const std::string at = "@" + std::to_string(m.objectId);
            if (m.code == wire::ZR_FOCUSCHANGED && r.body.size() >= 4) {
                const auto u16 = [&r](size_t i) {
                    return unsigned(uint8_t(r.body[i])) | unsigned(uint8_t(r.body[i + 1])) << 8;
                };
                out += " focus " + std::to_string(u16(0)) + ">" + std::to_string(u16(2));
            } else if (m.code == wire::ZR_UPDATESERVERVALUE) {
                out += " value" + at;
            } else if (m.code == wire::ZR_DBLCLICK) {
                out += " dblclick" + at;
            } else if (m.code == wire::ZR_CLICK || m.code == wire::ZR_MOUSEDOWN) {
                out += " click" + at;
            }
        }
        return out;
    };
    const size_t from = d.heard.size();
    d.armed = true;
    desktop.click(combo);
    ASSERT_TRUE(pumpUntil([&] { return (!held || d.stopped) && QApplication::activePopupWidget() != nullptr; },
                          kClientLimit))
        << "the list did not open, or the click's report does not wait: " << windowsNow();
    if (held) {
        desktop.keysAt({"Down", c.key}, std::chrono::milliseconds(40));
        TEventBuffer* buffer = d.client.session->inputBuffer();
        ASSERT_TRUE(pumpUntil([&] { return buffer->size() >= 2; }, kClientLimit)) << "the keys were not held";
        d.resumed = true;
    } else {
        ASSERT_TRUE(d.idle()) << windowsNow();
        desktop.key("Down");
        ASSERT_TRUE(d.idle()) << windowsNow();
        desktop.key(c.key);
    }
    pumpUntil([&] { return d.client.ended() || heard(from).size() >= expected.size(); }, kClientLimit);
    ASSERT_TRUE(d.idle()) << windowsNow();
    // (a report of the key made twice would come by now)
    pumpFor(std::chrono::milliseconds(300 + 2 * delayMs));
    EXPECT_EQ(heard(from), expected) << "heard:" << d.heard.text(from);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << windowsNow();
    EXPECT_TRUE(Demo::focusIn(focus)) << windowsNow();
}

INSTANTIATE_TEST_SUITE_P(
    HeldInput, ComboListKey,
    ::testing::Combine(::testing::Values(ListKeyCase{"Return", "Return", true}, ListKeyCase{"KeypadEnter", "KP_Enter", true},
                                         ListKeyCase{"Escape", "Escape", false}),
                       ::testing::Values(0, 150, 300), ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<2>(info.param) ? "Held" : "Slowly") +
               delayName(std::get<1>(info.param));
    });

// ---- one button pressed twice while the form waits ----

enum class Press { Letter, AltLetter, Mouse };
struct TwoPressesCase {
    const char* name;
    uint16_t button;  // a push button of the demonstration
    Press press;
    const char* letter;  // the button's mnemonic
};

class TwoPressesOfAButton : public OnTheDesktop<std::tuple<TwoPressesCase, int>> {};

// The check box ("Urgente") has the focus. The button is pressed twice in a row, 40 ms apart: by
// its mnemonic letter (then Tab), by Alt and the letter, or by two clicks apart (no double click).
// The first press's focus report or click waits for the server, and what follows is held. Typed
// slowly, the server receives two clicks of the button; at any distance it must too. "&Olá" lies on
// the folder's first page: its click did not hold the form's input, and the second press, replayed
// while the first click was still out, was lost.
TEST_P(TwoPressesOfAButton, ClickTwice) {
    const TwoPressesCase& c = std::get<0>(GetParam());
    const int delayMs = std::get<1>(GetParam());
    demo::Options options;
    options.answerDelayMs = delayMs;
    Demo d(options);
    ASSERT_TRUE(d.start(desktop)) << d.server.wait(std::chrono::seconds(1)).text();
    QWidget* check = d.widgetOf(demo::kCheckBox);
    QWidget* button = d.widgetOf(c.button);
    ASSERT_TRUE(check && button);
    ASSERT_TRUE(d.focusOn(check)) << windowsNow();
    const size_t from = d.heard.size();
    const std::string letter = c.letter;
    switch (c.press) {
    case Press::Letter: desktop.keysAt({letter, letter, "Tab"}, std::chrono::milliseconds(40)); break;
    case Press::AltLetter: desktop.keysAt({"alt+" + letter, "alt+" + letter}, std::chrono::milliseconds(40)); break;
    case Press::Mouse:
        desktop.click(button, QPoint(button->width() / 4, button->height() / 2));
        desktop.click(button, QPoint(3 * button->width() / 4, button->height() / 2));
        break;
    }
    pumpUntil([&] { return d.client.ended() || d.heard.count(wire::ZR_CLICK, c.button, from) >= 2; }, kClientLimit);
    ASSERT_TRUE(d.idle()) << windowsNow();
    // (a third click would come by now)
    pumpFor(std::chrono::milliseconds(300 + 2 * delayMs));
    EXPECT_EQ(d.heard.count(wire::ZR_CLICK, c.button, from), 2) << "heard:" << d.heard.text(from);
}

INSTANTIATE_TEST_SUITE_P(
    HeldInput, TwoPressesOfAButton,
    ::testing::Combine(::testing::Values(TwoPressesCase{"OlaLetter", demo::kClientButton, Press::Letter, "o"},
                                         TwoPressesCase{"OlaAltLetter", demo::kClientButton, Press::AltLetter, "o"},
                                         TwoPressesCase{"OlaMouse", demo::kClientButton, Press::Mouse, "o"}),
                       ::testing::Values(150, 300)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + delayName(std::get<1>(info.param)); });

// ---- a push button's press held, the button let go after the replay has given it the focus ----

struct HeldPressCase {
    const char* name;
    uint16_t button;  // a push button of the demonstration
    int clicksAfter;  // whole clicks made at once at the same point after the release
};

class PressHeldReleasedLater : public OnTheDesktop<std::tuple<HeldPressCase, int>> {};

// The check box ("Urgente") has the focus; a click on the memo reports the focus leaving it, and the
// server stops at that report, so the form waits. The person presses the button ("Título") and
// keeps it down; the server goes on, and the replay of the held press gives the button the focus,
// whose report is out. Only then does the person let the button go, and may click once more at the
// same point (that second press is the second of a double click). Typed slowly every press and
// release clicks once: the server hears one click per press. The held press was replayed as a whole
// click, and its release, held behind it, pressed the button again and clicked a second time. (The
// tool bar's image button, which takes no focus and whose click makes the form wait for nothing,
// clicked once: its release came to a form holding nothing, and went to the button, not down.)
TEST_P(PressHeldReleasedLater, ClicksOncePerPress) {
    const HeldPressCase& c = std::get<0>(GetParam());
    const int delayMs = std::get<1>(GetParam());
    demo::Options options;
    options.answerDelayMs = delayMs;
    Demo d(options);
    d.stopAt([](const ts::Message& m) { return m.code == wire::ZR_FOCUSCHANGED; });
    ASSERT_TRUE(d.start(desktop)) << d.server.wait(std::chrono::seconds(1)).text();
    QWidget* check = d.widgetOf(demo::kCheckBox);
    QWidget* memo = d.widgetOf(demo::kMemoField);
    QWidget* button = d.widgetOf(c.button);
    ASSERT_TRUE(check && memo && button);
    ASSERT_TRUE(d.focusOn(check)) << windowsNow();
    const size_t from = d.heard.size();
    d.armed = true;
    desktop.click(memo);
    ASSERT_TRUE(pumpUntil([&] { return d.stopped && d.hook && d.hook->blockCount() > 0; }, kClientLimit))
        << "the memo's focus report waits: " << windowsNow();
    TEventBuffer* buffer = d.client.session->inputBuffer();
    desktop.pressAt(button, button->rect().center());
    ASSERT_TRUE(pumpUntil([&] { return !buffer->isEmpty(); }, kClientLimit))
        << "the press was not held: " << windowsNow();
    d.resumed = true;
    ASSERT_TRUE(pumpUntil([&] { return d.client.ended() || Demo::focusIn(button); }, kClientLimit))
        << "the held press was not replayed: " << windowsNow();
    desktop.release(c.clicksAfter);
    const int presses = 1 + c.clicksAfter;
    pumpUntil([&] { return d.client.ended() || d.heard.count(wire::ZR_CLICK, c.button, from) >= presses; },
              kClientLimit);
    ASSERT_TRUE(d.idle()) << windowsNow();
    // (a click too many would come by now)
    pumpFor(std::chrono::milliseconds(300 + 2 * delayMs));
    EXPECT_EQ(d.heard.count(wire::ZR_CLICK, c.button, from), presses) << "heard:" << d.heard.text(from);
}

INSTANTIATE_TEST_SUITE_P(HeldInput, PressHeldReleasedLater,
                         ::testing::Combine(::testing::Values(HeldPressCase{"Released", demo::kTopButton, 0},
                                                              HeldPressCase{"ThenClickedInThePlace", demo::kTopButton, 1}),
                                            ::testing::Values(0, 150, 300)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + delayName(std::get<1>(info.param));
                         });

// ---- a push button pressed, then keys, while the server is silent on its press ----

enum class Silence { ShortOfTheQuestion, AnsweredNo, TakenDown };
class ClickThroughASilence : public OnTheDesktop<std::tuple<Silence, int>> {};

// The memo has the focus. The person presses "Título": the press gives it the focus, and the server falls silent on that
// focus report; the button's release is held behind it. Then a click on the check box ("Urgente")
// and Space, held too. The server comes back before the hang rule's time, or after it with the
// question up, brought by the person's Escape: answered "Não", or taken down by the server's
// answer (the close is then carried out after the held input, and ends the session). Typed
// slowly "Título" clicks once; so it must here. Space's release, which is not held, came to
// "Título", still down under the held mouse release, and clicked it; the replayed release clicked
// it again.
TEST_P(ClickThroughASilence, ClicksTheButtonOnce) {
    const auto [silence, delayMs] = GetParam();
    demo::Options options;
    options.answerDelayMs = delayMs;
    Demo d(options);
    d.stopAt([](const ts::Message& m) { return m.code == wire::ZR_FOCUSCHANGED; });
    ASSERT_EQ(d.startInTheMemo(desktop), "");
    QWidget* title = d.widgetOf(demo::kTopButton);
    QWidget* check = d.widgetOf(demo::kCheckBox);
    ASSERT_TRUE(title && check);
    const size_t from = d.heard.size();
    d.armed = true;
    desktop.click(title);
    ASSERT_TRUE(pumpUntil([&] { return d.stopped && d.hook && d.hook->blockCount() > 0; }, kClientLimit))
        << "the press's focus report waits: " << windowsNow();
    desktop.click(check);
    desktop.key("space");
    TEventBuffer* buffer = d.client.session->inputBuffer();
    ASSERT_TRUE(pumpUntil([&] { return buffer->size() >= 4; }, kClientLimit))
        << "the input was not held: " << buffer->size() << "; " << windowsNow();
    if (silence == Silence::ShortOfTheQuestion) {
        d.resumed = true;
        ASSERT_TRUE(d.idle()) << windowsNow();
    } else {
        ASSERT_TRUE(pumpUntil(
            [&] { return silentserver::silentForMs(d.client.session) >= silentserver::kSilentServerMs; }, kClientLimit));
        std::string why;
        const auto close = [&] {
            if (d.form) d.form->activateWindow();
            desktop.key("Escape");
        };
        ASSERT_TRUE(silentquestion::closeThenNoOrTakenDown(desktop, d.client, d.folder, close,
                                                           silence == Silence::TakenDown, [&] { d.resumed = true; },
                                                           why, windowsNow))
            << why;
        // the held close ends the session after the held input
        EXPECT_TRUE(pumpUntil([&] { return d.client.ended(); }, kClientLimit))
            << "the close was lost; heard:" << d.heard.text(from) << "; " << windowsNow();
        EXPECT_EQ(d.heard.count(wire::ZR_SYSCLOSE, demo::kFormId, from), 1) << "heard:" << d.heard.text(from);
    }
    EXPECT_EQ(d.heard.count(wire::ZR_CLICK, demo::kTopButton, from), 1) << "heard:" << d.heard.text(from);
    d.log();
}

INSTANTIATE_TEST_SUITE_P(HeldInput, ClickThroughASilence,
                         ::testing::Combine(::testing::Values(Silence::ShortOfTheQuestion, Silence::AnsweredNo,
                                                              Silence::TakenDown),
                                            ::testing::Values(0, 150)),
                         [](const auto& info) {
                             const Silence s = std::get<0>(info.param);
                             return std::string(s == Silence::ShortOfTheQuestion ? "ShortOfTheQuestion"
                                                : s == Silence::AnsweredNo      ? "AnsweredNo"
                                                                                : "TakenDown") +
                                    delayName(std::get<1>(info.param));
                         });

// ---- a choice in a combo box's list, made while the server is silent on the list's opening ----

class ListChoiceThroughTheQuestion : public OnTheDesktop<std::tuple<Silence, int>> {};

// The memo has the focus. The person clicks the combo box ("Região"): its list opens at once, and
// the server falls silent on the click's focus report. Down and Return, typed into the open list,
// are held. Once the hang rule's time has passed the person closes the form by the window manager;
// the question comes - and its activation closes the list - and is answered "Não" or taken down by
// the server's answer. The held Down and Return then choose in the list as they did typed slowly:
// the combo box's value reaches the server, then the focus moves on to the list box, and the
// form's close is carried out after them. (They went to the closed combo box, and no value came.)
TEST_P(ListChoiceThroughTheQuestion, ChoosesInTheList) {
    const auto [silence, delayMs] = GetParam();
    demo::Options options;
    options.answerDelayMs = delayMs;
    Demo d(options);
    d.stopAt([](const ts::Message& m) { return m.code == wire::ZR_FOCUSCHANGED; });
    ASSERT_EQ(d.startInTheMemo(desktop), "");
    QWidget* combo = d.widgetOf(demo::kComboBox);
    ASSERT_NE(combo, nullptr);
    const size_t from = d.heard.size();
    d.armed = true;
    desktop.click(combo);
    ASSERT_TRUE(pumpUntil([&] { return d.stopped && QApplication::activePopupWidget() != nullptr; }, kClientLimit))
        << "the list did not open, or the click's report does not wait: " << windowsNow();
    desktop.keysAt({"Down", "Return"}, std::chrono::milliseconds(40));
    TEventBuffer* buffer = d.client.session->inputBuffer();
    ASSERT_TRUE(pumpUntil([&] { return buffer->size() >= 2; }, kClientLimit)) << "the keys were not held";
    ASSERT_TRUE(pumpUntil(
        [&] { return silentserver::silentForMs(d.client.session) >= silentserver::kSilentServerMs; }, kClientLimit));
    std::string why;
    const auto close = [&] { desktop.closeByManager(d.folder); };
    ASSERT_TRUE(silentquestion::closeThenNoOrTakenDown(desktop, d.client, d.folder, close, silence == Silence::TakenDown,
                                                       [&] { d.resumed = true; }, why, windowsNow))
        << why;
    EXPECT_TRUE(pumpUntil([&] { return d.client.ended(); }, kClientLimit))
        << "the close was lost; heard:" << d.heard.text(from) << "; " << windowsNow();
    const std::string memo = std::to_string(demo::kMemoField), list = std::to_string(demo::kComboBox);
    EXPECT_EQ(d.heard.focusAndValues(demo::kComboBox, from),
              " focus " + memo + ">" + list + " value focus " + list + ">" + std::to_string(demo::kListBox))
        << "heard:" << d.heard.text(from);
    // (the window manager's close of the workspace's window: the workspace's close)
    EXPECT_EQ(d.heard.count(wire::ZR_WORKSPACECLOSE, demo::kWorkspace, from), 1) << "heard:" << d.heard.text(from);
    d.log();
}

INSTANTIATE_TEST_SUITE_P(HeldInput, ListChoiceThroughTheQuestion,
                         ::testing::Combine(::testing::Values(Silence::AnsweredNo, Silence::TakenDown),
                                            ::testing::Values(0, 150)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Silence::AnsweredNo ? "AnsweredNo"
                                                                                              : "TakenDown") +
                                    delayName(std::get<1>(info.param));
                         });

// ---- a click inside the focused amount field after a page turn, held through the question ----

class FieldClickAfterAPageTurn : public OnTheDesktop<int> {};

// The amount field ("Valor", 1.234,50) has the focus by Shift+Tab from "Ativo". The person clicks
// the folder's third tab - the server falls silent on the page change - then clicks inside the
// amount field, at 0.38 of its width, and types "30670" and Tab. The page turn gives the field the
// focus again as the mouse does, so the click after it selects the whole text and the digits
// replace it: 30670, as typed slowly. Once the hang rule's time has passed the person closes the
// form; the question comes and the server's answer takes it down, the form coming back to the
// front before the held click is replayed. That return is no new focus: the field still selects
// its whole text at the click (it put the cursor among the old digits, and 30670,5 went).
TEST_P(FieldClickAfterAPageTurn, TheDigitsReplaceTheWholeValue) {
    const int delayMs = GetParam();
    demo::Options options;
    options.answerDelayMs = delayMs;
    Demo d(options);
    d.stopAt([](const ts::Message& m) { return m.code == wire::ZR_FOLDERCHANGE; });
    ASSERT_EQ(d.startInTheMemo(desktop), "");
    auto* amount = qobject_cast<QLineEdit*>(d.widgetOf(demo::kAmountField));
    auto* folder = qobject_cast<TFolder*>(d.widgetOf(demo::kPages));
    QWidget* yesNo = d.widgetOf(demo::kYesNoField);
    ASSERT_TRUE(amount && folder && yesNo && folder->tabBar()->count() >= 3) << windowsNow();
    ASSERT_TRUE(d.focusOn(yesNo)) << windowsNow();
    desktop.key("shift+Tab");
    ASSERT_TRUE(pumpUntil([&] { return Demo::focusIn(amount) && d.hook && d.hook->blockCount() == 0; }, kClientLimit))
        << "Shift+Tab did not reach the amount field: " << windowsNow();
    const size_t from = d.heard.size();
    d.armed = true;
    desktop.click(folder->tabBar(), folder->tabBar()->tabRect(2).center());
    ASSERT_TRUE(pumpUntil([&] { return d.stopped.load(); }, kClientLimit)) << "the page change was not asked for";
    desktop.click(amount, QPoint(amount->width() * 38 / 100, amount->height() / 2));
    desktop.typeAt("30670", std::chrono::milliseconds(40));
    desktop.key("Tab");
    TEventBuffer* buffer = d.client.session->inputBuffer();
    // the press, the release, five digits and Tab
    ASSERT_TRUE(pumpUntil([&] { return buffer->size() >= 8; }, kClientLimit))
        << "the click and the keys were not held: " << buffer->size();
    ASSERT_TRUE(pumpUntil(
        [&] { return silentserver::silentForMs(d.client.session) >= silentserver::kSilentServerMs; }, kClientLimit));
    std::string why;
    const auto close = [&] { desktop.closeByManager(d.folder); };
    ASSERT_TRUE(silentquestion::closeThenNoOrTakenDown(desktop, d.client, d.folder, close, true,
                                                       [&] { d.resumed = true; }, why, windowsNow))
        << why;
    EXPECT_TRUE(pumpUntil([&] { return d.client.ended(); }, kClientLimit))
        << "the close was lost; heard:" << d.heard.text(from) << "; " << windowsNow();
    EXPECT_EQ(d.heard.values(demo::kAmountField, from), std::vector<std::string>{std::to_string(30670.0)})
        << "heard:" << d.heard.text(from);
    EXPECT_EQ(d.heard.count(wire::ZR_FOLDERCHANGE, demo::kPages, from), 1) << "heard:" << d.heard.text(from);
    d.log();
}

INSTANTIATE_TEST_SUITE_P(HeldInput, FieldClickAfterAPageTurn, ::testing::Values(0, 150),
                         [](const auto& info) { return delayName(info.param); });

// ---- a close on the wait box of a top-level form or dialog ----

using pedidos::kButton;
using pedidos::kForm;
// ManagersCloseAfterItsEnd: the window manager's close of the box reaches the client only after
// the box has ended (a busy manager's close comes late).
enum class BoxClose { AltF4, ManagersClose, ManagersCloseAfterItsEnd };
struct TopLevelCase {
    const char* name;
    bool dialog;
    BoxClose close;
};

class CloseOnTheWaitBox : public OnTheDesktop<std::tuple<TopLevelCase, int>> {};

// Counts the close events that reach a wait box, or the window the window system made for it.
class BoxCloses : public QObject {
public:
    BoxCloses() { qApp->installEventFilter(this); }
    ~BoxCloses() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close) return false;
        if (qobject_cast<TMsgRunDlg*>(watched)) ++count;
        else if (auto* window = qobject_cast<QWindow*>(watched))
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<TMsgRunDlg*>(w) && w->windowHandle() == window) ++count;
        return false;
    }
    int count = 0;
};

// "Gravar" clicked: the server opens its wait box inside the click's exchange and keeps it up until
// the person's close has reached the box (Alt+F4 on it, or the window manager's close of it, as a
// task bar asks for it); then the box ends and the click is answered. The close aimed at the form's
// wait goes to the form after the wait: ZR_SYSCLOSE once, and the server ends the form and the
// session. A close of the box that the window manager delivers only after the box has ended means
// the form all the same.
TEST_P(CloseOnTheWaitBox, ClosesTheFormAfterTheWait) {
    const auto [c, delayMs] = GetParam();
    registerEntryHooks();
    registerControlHooks();
    Responder responder;
    responder.answerDelay = std::chrono::milliseconds(delayMs);
    std::atomic<bool> gestureMade{false};
    std::atomic<int> closes{0};
    ts::Server server(responder.script(
        pedidos::messages(c.dialog),
        [&](ts::Session& s, const ts::Message& m, bool& done) {
            if (m.code == wire::ZR_CLICK && m.objectId == kButton) {
                s.sendPack({{1, wire::ZR_MSGRUNBEGIN, {f::String(demo::kWaitText), f::String("")}}});
                return true;  // answered after the box
            }
            if (m.code == wire::ZR_RETURN && m.objectId == 1 && responder.transcript.lastBody().size() >= 4) {
                // the box's number: the work lasts until the person has closed the box, the server
                // telling the client how it goes meanwhile (a server at work, not a silent one)
                const int64_t number = ts::decodeFields(responder.transcript.lastBody(), ts::parseKinds("HandleW")).at(0).integer;
                for (int i = 0; i < 200 && !gestureMade; ++i) {
                    s.sendPack({{kForm, wire::ZR_SETTEXT, {f::String("Pedidos")}}});
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                }
                s.sendPack({{1, wire::ZR_MSGRUNEND, {f::HandleW(number)}}});
                s.sendPack({{kButton, wire::ZR_RETURN, {}}});
                return true;
            }
            if (m.code == wire::ZR_SYSCLOSE && m.objectId == kForm) ++closes;
            return endFormOnClose(s, m, done, kForm);
        }),
        {.acceptWithin = std::chrono::seconds(60)});
    server.start();
    {
        SessionClient client(server.port());
        QPointer<QWidget> window;
        QPointer<TWindowHook> hook;
        ASSERT_TRUE(pumpUntil(
                        [&] {
                            if (client.ended()) return true;
                            hook = hookOf<TWindowHook>(client, kForm);
                            window = hook ? hook->widget() : nullptr;
                            return window && window->isVisible() && hook->blockCount() == 0;
                        },
                        kClientLimit) &&
                    !client.ended())
            << server.wait(std::chrono::seconds(1)).text();
        ASSERT_TRUE(window->isWindow()) << "a top-level window, not inside a workspace";
        auto* button = hookOf<TObjectHook>(client, kButton);
        ASSERT_TRUE(button && button->widget());
        ASSERT_TRUE(desktop.activate(window)) << windowsNow();
        BoxCloses boxCloses;
        desktop.click(button->widget());
        ASSERT_TRUE(pumpUntil([] { return waitBox() != nullptr; }, kClientLimit)) << windowsNow();
        TMsgRunDlg* box = waitBox();
        if (c.close == BoxClose::ManagersCloseAfterItsEnd) {
            // the server ends the box now; its window's close comes once the box is gone
            const unsigned long boxWindow = box->winId();
            gestureMade = true;
            ASSERT_TRUE(pumpUntil([] { return waitBox() == nullptr; }, kClientLimit)) << windowsNow();
            ASSERT_TRUE(desktop.sendDeleteWindow(boxWindow));
            pumpUntil([&] { return boxCloses.count > 0; }, std::chrono::seconds(10));
        }
        for (int attempt = 0; attempt < 3 && boxCloses.count == 0 && waitBox(); ++attempt) {
            if (c.close == BoxClose::AltF4) {
                desktop.activate(box);
                desktop.key("alt+F4");
            } else {
                desktop.closeByManager(box);
            }
            pumpUntil([&] { return boxCloses.count > 0; }, std::chrono::seconds(10));
        }
        ASSERT_GT(boxCloses.count, 0) << "the close never reached the box: " << windowsNow();
        gestureMade = true;
        EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, kClientLimit))
            << "the close made on the wait box was lost: " << closes << " close requests; " << windowsNow();
        EXPECT_EQ(closes, 1);
        for (const auto& b : client.boxes.boxes) ADD_FAILURE() << "a box came: " << b.text.toStdString();
    }
    gestureMade = true;
    const ts::Result r = server.wait(std::chrono::seconds(10));
    EXPECT_TRUE(r.ok) << r.text();
}

INSTANTIATE_TEST_SUITE_P(HeldInput, CloseOnTheWaitBox,
                         ::testing::Combine(::testing::Values(TopLevelCase{"FormAltF4", false, BoxClose::AltF4},
                                                              TopLevelCase{"FormManagersClose", false, BoxClose::ManagersClose},
                                                              TopLevelCase{"DialogAltF4", true, BoxClose::AltF4},
                                                              TopLevelCase{"DialogManagersClose", true, BoxClose::ManagersClose},
                                                              TopLevelCase{"FormManagersCloseAfterItsEnd", false,
                                                                           BoxClose::ManagersCloseAfterItsEnd},
                                                              TopLevelCase{"DialogManagersCloseAfterItsEnd", true,
                                                                           BoxClose::ManagersCloseAfterItsEnd}),
                                            ::testing::Values(0, 150)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + delayName(std::get<1>(info.param));
                         });

// ---- a close made during a wait the server lets run past the hang rule's time ----

enum class FormClose { Escape, SubWindowButton };
class CloseThroughALongWait : public OnTheDesktop<std::tuple<FormClose, int>> {};

// "Título" clicked (the form waits for the click's answer) and the form's own close at once
// (Escape, or the close button of its sub-window's title bar): the close is held behind the click.
// The server stays silent; the question comes by itself once the hang rule's time has passed.
// Nobody answers it: 1.5 s later the server answers the click, which takes the question down. The
// close then reaches the server after the click, once, and the server ends the form and the
// session.
TEST_P(CloseThroughALongWait, IsCarriedOutWhenTheServerTakesTheQuestionDown) {
    const auto [how, delayMs] = GetParam();
    demo::Options options;
    options.answerDelayMs = delayMs;
    Demo d(options);
    d.stopAt([](const ts::Message& m) { return m.code == wire::ZR_CLICK && m.objectId == demo::kTopButton; });
    ASSERT_TRUE(d.start(desktop)) << d.server.wait(std::chrono::seconds(1)).text();
    QWidget* title = d.widgetOf(demo::kTopButton);
    ASSERT_NE(title, nullptr);
    const size_t from = d.heard.size();
    bool asked = false, takenDown = false;
    Robot robot;
    robot.then([&] {
        TMessageBox* box = silentquestion::shown(d.client.session);
        if (!box) return false;
        asked = true;
        // the question stays up a while, as long as a server silent for 3.5 s leaves it
        pumpFor(std::chrono::milliseconds(1500));
        d.resumed = true;
        takenDown = silentquestion::goesByItself(box);
        return true;
    });
    d.armed = true;
    desktop.click(title);
    ASSERT_TRUE(pumpUntil([&] { return d.stopped && d.hook && d.hook->blockCount() > 0; }, kClientLimit))
        << "the click waits: " << windowsNow();
    if (how == FormClose::Escape) desktop.key("Escape");
    else desktop.click(d.form->subWindow(), closeButtonOf(d.form->subWindow()));
    EXPECT_TRUE(pumpUntil([&] { return asked || d.client.ended(); }, kClientLimit)) << "no question came: " << windowsNow();
    d.resumed = true;
    EXPECT_TRUE(takenDown) << "the question stayed up";
    EXPECT_TRUE(pumpUntil([&] { return d.client.ended(); }, kClientLimit))
        << "the close was lost; heard:" << d.heard.text(from) << "; " << windowsNow();
    EXPECT_EQ(d.heard.count(wire::ZR_CLICK, demo::kTopButton, from), 1);
    EXPECT_EQ(d.heard.count(wire::ZR_SYSCLOSE, demo::kFormId, from), 1) << "heard:" << d.heard.text(from);
    d.log();
}

INSTANTIATE_TEST_SUITE_P(HeldInput, CloseThroughALongWait,
                         ::testing::Combine(::testing::Values(FormClose::Escape, FormClose::SubWindowButton),
                                            ::testing::Values(0, 150)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == FormClose::Escape ? "Escape"
                                                                                             : "SubWindowButton") +
                                    delayName(std::get<1>(info.param));
                         });

// ---- typing and a Tab held behind the form's timer request, then Escape and "Não" ----

class EscapeBehindHeldTyping : public OnTheDesktop<int> {};

// The name field has the focus; the server stops on the form's timer request (its waited tick).
// "ABC" and Tab are held; once the server has been silent for the hang rule's time, Escape brings
// the question, answered "Não" with a click; then the server comes back. The typing and the Tab are
// replayed (the name's value, the focus report), then the form's close reaches the server once,
// and the server ends the form and the session.
TEST_P(EscapeBehindHeldTyping, ReachesTheServerAfterTheTypingAndTheTab) {
    demo::Options options;
    options.answerDelayMs = GetParam();
    Demo d(options);
    d.stopAt([](const ts::Message& m) { return m.code == wire::ZR_ACTION && m.objectId == demo::kTimer; });
    ASSERT_TRUE(d.start(desktop)) << d.server.wait(std::chrono::seconds(1)).text();
    QWidget* name = d.widgetOf(demo::kNameField);
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(d.focusOn(name)) << windowsNow();
    d.armed = true;
    ASSERT_TRUE(pumpUntil([&] { return d.stopped.load(); }, kClientLimit)) << "the timer's request never came";
    const size_t from = d.heard.size();
    desktop.type("ABC");
    desktop.key("Tab");
    ASSERT_TRUE(pumpUntil(
        [&] { return silentserver::silentForMs(d.client.session) >= silentserver::kSilentServerMs; }, kClientLimit));
    std::string why;
    const bool asked = silentquestion::closeAndAnswer(
        desktop, d.client, d.folder,
        [&] {
            if (d.form) d.form->activateWindow();
            desktop.key("Escape");
        },
        silentquestion::Answer::ClickNo, why, windowsNow);
    d.resumed = true;
    ASSERT_TRUE(asked) << why;
    EXPECT_TRUE(pumpUntil([&] { return d.client.ended(); }, kClientLimit))
        << "the close was lost; heard:" << d.heard.text(from) << "; " << windowsNow();
    const std::vector<std::string> values = d.heard.values(demo::kNameField, from);
    EXPECT_EQ(values, std::vector<std::string>{"ABC"}) << "heard:" << d.heard.text(from);
    EXPECT_EQ(d.heard.count(wire::ZR_SYSCLOSE, demo::kFormId, from), 1) << "heard:" << d.heard.text(from);
    d.log();
}

INSTANTIATE_TEST_SUITE_P(HeldInput, EscapeBehindHeldTyping, ::testing::Values(0, 150),
                         [](const auto& info) { return delayName(info.param); });

// ---- the form's sub-window closed while a server dialog is up in the workspace ----

enum class DialogDoor { SubWindowButton, TabButton };
class CloseUnderADialog : public OnTheDesktop<std::tuple<DialogDoor, int>> {};
class FrameUnderADialog : public OnTheDesktop<int> {};

// "Rolagem" (Alt+M, R) opens a dialog inside the workspace; the menu choice that opened it is
// answered once it has ended, so the form waits meanwhile, and the dialog blocks the form's window
// (it is modal within its workspace, not for the whole application).
// - The close button of the form's own sub-window, clicked: a close made while the form waits,
//   kept against the form. The dialog ends (Escape); once the choice has its answer the form's
//   close reaches the server, once, after the dialog's. (The dialog's own close is not held
//   behind the form's: the dialog waits for nothing.)
// - The workspace tab's close button, which the dialog does not block: ZR_WORKSPACECLOSE reaches
//   the server at once, once, before the dialog's close; the server ends the form under the
//   dialog. The dialog then ends (Escape).
// Either way the server ends the session.
TEST_P(CloseUnderADialog, ReachesTheServerOnce) {
    const DialogDoor door = std::get<0>(GetParam());
    demo::Options options;
    options.answerDelayMs = std::get<1>(GetParam());
    Demo d(options, false);
    ASSERT_TRUE(d.start(desktop)) << d.server.wait(std::chrono::seconds(1)).text();
    QPointer<TModalDialog> scroll;
    size_t from = 0;
    bool reached = false;
    std::chrono::steady_clock::time_point clicked;
    Robot robot;
    robot
        .then([&] {
            auto* h = hookOf<TModalDialogHook>(d.client, demo::kScrollForm);
            scroll = h ? h->dialog() : nullptr;
            return scroll && scroll->isVisible() && h->blockCount() == 0;
        })
        .then([&] {
            from = d.heard.size();
            if (door == DialogDoor::SubWindowButton) {
                clickCloseButton(desktop, d.form->subWindow());
            } else {
                auto* tabs = qobject_cast<QTabWidget*>(d.folder);
                QWidget* button = nullptr;
                for (QTabBar::ButtonPosition side : {QTabBar::RightSide, QTabBar::LeftSide})
                    if (QWidget* b = tabs ? tabs->tabBar()->tabButton(tabs->currentIndex(), side) : nullptr) button = b;
                if (button) desktop.click(button);
            }
            clicked = std::chrono::steady_clock::now();
            return true;
        })
        .then([&] {
            // the close kept against the form, or gone to the server (bounded: should it be lost,
            // the test goes on)
            TEventBuffer* buffer = d.client.session ? d.client.session->inputBuffer() : nullptr;
            reached = door == DialogDoor::SubWindowButton
                          ? buffer && d.hook && buffer->holdsCloseOf(d.hook.data())
                          : d.heard.count(wire::ZR_WORKSPACECLOSE, demo::kWorkspace, from) > 0;
            if (!reached && std::chrono::steady_clock::now() - clicked < kClientLimit) return false;
            // the dialog ends (Escape asks the server to close it)
            if (scroll && desktop.activate(scroll)) desktop.key("Escape");
            return true;
        });
    desktop.key("alt+m");
    desktop.key("r");
    ASSERT_TRUE(pumpUntil([&] { return robot.finished(); }, kClientLimit + kClientLimit))
        << "\"Rolagem\" did not open: " << windowsNow();
    EXPECT_TRUE(reached) << "the close was lost; heard:" << d.heard.text(from) << "; " << windowsNow();
    EXPECT_TRUE(pumpUntil([&] { return d.client.ended(); }, kClientLimit))
        << "the session did not end; heard:" << d.heard.text(from) << "; " << windowsNow();
    const uint16_t code = door == DialogDoor::SubWindowButton ? wire::ZR_SYSCLOSE : wire::ZR_WORKSPACECLOSE;
    const uint16_t id = door == DialogDoor::SubWindowButton ? demo::kFormId : demo::kWorkspace;
    EXPECT_EQ(d.heard.count(code, id, from), 1) << "heard:" << d.heard.text(from);
    // the order of the form's (or workspace's) close and the dialog's
    const std::string heard = d.heard.text(from);
    char dialogClose[24], close[24];
    std::snprintf(dialogClose, sizeof dialogClose, " %04X@%u", unsigned(wire::ZR_SYSCLOSE), unsigned(demo::kScrollForm));
    std::snprintf(close, sizeof close, " %04X@%u", unsigned(code), unsigned(id));
    ASSERT_NE(heard.find(dialogClose), std::string::npos) << "heard:" << heard;
    if (door == DialogDoor::SubWindowButton) EXPECT_LT(heard.find(dialogClose), heard.find(close)) << "heard:" << heard;
    else EXPECT_LT(heard.find(close), heard.find(dialogClose)) << "heard:" << heard;
    for (const auto& b : d.client.boxes.boxes) ADD_FAILURE() << "a box came: " << b.text.toStdString();
    d.log();
}

// "Rolagem" up in the workspace blocks the form's window: its sub-window's frame takes only its
// close. Its title bar dragged and double-clicked, and its minimize and maximize buttons clicked
// where it has them, leave the sub-window where and as it was and send nothing (the whole frame let
// through, the form moved under the dialog, and a minimize reported its window state while the
// form waited for the dialog). The dialog then ends (Escape).
TEST_P(FrameUnderADialog, TakesOnlyItsClose) {
    demo::Options options;
    options.answerDelayMs = GetParam();
    Demo d(options, false);
    ASSERT_TRUE(d.start(desktop)) << d.server.wait(std::chrono::seconds(1)).text();
    desktop.key("alt+m");
    desktop.key("r");
    QPointer<TModalDialog> scroll;
    ASSERT_TRUE(pumpUntil(
        [&] {
            auto* h = hookOf<TModalDialogHook>(d.client, demo::kScrollForm);
            scroll = h ? h->dialog() : nullptr;
            return scroll && scroll->isVisible() && h->blockCount() == 0;
        },
        kClientLimit))
        << "\"Rolagem\" did not open: " << windowsNow();
    QMdiSubWindow* sub = d.form->subWindow();
    ASSERT_NE(sub, nullptr);
    // (the workspace scrolls to the dialog once it shows, and moves the form's frame with it)
    pumpFor(std::chrono::milliseconds(500));
    const size_t from = d.heard.size();
    // The frame's moves and sizes while the gestures are taken up (until the dialog is activated
    // again: the workspace then scrolls to it, and moves every sub-window).
    struct FrameWatch : QObject {
        bool over = false;
        int changes = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (!over && (e->type() == QEvent::Move || e->type() == QEvent::Resize)) ++changes;
            return false;
        }
    } watch;
    sub->installEventFilter(&watch);
    // (minimized, maximized or neither; active or not is the dialog's doing)
    const auto shape = [sub] { return sub->windowState() & ~Qt::WindowActive; };
    const Qt::WindowStates state = shape();
    // its title bar dragged, then double-clicked (the buttons it has, beside its close)
    const QPoint title(sub->width() / 3, titleBarPointOf(sub).y());
    desktop.drag(sub, title, title + QPoint(60, 40));
    desktop.doubleClick(sub, title);
    for (QStyle::SubControl button : {QStyle::SC_TitleBarMinButton, QStyle::SC_TitleBarMaxButton})
        if (const QPoint at = titleBarPointOf(sub, button); !at.isNull()) desktop.click(sub, at);
    // (a loaded machine may take the gestures up later than this: then they go unwatched)
    pumpFor(std::chrono::milliseconds(500));
    watch.over = true;
    ASSERT_TRUE(desktop.activate(scroll));
    desktop.key("Escape");
    ASSERT_TRUE(pumpUntil([&] { return !scroll || !scroll->isVisible(); }, kClientLimit)) << windowsNow();
    ASSERT_TRUE(d.idle()) << windowsNow();
    EXPECT_EQ(shape(), state) << windowsNow();
    EXPECT_EQ(watch.changes, 0) << "the frame moved or changed its size under the dialog; " << windowsNow();
    sub->removeEventFilter(&watch);
    EXPECT_EQ(d.heard.count(wire::ZR_TWINSTATE, demo::kFormId, from), 0) << "heard:" << d.heard.text(from);
    EXPECT_EQ(d.heard.count(wire::ZR_SYSCLOSE, demo::kFormId, from), 0) << "heard:" << d.heard.text(from);
}

INSTANTIATE_TEST_SUITE_P(HeldInput, FrameUnderADialog, ::testing::Values(0, 150),
                         [](const auto& info) { return delayName(info.param); });

INSTANTIATE_TEST_SUITE_P(HeldInput, CloseUnderADialog,
                         ::testing::Combine(::testing::Values(DialogDoor::SubWindowButton, DialogDoor::TabButton),
                                            ::testing::Values(0, 150)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == DialogDoor::SubWindowButton
                                                    ? "SubWindowButton"
                                                    : "TabButton") +
                                    delayName(std::get<1>(info.param));
                         });

}  // namespace
