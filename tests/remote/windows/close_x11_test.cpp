// Closing windows and moving the focus as a desktop user does, on a real X server with a window
// manager: a private Xvfb of 1280 x 1024 with jwm, the client on the xcb platform, the
// demonstration's layout (a top-level folder of workspaces whose forms are sub-windows) against the
// test server. Keys and clicks are real X input (xdotool); Alt+F4 is the window manager's own close
// request. Every close asks the server and the window stays until the server ends it; a dialog the
// server ends leaves nothing behind. What the screen shows is read back from the X server.
#include "boxanswer.h"
#include "robot.h"
#include "sessiontest.h"
#include "silentquestion.h"
#include "pedidos.h"
#include "subwindowclose.h"

#include "remote/input/eventbuffer.h"
#include "remote/controls/registration.h"
#include "remote/entry/registration.h"
#include "remote/windows/buttonhook.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/folder.h"
#include "remote/windows/menuhooks.h"
#include "remote/windows/rmtmenu.h"
#include "remote/windows/tbutton.h"
#include "remote/windows/messagebox.h"
#include "remote/windows/tdialog.h"
#include "remote/windows/windowhook.h"
#include "remote/windows/silentserver.h"
#include "remote/windows/workspace.h"
#include "tests/server/demo.h"
#include "tests/support/desktop.h"
#include "tests/support/serverheard.h"
#include "tests/support/unavailable.h"
#include "tests/support/windowsnow.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QWindow>
#include <QMdiSubWindow>
#include <QMdiArea>
#include <QPointer>
#include <QScrollBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <map>
#include <utility>
#include <thread>
#include <string>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// Every test on a desktop of its own (the test ends when it cannot be made).
class OnTheDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    }
    Desktop desktop;
};
// The same closes against a server that answers at once and one at a distance, whose answers to
// what the client waits for come 150 ms late (the parameter).
class CloseOnTheDesktop : public OnTheDesktop, public ::testing::WithParamInterface<int> {
protected:
    ts::demo::Options atADistance(ts::demo::Options options = {}) const {
        options.answerDelayMs = GetParam();
        return options;
    }
};

TModalDialog* dialogOf(SessionClient& c, uint16_t id) {
    auto* hook = hookOf<TModalDialogHook>(c, id);
    return hook ? hook->dialog() : nullptr;
}

// Until the demonstration's form is up, its sub-window shown, and its window waits for nothing;
// false when the session ended first or the form never came.
bool demoFormWaitsForNothing(SessionClient& client, TModalDialog*& form, QPointer<TWindowHook>& hook) {
    const bool up = pumpUntil(
        [&] {
            if (client.ended()) return true;
            form = dialogOf(client, ts::demo::kFormId);
            hook = hookOf<TWindowHook>(client, ts::demo::kFormId);
            return form && form->isVisible() && form->subWindow() && form->subWindow()->isVisible() && hook &&
                   hook->blockCount() == 0;
        },
        std::chrono::seconds(60));
    return up && !client.ended();
}

// The demonstration on the desktop, its form shown and waiting for the user; the server ends the
// form and the session at the first close request.
struct DemoOnDesktop {
    ts::Server server;
    SessionClient client;
    TModalDialog* form = nullptr;
    TWorkspaceFolder* folder = nullptr;
    QPointer<TWindowHook> hook;
    bool formShownUntilItWent = false;

    static ts::Script script(const ts::demo::Options& options) {
        ts::Script s;
        // The demonstration waits for the user: a loaded machine may leave the client quiet for
        // seconds between the window manager's events (and start it slowly).
        s.timeout(std::chrono::seconds(60)).expectHello({}, true).reply(ts::BrokerReply::accept());
        ts::demo::addDemo(s, options);
        return s;
    }
    // A client on a loaded X display may take a while to connect.
    explicit DemoOnDesktop(const ts::demo::Options& options = {})
        : server(script(options), {.acceptWithin = std::chrono::seconds(60)}), client((server.start(), server.port())) {
        registerEntryHooks();
        registerControlHooks();
    }
    bool start() {
        if (!pumpUntil(
                [&] {
                    if (client.ended()) return true;
                    form = dialogOf(client, ts::demo::kFormId);
                    return form && form->isVisible() && form->subWindow() && form->subWindow()->isVisible();
                },
                60s) ||
            client.ended())
            return false;
        hook = hookOf<TWindowHook>(client, ts::demo::kFormId);
        auto* ws = hookOf<TWorkspaceHook>(client, ts::demo::kWorkspace);
        folder = ws ? qobject_cast<TWorkspaceFolder*>(ws->workspace()->parentFolder()) : nullptr;
        if (!hook || !folder) return false;
        // Whether the form was still on the screen when the server took it away.
        QObject::connect(hook, &QObject::destroyed, folder,
                         [this, f = QPointer<QWidget>(form)] { formShownUntilItWent = f && f->isVisible(); });
        return idle();
    }
    bool idle() { return pumpUntil([&] { return hook && hook->blockCount() == 0; }, 20s); }
    // Closes (tried again when the window manager let the input pass) until the session has ended.
    bool closeUntilEnded(const std::function<void()>& close) {
        for (int attempt = 0; attempt < 3 && !client.ended(); ++attempt) {
            close();
            pumpUntil([&] { return client.ended(); }, 15s);
        }
        return client.ended();
    }
    // Closes the form as a user does with the mouse: a real click on its sub-window's close button.
    bool closeByItsButton(const Desktop& desktop) {
        return closeUntilEnded([&] {
            ASSERT_TRUE(desktop.activate(folder));
            pumpFor(500ms);
            clickCloseButton(desktop, form->subWindow());
        });
    }
    std::string log() {
        const ts::Result r = server.wait(10s);
        std::string out = r.ok ? std::string() : r.text();
        for (const std::string& line : r.log)
            if (line.rfind("demo: ", 0) == 0) out += line + "\n";
        return out;
    }
};

