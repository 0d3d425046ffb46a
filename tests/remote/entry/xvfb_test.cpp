// The calculator and calendar pop-ups near the edges of a small screen, on a real X server: a
// private Xvfb of 320 x 240 pixels (no window manager, so positions are exact), the client on the
// xcb platform. Without Xvfb the tests skip; under CI (CI=true) a server that cannot start fails
// them with its own output.
#include "lib_base/datefunc.h"
#include "remote/entry/popups.h"
#include "remote/entry/tget.h"
#include "remote/session/terminal_hook.h"
#include "tests/support/childproc.h"
#include "tests/support/unavailable.h"
#include "tests/support/xvfb.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

constexpr int kScreenWidth = 320, kScreenHeight = 240;

// A private D-Bus session bus: through it the toolkit finds the accessibility bus (started by the
// bus on demand), so that its accessibility bridge comes up as for a screen reader.
struct SessionBus {
    pid_t pid = -1;
    std::string address;
    std::string failure;
    explicit SessionBus(const std::string& dir) {
        const std::string output = dir + "/dbus.out";
        pid = childproc::start({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, output);
        for (int i = 0; i < 200 && pid > 0 && address.empty(); ++i) {  // at most 10 s
            std::ifstream in(output);
            std::string line;
            while (std::getline(in, line))
                if (line.rfind("unix:", 0) == 0) address = line;
            if (address.empty()) ::usleep(50000);
        }
        if (address.empty()) failure = "dbus-daemon did not start: " + childproc::fileText(output);
    }
    ~SessionBus() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            childproc::wait(pid, 5000);
        }
    }
};

struct Display {
    std::string dir;
    std::string failure;
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<SessionBus> bus;
    std::unique_ptr<QApplication> app;
    int argc = 1;
    std::string name = "test_remote_entry_xvfb";
    char* argv[2] = {name.data(), nullptr};

    Display() {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/lf-xvfb-XXXXXX";
        char* made = ::mkdtemp(tmpl.data());
        dir = made ? made : "/tmp";
        const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
        server = std::make_unique<XvfbServer>(dir, std::vector<std::string>{screen});
        if (server->display.empty()) {
            failure = server->failure;
            return;
        }
        ::setenv("DISPLAY", server->display.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        bus = std::make_unique<SessionBus>(dir);
        if (!bus->address.empty()) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address.c_str(), 1);
            // The accessibility status says a screen reader runs (as the desktop's setting does):
            // the toolkit's bridge comes up enabled.
            const int status = childproc::run({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                               "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                                               "string:org.a11y.Status", "string:ScreenReaderEnabled",
                                               "variant:boolean:true"},
                                              dir + "/a11y.out", "", 10000);
            if (status != 0)
                bus->failure =
                    "the accessibility bus did not answer: " + childproc::fileText(dir + "/a11y.out");
        }
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        app = std::make_unique<QApplication>(argc, argv);
    }
    ~Display() {
        app.reset();
        bus.reset();
        server.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Display*& display() {
    static Display* d = nullptr;
    return d;
}

struct DisplayEnvironment : ::testing::Environment {
    void TearDown() override {
        delete display();
        display() = nullptr;
    }
};
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// True when the display runs; otherwise the test is unavailable (skipped, or failed under CI).
#define REQUIRE_DISPLAY()                                                                                    \
    do {                                                                                                     \
        if (!display()) display() = new Display;                                                             \
        if (!display()->app) LF_UNAVAILABLE(display()->failure);                                             \
    } while (0)

// A frameless top-level window at (x, y) holding one field of 100 x 24 at its origin.
struct EdgeForm {
    QWidget window;
    TValue value;
    TDateSettings settings;
    TGet* field;
    EdgeForm(int x, int y, char type) {
        settings.flags = TDateSettings::Century;
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setGeometry(x, y, 100, 24);
        value.setMaxLength(kGetValueLength);
        if (type == 'N') value.setNumeric(5);
        else value.setDate(encodeDate(2024, 6, 10));
        field = new TGet(&value, &window);
        field->setFieldSettings(&settings);
        field->setStateBit(TCustomGet::NoButton, true);
        field->setPictureText(type == 'N' ? QStringLiteral("999.99") : QString(), false);
        field->loadValue();
        field->setGeometry(0, 0, 100, 24);
    }
    bool show() {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window, 5000)) return false;
        window.activateWindow();
        field->setFocus(Qt::TabFocusReason);
        return QTest::qWaitFor([&] { return field->hasFocus(); }, 5000);
    }
};