// The form's own close request (its sub-window's close button, a real click; or Escape) asks the
// server, which ends the form and the session; the form stays until then. One session per
// process: the widgets a session hands to the application go with its event loop.
void formCloseAsksTheServer(const Desktop& desktop, bool escape, const ts::demo::Options& options) {
    std::string log;
    {
        DemoOnDesktop demo(options);
        ASSERT_TRUE(demo.start()) << demo.server.wait(1s).text();
        // the product's icon, not the toolkit's, on the top window and the form's sub-window
        EXPECT_FALSE(demo.folder->windowIcon().isNull());
        EXPECT_EQ(demo.form->subWindow()->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
        const auto escapeInTheForm = [&] {
            ASSERT_TRUE(desktop.activate(demo.folder));
            demo.form->activateWindow();
            pumpFor(200ms);
            desktop.key("Escape");
        };
        EXPECT_TRUE(escape ? demo.closeUntilEnded(escapeInTheForm) : demo.closeByItsButton(desktop));
        EXPECT_TRUE(demo.formShownUntilItWent);
        log = demo.log();
    }
    EXPECT_NE(log.find("demo: close request"), std::string::npos) << log;
    EXPECT_NE(log.find("demo: session ended"), std::string::npos) << log;
}

TEST_P(CloseOnTheDesktop, TheFormsCloseButtonAsksTheServer) { formCloseAsksTheServer(desktop, false, atADistance()); }

TEST_P(CloseOnTheDesktop, EscapeInTheFormAsksTheServer) { formCloseAsksTheServer(desktop, true, atADistance()); }

// The space bar on a focused server button, a real key: the click reaches the server (the demo
// writes the click count into the form's title) and the released button paints again.
TEST_P(CloseOnTheDesktop, TheSpaceBarClicksAServerButtonWhichIsPaintedAgain) {
    std::string log;
    {
        DemoOnDesktop demo(atADistance());
        ASSERT_TRUE(demo.start()) << demo.server.wait(1s).text();
        auto* buttonHook = hookOf<TButtonHook>(demo.client, ts::demo::kTopButton);
        ASSERT_NE(buttonHook, nullptr);
        TButton* button = buttonHook->button();
        ASSERT_TRUE(desktop.activate(demo.folder));
        demo.form->activateWindow();
        button->setFocus();
        ASSERT_TRUE(pumpUntil([&] { return button->hasFocus(); }, 10s)) << windowsNow();
        desktop.key("space");
        EXPECT_TRUE(pumpUntil([&] { return demo.form->windowTitle().endsWith(QStringLiteral("(1)")); }, 15s))
            << demo.form->windowTitle().toStdString();
        EXPECT_FALSE(button->isDown());
        EXPECT_TRUE(button->updatesEnabled());
        EXPECT_TRUE(demo.closeByItsButton(desktop));
        log = demo.log();
    }
    EXPECT_NE(log.find("demo: click on " + std::to_string(ts::demo::kTopButton)), std::string::npos) << log;
}

// The modal "Rolagem" dialog inside the workspace: Escape, then (opened again) a real click on its
// close button end it through the server; then Alt+F4 on the top window (the window manager's
// close request) asks the workspace's close, which ends the form and the session.
TEST_P(CloseOnTheDesktop, TheModalDialogAndTheTopWindowAskTheServer) {
    std::string log;
    {
        DemoOnDesktop demo(atADistance());
        ASSERT_TRUE(demo.start()) << demo.server.wait(1s).text();
        for (const char* how : {"Escape", "close button"}) {
            SCOPED_TRACE(how);
            ASSERT_TRUE(demo.idle());
            demo.hook->executeAction(ts::demo::kMenuScroll);
            TModalDialog* scroll = nullptr;
            ASSERT_TRUE(pumpUntil(
                [&] {
                    scroll = dialogOf(demo.client, ts::demo::kScrollForm);
                    auto* h = hookOf<TWindowHook>(demo.client, ts::demo::kScrollForm);
                    return scroll && scroll->isVisible() && scroll->subWindow() && scroll->subWindow()->isVisible() &&
                           h && h->blockCount() == 0;
                },
                20s));
            for (int attempt = 0; attempt < 3 && dialogOf(demo.client, ts::demo::kScrollForm); ++attempt) {
                ASSERT_TRUE(desktop.activate(demo.folder))
                    << windowsNow() << "; active for the window manager: " << desktop.activeWindow();
                if (std::string(how) == "Escape") {
                    scroll->activateWindow();
                    pumpFor(200ms);
                    desktop.key("Escape");
                } else {
                    clickCloseButton(desktop, scroll->subWindow());
                }
                pumpUntil([&] { return dialogOf(demo.client, ts::demo::kScrollForm) == nullptr; }, 10s);
            }
            EXPECT_EQ(dialogOf(demo.client, ts::demo::kScrollForm), nullptr);
            EXPECT_TRUE(demo.form->isVisible());
        }
        ASSERT_TRUE(demo.idle());
        EXPECT_TRUE(demo.closeUntilEnded([&] {
            ASSERT_TRUE(desktop.activate(demo.folder));
            desktop.key("alt+F4");
        })) << windowsNow() << "; folder " << demo.folder->winId() << "; active for the window manager: " << desktop.activeWindow();
        EXPECT_TRUE(demo.formShownUntilItWent);
        log = demo.log();
    }
    size_t closed = 0;
    for (size_t at = log.find("demo: scroll dialog closed"); at != std::string::npos; at = log.find("demo: scroll dialog closed", at + 1))
        ++closed;
    EXPECT_EQ(closed, 2u) << log;
    EXPECT_NE(log.find("demo: close request"), std::string::npos) << log;
    EXPECT_NE(log.find("demo: session ended"), std::string::npos) << log;
}

// The sub-windows the workspace shows.
std::vector<QMdiSubWindow*> shownSubWindows(QMdiArea* area) {
    std::vector<QMdiSubWindow*> out;
    for (QMdiSubWindow* sub : area->subWindowList())
        if (sub->isVisible()) out.push_back(sub);
    return out;
}

// A dialog inside the workspace that ends takes its sub-window along, and the form it was opened
// from is the active window again with the keyboard focus where it was. "Rolagem" opened from the
// form's menu (Alt+M, R) and ended with Escape, twenty times: the empty frame of the dialog was
// left behind at random, often on top and active, where it took the keys. Then "Visualizar..."
// after the "Sobre" wait dialog, clicked. Checked in the workspace's sub-windows, in the focus and
// on the screen: where the dialog was, the form shows again as it did before.
TEST_P(CloseOnTheDesktop, AnEndedDialogLeavesNoFrameAndGivesTheFocusBack) {
    std::string log;
    {
        DemoOnDesktop demo(atADistance());
        ASSERT_TRUE(demo.start()) << demo.server.wait(1s).text();
        QMdiSubWindow* formFrame = demo.form->subWindow();
        QMdiArea* area = formFrame->mdiArea();
        ASSERT_NE(area, nullptr);
        // Opens a dialog by `open` (tried again when the window manager let the input pass), ends
        // it with Escape and checks what is left; the focus goes back to `opener` (a button clicked
        // to open it), else where it was before.
        const auto openAndEscape = [&](int round, uint16_t dialogId, const std::function<void()>& open,
                                       QWidget* opener) {
            SCOPED_TRACE("round " + std::to_string(round));
            ASSERT_TRUE(demo.idle());
            ASSERT_TRUE(desktop.activate(demo.folder)) << windowsNow();
            ASSERT_TRUE(pumpUntil([&] { return area->activeSubWindow() == formFrame; }, kClientLimit)) << windowsNow();
            const QPointer<QWidget> focusBefore = opener ? opener : QApplication::focusWidget();
            const QImage before = screenNow();
            TModalDialog* dialog = nullptr;
            for (int attempt = 0; attempt < 3 && !dialog; ++attempt) {
                open();
                pumpUntil(
                    [&] {
                        dialog = dialogOf(demo.client, dialogId);
                        auto* h = hookOf<TWindowHook>(demo.client, dialogId);
                        return dialog && dialog->isVisible() && dialog->subWindow() &&
                               dialog->subWindow()->isVisible() && h && h->blockCount() == 0;
                    },
                    kClientLimit);
                if (!dialog || !dialog->isVisible()) dialog = nullptr;
                // a menu the window manager's lost key left open
                if (QWidget* popup = QApplication::activePopupWidget(); !dialog && popup) popup->close();
            }
            ASSERT_NE(dialog, nullptr) << windowsNow();
            const QPointer<QMdiSubWindow> frame = dialog->subWindow();
            const QRect where(frame->mapToGlobal(QPoint(0, 0)), frame->size());
            for (int attempt = 0; attempt < 3 && dialogOf(demo.client, dialogId); ++attempt) {
                desktop.key("Escape");
                pumpUntil([&] { return dialogOf(demo.client, dialogId) == nullptr; }, kClientLimit);
            }
            ASSERT_EQ(dialogOf(demo.client, dialogId), nullptr) << windowsNow();
            // the frame goes with its dialog
            EXPECT_TRUE(pumpUntil([&] { return !frame || frame->isHidden(); }, kClientLimit))
                << "the dialog's empty frame stayed; " << windowsNow();
            EXPECT_EQ(shownSubWindows(area), std::vector<QMdiSubWindow*>{formFrame});
            // the form is the active window again, with the focus where it was
            EXPECT_TRUE(pumpUntil([&] { return area->activeSubWindow() == formFrame; }, kClientLimit)) << windowsNow();
            EXPECT_TRUE(formFrame->isAncestorOf(QApplication::focusWidget())) << windowsNow();
            if (focusBefore && formFrame->isAncestorOf(focusBefore))
                EXPECT_EQ(QApplication::focusWidget(), focusBefore.data())
                    << "before: " << focusBefore->metaObject()->className() << "; " << windowsNow();
            // on the screen the dialog's place shows what it showed before (a focus mark may differ;
            // a busy machine repaints late)
            double share = 0;
            EXPECT_TRUE(pumpUntil([&] { return (share = alike(before, screenNow(), where)) > 0.97; }, kClientLimit))
                << "alike " << share << " in " << where.x() << "," << where.y() << " " << where.width() << "x"
                << where.height();
        };
        // (at a distance fewer rounds: each one waits for the server's answers)
        const int rounds = GetParam() > 0 ? 8 : 20;
        for (int round = 0; round < rounds && !HasFatalFailure() && !HasNonfatalFailure(); ++round)
            openAndEscape(round, ts::demo::kScrollForm, [&] {
                desktop.key("alt+m");
                pumpUntil([] { return QApplication::activePopupWidget() != nullptr; }, kClientLimit);
                desktop.key("r");
            }, nullptr);
        QWidget* about = hookOf<TObjectHook>(demo.client, ts::demo::kRightButton)->widget();
        QWidget* previews = hookOf<TObjectHook>(demo.client, ts::demo::kPreviewButton)->widget();
        ASSERT_TRUE(about && previews);
        for (int round = 0; round < 3 && !HasFatalFailure() && !HasNonfatalFailure(); ++round) {
            // "Sobre" answers slowly, with a wait dialog over the form meanwhile
            const QString title = demo.form->windowTitle();
            ASSERT_TRUE(demo.idle());
            ASSERT_TRUE(desktop.activate(demo.folder));
            desktop.click(about);
            ASSERT_TRUE(pumpUntil(
                [&] { return demo.form->windowTitle() != title && demo.hook->blockCount() == 0; }, kClientLimit))
                << windowsNow();
            openAndEscape(
                round, ts::demo::kPreviewForm, [&] { desktop.click(previews); }, previews);
        }
        ASSERT_TRUE(demo.idle());
        EXPECT_TRUE(demo.closeByItsButton(desktop));
        log = demo.log();
    }
    EXPECT_NE(log.find("demo: scroll dialog closed"), std::string::npos) << log;
    EXPECT_NE(log.find("demo: print previews closed"), std::string::npos) << log;
    EXPECT_NE(log.find("demo: session ended"), std::string::npos) << log;
}

// Tab onto the form's tree menu, real keys: the menu shows that it has the focus at once, before
// any entry is current (a frame around the menu; around the current entry once there is one). The
// menu is the first control of the demonstration's form: Tab takes the focus from it to the next
// control, and Shift+Tab brings it back, when the pixels of the menu on the screen change.
TEST_P(CloseOnTheDesktop, TabOntoTheTreeMenuShowsTheFocus) {
    {
        DemoOnDesktop demo(atADistance());
        ASSERT_TRUE(demo.start()) << demo.server.wait(1s).text();
        auto* menuHook = hookOf<TMenuHook>(demo.client, ts::demo::kTreeMenu);
        TRmtMenu* menu = menuHook ? menuHook->menu() : nullptr;
        ASSERT_TRUE(menu && menu->isVisible());
        ASSERT_TRUE(desktop.activate(demo.folder));
        ASSERT_TRUE(demo.idle());
        if (!menu->hasFocus()) menu->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(pumpUntil([&] { return menu->hasFocus(); }, 10s)) << windowsNow();
        const QRect where(menu->mapToGlobal(QPoint(0, 0)), menu->size());
        // Tab to the next control
        for (int attempt = 0; attempt < 3 && menu->hasFocus(); ++attempt) {
            desktop.key("Tab");
            pumpUntil([&] { return !menu->hasFocus(); }, 10s);
        }
        ASSERT_FALSE(menu->hasFocus()) << windowsNow();
        ASSERT_TRUE(demo.form->isAncestorOf(QApplication::focusWidget())) << windowsNow();
        pumpFor(300ms);
        const QImage unfocused = screenNow();
        // and back
        for (int attempt = 0; attempt < 3 && !menu->hasFocus(); ++attempt) {
            desktop.key("shift+Tab");
            pumpUntil([&] { return menu->hasFocus(); }, 10s);
        }
        ASSERT_TRUE(menu->hasFocus()) << windowsNow();
        EXPECT_EQ(menu->currentRow(), -1);
        // a focus frame of dots around the menu: a few hundred of its pixels change
        qint64 changed = 0;
        EXPECT_TRUE(pumpUntil(
            [&] {
                changed = qint64((1.0 - alike(unfocused, screenNow(), where)) * where.width() * where.height() + 0.5);
                return changed >= 200;
            },
            5s))
            << changed << " pixels of the menu changed with the focus";
        EXPECT_TRUE(demo.closeByItsButton(desktop));
    }
}

// The columns of a window manager's title bar (over the window `w`, read from the screen `shot`)
// where its title's text is drawn, relative to the window's left: from the first to the last
// column with pixels that differ from their row's background (the colour most of the row has) in
// the bar's middle rows, right of the window's icon; a column that differs over nearly all of them
// is a line of the frame, not text. {-1, -1} for none. `width` limits the columns looked at.
std::pair<int, int> titleTextColumns(const QImage& shot, QWidget* w, int width) {
    const QRect frame = w->frameGeometry(), client = w->geometry();
    // the bar's middle rows: its edges hold the frame's lines
    const int bar = client.top() - frame.top();
    const int barTop = frame.top() + bar / 5, barBottom = client.top() - 1 - bar / 5;
    const int from = client.left() + bar;  // past the icon, a square of the bar's height
    const int to = std::min(client.right() - 2, client.left() + width);
    if (barBottom < barTop || to < from) return {-1, -1};
    std::vector<int> differing(size_t(to - from + 1), 0);
    for (int y = barTop; y <= barBottom; ++y) {
        std::map<QRgb, int> colours;
        for (int x = from; x <= to; ++x) ++colours[shot.pixel(x, y)];
        QRgb background = 0;
        int most = 0;
        for (auto [colour, n] : colours)
            if (n > most) most = n, background = colour;
        for (int x = from; x <= to; ++x) {
            const QRgb c = shot.pixel(x, y);
            const int diff = std::abs(qRed(c) - qRed(background)) + std::abs(qGreen(c) - qGreen(background)) +
                             std::abs(qBlue(c) - qBlue(background));
            if (diff >= 90) ++differing[size_t(x - from)];
        }
    }
    const int rows = barBottom - barTop + 1;
    int first = -1, last = -1;
    for (int x = from; x <= to; ++x) {
        const int n = differing[size_t(x - from)];
        if (n == 0 || n * 10 >= rows * 8) continue;
        if (first < 0) first = x - client.left();
        last = x - client.left();
    }
    return {first, last};
}

// The demonstration's question before the form closes ("Deseja fechar o formulário?", a message
// box of its own over the top window) has the form's title, which the window manager draws in the
// box's title bar in its own font: the box is wide enough for the whole title, which shows as the
// same title shows on the top window's bar (read from the screen), not cut in its middle.
TEST_P(CloseOnTheDesktop, TheCloseQuestionShowsItsWholeTitle) {
    std::string log;
    {
        ts::demo::Options options;
        options.askBeforeClosing = true;
        DemoOnDesktop demo(atADistance(options));
        ASSERT_TRUE(demo.start()) << demo.server.wait(1s).text();
        QWidget* fechar = hookOf<TButtonHook>(demo.client, ts::demo::kCloseButton)->button();
        // The box runs its own loop: what is looked at and done while it is up comes from the robot.
        std::pair<int, int> boxTitle{-1, -1}, topTitle{-1, -1};
        int boxWidth = 0;
        QString boxText, boxCaption, topCaption;
        bool answered = false;
        std::string failure;
        QElapsedTimer shown;
        Robot robot;
        robot.then([&] {
            auto* box = qobject_cast<TMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed()) return false;
            if (!shown.isValid()) shown.start();
            // the window manager's frame drawn: its title shows on the box's bar (read on, bounded,
            // when it never does)
            const QImage shot = screenNow();
            if (titleTextColumns(shot, box, box->width()).first < 0 && shown.elapsed() < 10000) return false;
            boxTitle = titleTextColumns(shot, box, box->width());
            topTitle = titleTextColumns(shot, demo.folder, 600);
            boxWidth = box->width();
            boxText = box->textLabel()->text();
            boxCaption = box->windowTitle();
            topCaption = demo.folder->windowHandle() ? demo.folder->windowHandle()->title() : QString();
            // "Sim", the button with the focus, ends the form and the session
            if (!desktop.activate(box)) {
                failure = "the question could not be activated: " + windowsNow();
                return true;
            }
            desktop.key("Return");
            answered = true;
            return true;
        });
        robot.then(returnAgainUntilAnswered(desktop, failure, "Return did not answer the question"));
        // clicked again should the window manager have let the click go by
        for (int attempt = 0; attempt < 3 && !answered && failure.empty(); ++attempt) {
            ASSERT_TRUE(desktop.activate(demo.folder)) << windowsNow();
            desktop.click(fechar);
            pumpUntil([&] { return answered || !failure.empty(); }, 15s);
        }
        ASSERT_TRUE(answered) << failure << "; " << windowsNow();
        EXPECT_TRUE(pumpUntil([&] { return robot.finished(); }, 30s));
        EXPECT_TRUE(failure.empty()) << failure;
        EXPECT_TRUE(boxText.startsWith(QStringLiteral("Deseja fechar"))) << boxText.toStdString();
        EXPECT_EQ(boxCaption, topCaption);  // the same title on both bars
        ASSERT_GE(topTitle.first, 0) << "no title on the top window's bar";
        ASSERT_GE(boxTitle.first, 0) << "no title on the question's bar";
        EXPECT_GE(boxTitle.second - boxTitle.first, topTitle.second - topTitle.first - 2)
            << "the question's title takes " << boxTitle.second - boxTitle.first + 1
            << " pixels, the same title on the top window " << topTitle.second - topTitle.first + 1 << "; the box is "
            << boxWidth << " wide";
        std::printf("title on the question's bar: %d pixels (box %d wide), on the top window's bar: %d pixels\n",
                    boxTitle.second - boxTitle.first + 1, boxWidth, topTitle.second - topTitle.first + 1);
        EXPECT_TRUE(pumpUntil([&] { return demo.client.ended(); }, 30s)) << windowsNow();
        log = demo.log();
    }
    EXPECT_NE(log.find("demo: asking"), std::string::npos) << log;
    EXPECT_NE(log.find("demo: answer 6"), std::string::npos) << log;
    EXPECT_NE(log.find("demo: session ended"), std::string::npos) << log;
}

// A form that is a top-level window of its own (no workspace): the window manager's close request
// (Alt+F4, as the title bar's close button sends it) asks the server with ZR_SYSCLOSE. The window
// stays on the screen while the server takes its time, and goes only with the server's end of the
// form; then the session ends and the program's code is 0.
TEST_P(CloseOnTheDesktop, ATopLevelFormAsksTheServerAndStaysUntilItEnds) {
    namespace f = ts::f;
    constexpr uint16_t kForm = 100;
    registerEntryHooks();
    registerControlHooks();
    Responder responder;
    responder.answerDelay = std::chrono::milliseconds(GetParam());
    std::atomic<bool> endTheForm{false};
    std::atomic<int> closes{0};
    ts::Server server(
        responder.script(
            {{1, wire::ZR_CREATEFORM, {f::HandleC(kForm), f::HandleC(1)}},
             {kForm, wire::ZR_SETSTYLE, {f::Int(ts::demo::kFormStyle)}},
             {kForm, wire::ZR_SETTEXT, {f::String("Pedidos")}},
             {kForm,
              wire::ZR_SETBOUNDS,
              {f::Boolean(false), f::Coords(100), f::Coords(100), f::Coords(400), f::Coords(300)}},
             {kForm, wire::ZR_SHOW, {}},
             {kForm, wire::ZR_FORMACTIVATE, {}}},
            [&](ts::Session& s, const ts::Message& m, bool& done) {
                if (m.code == wire::ZR_SYSCLOSE && m.objectId == kForm) {
                    ++closes;
                    // The server decides when the test lets it (within a minute), then ends the form
                    // before it answers the request.
                    for (int i = 0; i < 3000 && !endTheForm; ++i)
                        std::this_thread::sleep_for(20ms);
                    s.sendPack({{kForm, wire::ZR_FORMEND, {}}});
                    return false;
                }
                if (m.code == wire::ZR_RETURN && m.objectId == kForm) {
                    s.sendPack({{kForm, wire::ZR_FREE, {}}, {1, wire::ZR_QUIT, {}}});
                    done = true;
                    return true;
                }
                return false;
            }),
        {.acceptWithin = 60s});
    server.start();
    {
        SessionClient client(server.port());
        QPointer<QWidget> window;
        QPointer<TWindowHook> hook;
        ASSERT_TRUE(pumpUntil(
            [&] {
                if (client.ended()) return true;  // its session object is gone with it
                hook = qobject_cast<TWindowHook*>(client.session->mainHook());
                window = hook ? hook->widget() : nullptr;
                return window && window->isVisible() && hook->blockCount() == 0;
            },
            60s) &&
                    !client.ended())
            << server.wait(1s).text();
        ASSERT_TRUE(window->isWindow()) << "a top-level window, not inside a workspace";
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Pedidos"));
        for (int attempt = 0; attempt < 3 && closes == 0; ++attempt) {
            ASSERT_TRUE(desktop.activate(window));
            desktop.key("alt+F4");
            pumpUntil([&] { return closes > 0; }, 10s);
        }
        ASSERT_EQ(closes, 1);
        // the server has not decided: the window stays, mapped and shown by the window manager
        pumpFor(1s);
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->windowHandle() && window->windowHandle()->isExposed());
        EXPECT_FALSE(client.ended());
        endTheForm = true;
        EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, 30s)) << server.wait(1s).text();
        // the freed form's window goes with the events the session's end left to the loop
        EXPECT_TRUE(pumpUntil([&] { return !window || !window->isVisible(); }, 10s));
        EXPECT_EQ(closes, 1);
        EXPECT_TRUE(client.boxes.boxes.empty());
        EXPECT_EQ(client.terminal->exitCode(), 0);
    }
    const ts::Result r = server.wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
    const Transcript& t = responder.transcript;
    const int close = t.find(wire::ZR_SYSCLOSE, kForm);
    EXPECT_GT(close, 0);
    EXPECT_GT(t.find(wire::ZR_RETURN, kForm, close + 1), close) << "the form's activation answered after its end";
}