// Runs `check` on the pop-up once it shows, then cancels it; the modal run is bounded.
template <class Popup, class Check>
void whileOpen(TGet* field, Popup* (TCustomGet::*which)() const, Check check) {
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        Popup* p = (field->*which)();
        if (p && p->isVisible() && QTest::qWaitForWindowExposed(p, 1)) {
            poll.stop();
            seen = true;
            check(p);
            p->reject();
        } else if (clock.elapsed() > 5000 && p) {
            poll.stop();
            p->reject();
        }
    });
    poll.start();
    QTest::keyClick(field, Qt::Key_F3);
    EXPECT_TRUE(seen) << "the pop-up never showed";
}

TEST(PopupsOnAScreen, TheScreenIsSmall) {
    REQUIRE_DISPLAY();
    QScreen* s = QGuiApplication::primaryScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->geometry(), QRect(0, 0, kScreenWidth, kScreenHeight));
}

TEST(PopupsOnAScreen, CalculatorNearTheBottomRightOpensAboveAndLeft) {
    REQUIRE_DISPLAY();
    EdgeForm form(250, 200, 'N');
    ASSERT_TRUE(form.show());
    const QPoint corner = form.field->mapToGlobal(form.field->rect().bottomLeft());
    whileOpen<TCustomCalc>(form.field, &TCustomGet::calculator, [&](TCustomCalc* c) {
        // moved left by its width and up by its height and the field's
        const QRect g = c->frameGeometry();
        EXPECT_EQ(g.topLeft(), QPoint(corner.x() - g.width(), corner.y() - g.height() - 24));
        EXPECT_TRUE(QRect(0, 0, kScreenWidth, kScreenHeight).contains(g)) << g.x() << "," << g.y();
    });
    EXPECT_DOUBLE_EQ(form.value.asNumeric(), 5);
}

TEST(PopupsOnAScreen, CalculatorWithRoomOpensBelowTheField) {
    REQUIRE_DISPLAY();
    EdgeForm form(10, 10, 'N');
    ASSERT_TRUE(form.show());
    const QPoint corner = form.field->mapToGlobal(form.field->rect().bottomLeft());
    whileOpen<TCustomCalc>(form.field, &TCustomGet::calculator,
                           [&](TCustomCalc* c) { EXPECT_EQ(c->frameGeometry().topLeft(), corner); });
}

TEST(PopupsOnAScreen, CalendarNearTheBottomRightStaysOnTheScreen) {
    REQUIRE_DISPLAY();
    EdgeForm form(210, 200, 'D');
    ASSERT_TRUE(form.show());
    const QPoint top = form.field->mapToGlobal(QPoint(0, 0));
    whileOpen<TCustomCalend>(form.field, &TCustomGet::calendar, [&](TCustomCalend* c) {
        const QRect g = c->frameGeometry();
        const QRect screen(0, 0, kScreenWidth, kScreenHeight);
        // the calendar is as large as the screen allows; it ends at the right edge or the left one
        EXPECT_TRUE(g.right() <= screen.right() || g.left() == 0) << g.x() << "," << g.y() << " " << g.width();
        EXPECT_GE(g.left(), 0);
        EXPECT_GE(g.top(), 0);
        // placed above the field (or at the screen's top when there is no room)
        EXPECT_TRUE(g.bottom() < top.y() || g.top() == 0) << g.y() << " " << g.height();
        EXPECT_EQ(c->calendar()->selectedDate(), QDate(2024, 6, 10));
    });
    EXPECT_EQ(form.value.asDate(), encodeDate(2024, 6, 10));
}

// While an assistive technology is active, a full picture keeps the focus (a screen reader's
// user would not expect to be moved on). (Without one it moves on: test_remote_entry.)
TEST(PopupsOnAScreen, FullPictureKeepsTheFocusForAnAssistiveTechnology) {
    REQUIRE_DISPLAY();
    QWidget window;
    window.setGeometry(10, 10, 200, 60);
    TValue first, second;
    first.setString("");
    second.setString("");
    auto* a = new TGet(&first, &window);
    auto* b = new TGet(&second, &window);
    for (TGet* f : {a, b}) {
        f->setPictureText(QStringLiteral("XX"), false);
        f->loadValue();
    }
    b->move(0, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
    window.activateWindow();
    a->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return a->hasFocus(); }, 5000));
    if (!display()->bus || !display()->bus->failure.empty())
        LF_UNAVAILABLE((display()->bus ? display()->bus->failure : std::string("no session bus")));
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
        << "the accessibility bridge did not come up";
    QTest::keyClicks(a, QStringLiteral("cd"));
    QTest::qWait(50);
    EXPECT_TRUE(a->hasFocus());
    EXPECT_EQ(a->text(), QStringLiteral("cd"));
}

}  // namespace