INSTANTIATE_TEST_SUITE_P(AnswerDelay, CloseOnTheDesktop, ::testing::Values(0, 150),
                         [](const ::testing::TestParamInfo<int>& info) { return "Answer" + std::to_string(info.param) + "ms"; });

// Escape typed in the form while a control with keys of its own has the focus (a real click on it,
// on its page of the folder, its exchange over): the control keeps its own keys and lets Escape go
// on to the form, whose close asks the server.
struct EscapeFrom {
    const char* name;
    uint16_t control;
    int tab;  // the folder's tab of its page
};
class EscapeFromAControl : public OnTheDesktop, public ::testing::WithParamInterface<EscapeFrom> {};

TEST_P(EscapeFromAControl, ClosesTheFormThroughTheServer) {
    const EscapeFrom c = GetParam();
    std::string log;
    {
        DemoOnDesktop demo;
        ASSERT_TRUE(demo.start()) << demo.server.wait(1s).text();
        ASSERT_TRUE(desktop.activate(demo.folder));
        demo.form->activateWindow();
        auto* pagesHook = hookOf<TObjectHook>(demo.client, ts::demo::kPages);
        auto* pages = qobject_cast<TFolder*>(pagesHook ? pagesHook->widget() : nullptr);
        ASSERT_NE(pages, nullptr);
        desktop.click(pages->tabBar(), pages->tabBar()->tabRect(c.tab).center());
        auto* h = hookOf<TObjectHook>(demo.client, c.control);
        QWidget* w = h ? h->widget() : nullptr;
        ASSERT_TRUE(pumpUntil([&] { return w && w->isVisible() && demo.hook->blockCount() == 0; }, 20s))
            << windowsNow();
        desktop.click(w, QPoint(w->width() * 3 / 4, w->height() * 3 / 4));
        TEventBuffer* buffer = demo.client.session->inputBuffer();
        ASSERT_TRUE(pumpUntil(
            [&] {
                QWidget* focus = QApplication::focusWidget();
                return focus && (focus == w || w->isAncestorOf(focus)) && demo.hook->blockCount() == 0 &&
                       buffer->isEmpty();
            },
            20s))
            << windowsNow();
        pumpFor(200ms);
        EXPECT_TRUE(demo.closeUntilEnded([&] { desktop.key("Escape"); }));
        log = demo.log();
    }
    EXPECT_NE(log.find("demo: close request"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Focused, EscapeFromAControl,
                         ::testing::Values(EscapeFrom{"SchedulingGrid", ts::demo::kSchedGrid, 2},
                                           EscapeFrom{"WorkTime", ts::demo::kWorkTime, 1},
                                           EscapeFrom{"Calendar", ts::demo::kCalendar, 1}),
                         [](const ::testing::TestParamInfo<EscapeFrom>& info) { return std::string(info.param.name); });

}  // namespace

// ---- a server that stops answering: the user's way out ----

namespace silent {

namespace f = ts::f;

using silentquestion::Answer;

// Alt+F4 on the top window until the question is up, then the answer with real input.
bool closeAndAnswer(const Desktop& desktop, SessionClient& c, QWidget* top, Answer answer, std::string& why) {
    return silentquestion::closeAndAnswer(desktop, c, top, [&] { desktop.key("alt+F4"); }, answer, why, windowsNow);
}

// The question once the server has gone silent: Escape and "Não" leave the session waiting (asked
// again at the next close), the final answer ends it as the user's end, by the program's own quit
// with its failure code; never a crash. Without `waitFirst` the first question is answered at once.
void answerTheQuestion(const Desktop& desktop, SessionClient& c, QWidget* top, bool waitFirst, Answer last) {
    // The real box, not the tests' recorder.
    setBoxShower({});
    std::string why;
    for (Answer keepWaiting : {Answer::Escape, Answer::ClickNo}) {
        if (!waitFirst) break;
        ASSERT_TRUE(closeAndAnswer(desktop, c, top, keepWaiting, why)) << why;
        pumpFor(300ms);
        EXPECT_FALSE(c.ended()) << "the session waits on";
        EXPECT_TRUE(top->isVisible());
    }
    ASSERT_TRUE(closeAndAnswer(desktop, c, top, last, why)) << why;
    ASSERT_TRUE(pumpUntil([&] { return c.ended(); }, 15s)) << windowsNow();
    EXPECT_EQ(c.terminal->exitCode(), -1) << "ended by the user";
}

// The demonstration (a folder of workspaces whose form is a sub-window) against a server that
// stops answering: on the click of "Título" (a click the form waits for) or on the workspace's
// close request (nothing waits).
void demonstration(const Desktop& desktop, Answer last, bool waitedClick) {
    ts::demo::Options options;
    options.silentAfter = [waitedClick](const ts::Message& m) {
        return waitedClick ? m.code == wire::ZR_CLICK && m.objectId == ts::demo::kTopButton
                           : m.code == wire::ZR_WORKSPACECLOSE;
    };
    ts::Script s;
    s.timeout(60s).expectHello({}, true).reply(ts::BrokerReply::accept());
    ts::demo::addDemo(s, options);
    ts::Server server(std::move(s), {.acceptWithin = 60s});
    server.start();
    SessionClient client(server.port());
    registerEntryHooks();
    registerControlHooks();
    TModalDialog* form = nullptr;
    QPointer<TWindowHook> hook;
    ASSERT_TRUE(demoFormWaitsForNothing(client, form, hook)) << server.wait(1s).text();
    auto* ws = hookOf<TWorkspaceHook>(client, ts::demo::kWorkspace);
    ASSERT_NE(ws, nullptr);
    QWidget* folder = ws->workspace()->parentFolder();
    ASSERT_TRUE(folder && folder->isWindow());
    if (waitedClick) {
        TButton* button = hookOf<TButtonHook>(client, ts::demo::kTopButton)->button();
        ASSERT_TRUE(desktop.activate(folder));
        form->activateWindow();
        button->setFocus();
        ASSERT_TRUE(pumpUntil([&] { return button->hasFocus(); }, 10s)) << windowsNow();
        desktop.key("space");
        ASSERT_TRUE(pumpUntil([&] { return hook && hook->blockCount() > 0; }, 10s)) << "the click waits";
    }
    answerTheQuestion(desktop, client, folder, waitedClick, last);
    const ts::Result r = server.wait(10s);
    std::string log;
    for (const std::string& line : r.log) log += line + "\n";
    EXPECT_NE(log.find("demo: silent"), std::string::npos) << log;
}

constexpr uint16_t kForm = 100, kButton = 101;

// A form that is a top-level window of its own ("Pedidos"), with a server button ("Gravar").
std::vector<ts::Message> pedidos() { return pedidos::messages(); }

// A form that is a top-level window of its own, with a button, against a server that stops
// answering on the button's click or on the form's close request (ZR_SYSCLOSE).
void topLevelForm(const Desktop& desktop, Answer last, bool waitedClick) {
    registerEntryHooks();
    registerControlHooks();
    Responder responder;
    responder.quiet = 60s;
    std::atomic<bool> silent{false};
    ts::Server server(responder.script(pedidos(),
                                       [&](ts::Session&, const ts::Message& m, bool&) {
                                           if (waitedClick
                                                   ? m.code == wire::ZR_CLICK && m.objectId == kButton
                                                   : m.code == wire::ZR_SYSCLOSE && m.objectId == kForm)
                                               silent = true;
                                           return silent.load(); // answered by nobody from then on
                                       }),
                      {.acceptWithin = 60s});
    server.start();
    SessionClient client(server.port());
    QPointer<QWidget> window;
    QPointer<TWindowHook> hook;
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (client.ended()) return true;
            hook = qobject_cast<TWindowHook*>(client.session->mainHook());
            window = hook ? hook->widget() : nullptr;
            return window && window->isVisible() && hook->blockCount() == 0;
        },
        60s) &&
                !client.ended())
        << server.wait(1s).text();
    ASSERT_TRUE(window->isWindow());
    if (waitedClick) {
        auto* button = hookOf<TButtonHook>(client, kButton)->button();
        ASSERT_TRUE(desktop.activate(window));
        button->setFocus();
        ASSERT_TRUE(pumpUntil([&] { return button->hasFocus(); }, 10s)) << windowsNow();
        desktop.key("space");
        ASSERT_TRUE(pumpUntil([&] { return silent.load() && hook && hook->blockCount() > 0; }, 10s))
            << "the click waits";
    }
    answerTheQuestion(desktop, client, window, waitedClick, last);
    EXPECT_TRUE(silent.load());
}

// ---- the server answers again while the question is up ----

// How the user closes the window whose server stops: Alt+F4 on the top window, or Escape in the
// form (the demonstration's form closes on Escape).
enum class Close { AltF4, Escape };

// The close as a user makes it, until the question is up; `whileAsked` runs from a timer's step
// inside the question's loop. False with the reason when no question came.
bool closeUntilAsked(const Desktop& desktop, SessionClient& c, QWidget* top, QWidget* form, Close how,
                     const std::function<void(TMessageBox*)>& whileAsked, std::string& why) {
    const auto close = [&] {
        if (how == Close::Escape) {
            form->activateWindow();
            pumpFor(200ms);
        }
        desktop.key(how == Close::AltF4 ? "alt+F4" : "Escape");
    };
    return silentquestion::closeUntilAsked(desktop, c, top, close, whileAsked, why, windowsNow);
}

// The server stops on a click the form waits for and comes back (it answers the click) while the
// question is up: the question goes by itself, and the close that brought it is carried out as it
// would have gone to a server that answers - it reaches the server after the click's answer, and
// the server ends the form and the session (the program's exit without failure).
void serverComesBack(const Desktop& desktop, bool topLevel, Close how) {
    registerEntryHooks();
    registerControlHooks();
    std::atomic<bool> stopped{false}, resumed{false};
    const auto stopOnTheClick = [&](const ts::Message& m, uint16_t button) {
        if (m.code != wire::ZR_CLICK || m.objectId != button || stopped.exchange(true)) return;
        for (int i = 0; i < 3000 && !resumed.load(); ++i)
            std::this_thread::sleep_for(10ms);
    };
    ServerHeard heard;
    Responder responder;
    responder.quiet = 60s;
    std::unique_ptr<ts::Server> server;
    if (topLevel) {
        server = std::make_unique<ts::Server>(
            responder.script(pedidos(),
                             [&](ts::Session& s, const ts::Message& m, bool& done) {
                                 heard.add(m);
                                 stopOnTheClick(m, kButton);
                                 return endFormOnClose(s, m, done, kForm);
                             }),
            ts::Server::Options{.acceptWithin = 60s});
    } else {
        ts::demo::Options options;
        options.onReceived = [&](const ts::Received& r) {
            heard.add(r);
            stopOnTheClick(r.message, ts::demo::kTopButton);
        };
        ts::Script script;
        script.timeout(60s).expectHello({}, true).reply(ts::BrokerReply::accept());
        ts::demo::addDemo(script, options);
        server = std::make_unique<ts::Server>(std::move(script), ts::Server::Options{.acceptWithin = 60s});
    }
    server->start();
    SessionClient client(server->port());
    setBoxShower({});  // the real box, not the tests' recorder
    const uint16_t formId = topLevel ? kForm : ts::demo::kFormId;
    const uint16_t buttonId = topLevel ? kButton : ts::demo::kTopButton;
    QPointer<TWindowHook> hook;
    QPointer<QWidget> form;
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (client.ended()) return true;
            hook = hookOf<TWindowHook>(client, formId);
            form = hook ? hook->widget() : nullptr;
            return form && form->isVisible() && hook->blockCount() == 0;
        },
        60s) &&
                !client.ended())
        << server->wait(1s).text();
    QWidget* top = form->window();
    if (!topLevel) {
        auto* ws = hookOf<TWorkspaceHook>(client, ts::demo::kWorkspace);
        ASSERT_NE(ws, nullptr);
        top = ws->workspace()->parentFolder();
    }
    TButton* button = hookOf<TButtonHook>(client, buttonId)->button();
    ASSERT_TRUE(desktop.activate(top));
    form->activateWindow();
    button->setFocus();
    ASSERT_TRUE(pumpUntil([&] { return button->hasFocus(); }, 10s)) << windowsNow();
    desktop.key("space");
    ASSERT_TRUE(pumpUntil([&] { return hook && hook->blockCount() > 0; }, 10s)) << "the click waits";
    ASSERT_TRUE(pumpUntil([&] { return silentserver::silentForMs(client.session) >= silentserver::kSilentServerMs; }, 15s));
    const size_t before = heard.size();
    bool takenDown = false;
    std::string why;
    ASSERT_TRUE(closeUntilAsked(
        desktop, client, top, form, how,
        [&](TMessageBox* box) {
            resumed = true;
            takenDown = silentquestion::goesByItself(box);
        },
        why))
        << why;
    EXPECT_TRUE(takenDown) << "the question stayed up: " << windowsNow();
    ASSERT_TRUE(pumpUntil([&] { return client.ended(); }, 20s)) << "the close was lost: " << windowsNow();
    EXPECT_EQ(client.terminal->exitCode(), 0) << "ended by the server";
    // The close, once: the form's (Escape, a top-level form's close) or the workspace's (the top
    // folder's close).
    const uint16_t closeCode = topLevel || how == Close::Escape ? wire::ZR_SYSCLOSE : wire::ZR_WORKSPACECLOSE;
    const uint16_t closeId = topLevel || how == Close::Escape ? formId : ts::demo::kWorkspace;
    EXPECT_EQ(heard.count(closeCode, closeId, before), 1) << "the close carried out once";
    EXPECT_TRUE(takenDown);
    server->wait(10s);
}

// The demonstration against a server that stops on the form's own timer request (its waited tick)
// once armed, and answers it again once resumed: what the person does meanwhile is held. What
// reaches the server from the stop on is handed to `heard` (on the server's thread). The real
// question box, not the tests' recorder.
struct StoppedOnTheTick {
    std::atomic<bool> armed{false}, stopped{false}, resumed{false};
    std::function<void(const ts::Received&)> heard;
    ts::Server server;
    SessionClient client;
    TModalDialog* form = nullptr;
    QPointer<TWindowHook> hook;
    QWidget* folder = nullptr;

    StoppedOnTheTick(int delayMs, std::function<void(const ts::Received&)> heardAfterTheStop)
        : heard(std::move(heardAfterTheStop)), server(script(delayMs), {.acceptWithin = 60s}),
          client((server.start(), server.port())) {
        registerEntryHooks();
        registerControlHooks();
        setBoxShower({});
    }
    // The server goes on (and lets the test end) whatever happened.
    ~StoppedOnTheTick() { resumed = true; }

    ts::Script script(int delayMs) {
        ts::demo::Options options;
        options.answerDelayMs = delayMs;
        options.onReceived = [this](const ts::Received& r) {
            const ts::Message& m = r.message;
            if (stopped) heard(r);
            if (!armed || stopped || m.code != wire::ZR_ACTION || m.objectId != ts::demo::kTimer) return;
            stopped = true;
            for (int i = 0; i < 6000 && !resumed.load(); ++i) std::this_thread::sleep_for(10ms);
        };
        ts::Script s;
        s.timeout(60s).expectHello({}, true).reply(ts::BrokerReply::accept());
        ts::demo::addDemo(s, options);
        return s;
    }
    QWidget* widgetOf(uint16_t id) {
        TObjectHook* h = hookOf<TObjectHook>(client, id);
        return h ? h->widget() : nullptr;
    }
    // The form up, the control `focusId` given the focus with the window waiting for nothing; then
    // the tick is armed and the server stops on it.
    void stopWithTheFocusOn(const Desktop& desktop, uint16_t focusId) {
        ASSERT_TRUE(demoFormWaitsForNothing(client, form, hook)) << server.wait(1s).text();
        auto* ws = hookOf<TWorkspaceHook>(client, ts::demo::kWorkspace);
        ASSERT_NE(ws, nullptr);
        folder = ws->workspace()->parentFolder();
        QWidget* focus = widgetOf(focusId);
        ASSERT_TRUE(folder && focus);
        ASSERT_TRUE(desktop.activate(folder));
        form->activateWindow();
        focus->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(pumpUntil([&] { return focus->hasFocus() && hook && hook->blockCount() == 0; }, 10s)) << windowsNow();
        armed = true;
        ASSERT_TRUE(pumpUntil([&] { return stopped.load(); }, 15s)) << "the timer's request never came";
    }
    bool silentLongEnough() {
        return pumpUntil([&] { return silentserver::silentForMs(client.session) >= silentserver::kSilentServerMs; }, 15s);
    }
};

// How the person closes while the server is silent: Escape in the form (its own close), Alt+F4
// with the keyboard on the top window (the workspace folder's close), a click on the workspace
// tab's close button, or the top window's close asked of the window manager (as a task bar asks)
// while another window has the keyboard (`elsewhere`).
enum class SilentClose { Escape, AltF4OnTheFolder, TabCloseButton, ManagersCloseFromElsewhere };

// The close made until the question is up, then answered: false with the reason otherwise.
bool closeAndAnswer(const Desktop& desktop, StoppedOnTheTick& demo, SilentClose how, Answer answer, std::string& why,
                    QWidget* elsewhere = nullptr) {
    const auto close = [&] {
        switch (how) {
        case SilentClose::ManagersCloseFromElsewhere: desktop.closeByManager(demo.folder); break;
        case SilentClose::Escape:
            if (demo.form) demo.form->activateWindow();
            pumpFor(200ms);
            desktop.key("Escape");
            break;
        case SilentClose::AltF4OnTheFolder: desktop.key("alt+F4"); break;
        case SilentClose::TabCloseButton: {
            auto* tabs = qobject_cast<QTabWidget*>(demo.folder);
            QWidget* button = nullptr;
            for (QTabBar::ButtonPosition side : {QTabBar::RightSide, QTabBar::LeftSide})
                if (QWidget* b = tabs ? tabs->tabBar()->tabButton(tabs->currentIndex(), side) : nullptr) button = b;
            if (button) desktop.click(button);
            break;
        }
        }
    };
    QWidget* active = how == SilentClose::ManagersCloseFromElsewhere && elsewhere ? elsewhere : demo.folder;
    return silentquestion::closeAndAnswer(desktop, demo.client, active, close, answer, why, windowsNow);
}

// The name field has the focus; the server stops on the form's tick; a click on "Título"; once the
// server has been silent long enough, Escape brings the question. With "Não" (a click) or Escape on
// it the session waits on, and the server, back, gets the click (ZR_CLICK) once, after the tick's
// answer, and then the form's close: held input stays held through the question and goes whole
// once the server answers, the Escape made behind the held click with it, and the server ends the
// form and the session. "Sim" ends the session, and the held click with it. (The click's press went
// through before the wait and its release was held; the question took the button's pressed state
// with the focus, and the release replayed after it clicked nothing.)
void heldClickThroughTheQuestion(const Desktop& desktop, Answer answer, int delayMs) {
    ServerHeard afterStop;
    StoppedOnTheTick demo(delayMs, [&](const ts::Received& r) { afterStop.add(r); });
    ASSERT_NO_FATAL_FAILURE(demo.stopWithTheFocusOn(desktop, ts::demo::kNameField));
    TButton* title = hookOf<TButtonHook>(demo.client, ts::demo::kTopButton)->button();
    ASSERT_NE(title, nullptr);
    desktop.click(title);
    ASSERT_TRUE(demo.silentLongEnough());
    std::string why;
    const bool asked = closeAndAnswer(desktop, demo, SilentClose::Escape, answer, why);
    demo.resumed = true;
    ASSERT_TRUE(asked) << why;
    SessionClient& client = demo.client;
    const auto clicks = [&] { return afterStop.count(wire::ZR_CLICK, ts::demo::kTopButton); };
    if (answer == Answer::ClickYes) {
        ASSERT_TRUE(pumpUntil([&] { return client.ended(); }, 15s)) << windowsNow();
        EXPECT_EQ(client.terminal->exitCode(), -1) << "ended by the user";
        EXPECT_EQ(clicks(), 0) << "the held click went with the session";
        demo.server.wait(10s);
        return;
    }
    EXPECT_TRUE(pumpUntil([&] { return clicks() > 0 || client.ended(); }, 20s))
        << "the held click never reached the server: " << windowsNow() << "; after the stop:" << afterStop.text();
    // then the close made behind it: the server ends the form and the session
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, 20s)) << "the close behind the held click was lost: " << windowsNow();
    EXPECT_EQ(client.terminal->exitCode(), 0) << "ended by the server";
    int clicked = 0, closed = 0;
    for (const ts::Received& r : afterStop.since(0)) {
        const ts::Message& m = r.message;
        if (m.code == wire::ZR_CLICK && m.objectId == ts::demo::kTopButton) ++clicked;
        if (m.code == wire::ZR_SYSCLOSE && m.objectId == ts::demo::kFormId) {
            EXPECT_EQ(clicked, 1) << "the close went before the held click";
            ++closed;
        }
    }
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(closed, 1);
}

// Typing held while the server keeps the form's timer request waiting: the date field has the
// focus; Tab (or a click on the amount field) moves the focus and reports it - its report waits
// behind the tick - then "4321" and Tab are held. The server comes back after a while, or stays
// silent until a close brings the question and "Não" is the answer. Every focus report reaches the
// server, in order, with the amount between them: the held Tab's report was lost (the session's
// replay after the meter's request delivered the Tab while the first report was still out, and a
// report is sent one at a time). A close made behind the held typing is carried out after it, "Não"
// notwithstanding, once, and as it goes with nothing held: the form's own (Escape: ZR_SYSCLOSE)
// and the workspace's (Alt+F4 on the folder, the tab's close button: ZR_WORKSPACECLOSE, false) -
// the workspace's was the question's alone, and "Não" dropped it. The server then ends the form
// and the session.
enum class HeldStart { Tab, Click };

void heldTabsReportTheirFocus(const Desktop& desktop, HeldStart start, std::optional<SilentClose> close, int delayMs) {
    std::mutex lock;
    // after the stop: "F<from>><to>" a focus report, "V<id>=<value>" a field's value, "C" the form's
    // close, "W<flag>" the workspace's
    std::vector<std::string> heard;
    StoppedOnTheTick demo(delayMs, [&](const ts::Received& r) {
        const ts::Message& m = r.message;
        std::string item;
        if (m.code == wire::ZR_FOCUSCHANGED && m.objectId == ts::demo::kFormId) {
            const auto fields = ts::decodeFields(r.body, ts::parseKinds("HandleC HandleC Char"));
            item = "F" + std::to_string(fields.at(0).integer) + ">" + std::to_string(fields.at(1).integer);
        } else if (m.code == wire::ZR_UPDATEGETSERVERVALUE) {
            const ts::Variant v = ts::decodeFields(r.body, ts::parseKinds("Value")).at(0).variant;
            item = "V" + std::to_string(m.objectId) + "=" + (v.type == 'N' ? std::to_string(int(v.number)) : v.text);
        } else if (m.code == wire::ZR_SYSCLOSE && m.objectId == ts::demo::kFormId) {
            item = "C";
        } else if (m.code == wire::ZR_WORKSPACECLOSE && m.objectId == ts::demo::kWorkspace) {
            item = "W" + std::to_string(ts::decodeFields(r.body, ts::parseKinds("Boolean")).at(0).integer);
        }
        if (!item.empty()) {
            std::lock_guard<std::mutex> g(lock);
            heard.push_back(item);
        }
    });
    ASSERT_NO_FATAL_FAILURE(demo.stopWithTheFocusOn(desktop, ts::demo::kDateField));
    SessionClient& client = demo.client;
    QPointer<TWindowHook>& hook = demo.hook;
    QWidget* amount = demo.widgetOf(ts::demo::kAmountField);
    ASSERT_NE(amount, nullptr);
    if (start == HeldStart::Tab) desktop.key("Tab");
    else desktop.click(amount);
    ASSERT_TRUE(pumpUntil([&] { return amount->hasFocus() && hook && hook->blockCount() > 0; }, 10s))
        << "the focus report waits: " << windowsNow();
    desktop.type("4321");
    desktop.key("Tab");
    TEventBuffer* buffer = client.session->inputBuffer();
    ASSERT_TRUE(pumpUntil([&] { return buffer->size() >= 5; }, 10s)) << "the typing is held";
    if (!close) {
        pumpFor(1s);
        demo.resumed = true;
    } else {
        // another window with the keyboard, as another program's: the top window's close reaches the
        // folder itself, not the form
        std::unique_ptr<QWidget> elsewhere;
        if (*close == SilentClose::ManagersCloseFromElsewhere) {
            elsewhere = std::make_unique<QWidget>();
            elsewhere->setWindowTitle(QStringLiteral("Outro programa"));
            (new QLineEdit(elsewhere.get()))->setFocus();
            elsewhere->setGeometry(700, 600, 300, 120);
            elsewhere->show();
            ASSERT_TRUE(desktop.activate(elsewhere.get())) << windowsNow();
        }
        ASSERT_TRUE(demo.silentLongEnough());
        std::string why;
        const bool asked = closeAndAnswer(desktop, demo, *close, Answer::ClickNo, why, elsewhere.get());
        // and back to the client
        if (asked && elsewhere) desktop.activate(demo.folder);
        demo.resumed = true;
        ASSERT_TRUE(asked) << why;
    }
    const auto sequence = [&] {
        std::lock_guard<std::mutex> g(lock);
        std::string out;
        for (const std::string& item : heard) out += (out.empty() ? "" : " ") + item;
        return out;
    };
    // date (112) to amount (113), the amount's value, amount to the yes/no field (114); then the
    // close as it goes with nothing held
    const std::string expected = std::string("F112>113 V113=4321 F113>114") +
                                 (!close                          ? ""
                                  : *close == SilentClose::Escape ? " C"
                                                                  : " W0");
    if (close) {
        EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, 20s))
            << "the close was lost; heard: " << sequence() << "; " << windowsNow();
    } else {
        EXPECT_TRUE(pumpUntil([&] { return sequence() == expected && hook && hook->blockCount() == 0; }, 20s))
            << windowsNow();
        pumpFor(500ms);
        EXPECT_FALSE(client.ended());
    }
    EXPECT_EQ(sequence(), expected);
    demo.server.wait(10s);
}

}  // namespace silent

using silent::Answer;

// A close while the server says nothing, each row in a run of its own:
// (a) A click the window waits for, then the server says nothing more: Alt+F4 brings the question
// (once the click has waited that long); Escape and "Não" leave the session waiting, and the
// space bar, Return or a click on "Sim" ends it as the user's end.
// (b) Nothing waits: the close goes to the server, which never acts on it; the question comes by
// itself a few seconds later, and Return ends the session.
// (c) The server comes back while the question is up: the question goes and the close goes on to
// the server - Alt+F4 on a top-level form and on the demonstration's folder, Escape in its form.
enum class Silence { WaitedClick, UnansweredClose, ServerBack };
struct SilentCase {
    const char* name;
    Silence silence;
    bool topLevel;        // a top-level form of its own; otherwise the demonstration's form
    Answer last;          // the answer that ends the session ((a) and (b))
    silent::Close close;  // the close that brings the question ((c))
};
// A row prints as its name (CTest's name of the row).
void PrintTo(const SilentCase& c, std::ostream* out) { *out << c.name; }
class SilentServerCloses : public OnTheDesktop, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentServerCloses, AskToEndTheSessionOrGoOnWithTheServer) {
    const SilentCase& c = GetParam();
    if (c.silence == Silence::ServerBack) silent::serverComesBack(desktop, c.topLevel, c.close);
    else if (c.topLevel) silent::topLevelForm(desktop, c.last, c.silence == Silence::WaitedClick);
    else silent::demonstration(desktop, c.last, c.silence == Silence::WaitedClick);
}

INSTANTIATE_TEST_SUITE_P(
    SilentServerOnTheDesktop, SilentServerCloses,
    ::testing::Values(
        // (a)
        SilentCase{"DemonstrationWaitedClickThenSpaceOnSim", Silence::WaitedClick, false, Answer::Space, {}},
        SilentCase{"DemonstrationWaitedClickThenReturn", Silence::WaitedClick, false, Answer::Return, {}},
        SilentCase{"DemonstrationWaitedClickThenClickOnSim", Silence::WaitedClick, false, Answer::ClickYes, {}},
        SilentCase{"TopLevelFormWaitedClickThenSpaceOnSim", Silence::WaitedClick, true, Answer::Space, {}},
        SilentCase{"TopLevelFormWaitedClickThenReturn", Silence::WaitedClick, true, Answer::Return, {}},
        SilentCase{"TopLevelFormWaitedClickThenClickOnSim", Silence::WaitedClick, true, Answer::ClickYes, {}},
        SilentCase{"TopLevelFormWaitedClickThenSimsMnemonic", Silence::WaitedClick, true, Answer::Mnemonic, {}},
        // (b)
        SilentCase{"DemonstrationUnansweredCloseThenReturn", Silence::UnansweredClose, false, Answer::Return, {}},
        SilentCase{"TopLevelFormUnansweredCloseThenReturn", Silence::UnansweredClose, true, Answer::Return, {}},
        // (c)
        SilentCase{"ServerBackTopLevelFormAltF4", Silence::ServerBack, true, {}, silent::Close::AltF4},
        SilentCase{"ServerBackDemonstrationAltF4", Silence::ServerBack, false, {}, silent::Close::AltF4},
        SilentCase{"ServerBackDemonstrationEscape", Silence::ServerBack, false, {}, silent::Close::Escape}),
    [](const auto& info) { return std::string(info.param.name); });

// (d) Input held when the question comes: "Não" or Escape on it, and the server back, the held click
// reaches it, and the close made behind it follows; "Sim" ends the session and the held click with
// it. At 0 and 150 ms.
class HeldInputThroughTheQuestion : public OnTheDesktop, public ::testing::WithParamInterface<std::tuple<Answer, int>> {};

TEST_P(HeldInputThroughTheQuestion, GoesWholeOnceTheServerAnswers) {
    silent::heldClickThroughTheQuestion(desktop, std::get<0>(GetParam()), std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(SilentServerOnTheDesktop, HeldInputThroughTheQuestion,
                         ::testing::Combine(::testing::Values(Answer::ClickNo, Answer::Escape, Answer::ClickYes),
                                            ::testing::Values(0, 150)),
                         [](const auto& info) {
                             const Answer a = std::get<0>(info.param);
                             return std::string(a == Answer::ClickNo ? "No" : a == Answer::Escape ? "Escape" : "Yes") +
                                    "Delay" + std::to_string(std::get<1>(info.param));
                         });

// (e) Held Tabs report their focus, every one and in order, and a close behind held typing goes
// after it whatever the question's answer short of "Sim" - the form's own and the workspace's
// (Alt+F4 on the folder, the tab's close button): at 0 and 150 ms.
struct HeldTabsCase {
    const char* name;
    silent::HeldStart start;
    // none: the server comes back by itself; otherwise the close that brings the question, "Não"
    std::optional<silent::SilentClose> close;
};
class HeldTabsThroughAWait : public OnTheDesktop, public ::testing::WithParamInterface<std::tuple<HeldTabsCase, int>> {};

TEST_P(HeldTabsThroughAWait, ReportEveryFocusInOrder) {
    const auto [c, delayMs] = GetParam();
    silent::heldTabsReportTheirFocus(desktop, c.start, c.close, delayMs);
}

INSTANTIATE_TEST_SUITE_P(
    SilentServerOnTheDesktop, HeldTabsThroughAWait,
    ::testing::Combine(::testing::Values(HeldTabsCase{"TabServerBack", silent::HeldStart::Tab, std::nullopt},
                                         HeldTabsCase{"TabEscapeThenNo", silent::HeldStart::Tab, silent::SilentClose::Escape},
                                         HeldTabsCase{"ClickEscapeThenNo", silent::HeldStart::Click, silent::SilentClose::Escape},
                                         HeldTabsCase{"TabAltF4OnTheFolderThenNo", silent::HeldStart::Tab,
                                                      silent::SilentClose::AltF4OnTheFolder},
                                         HeldTabsCase{"TabTabCloseButtonThenNo", silent::HeldStart::Tab,
                                                      silent::SilentClose::TabCloseButton},
                                         HeldTabsCase{"TabManagersCloseFromElsewhereThenNo", silent::HeldStart::Tab,
                                                      silent::SilentClose::ManagersCloseFromElsewhere}),
                       ::testing::Values(0, 150)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "Delay" + std::to_string(std::get<1>(info.param));
    });
