#pragma once
// A private desktop for the tests of real X input: Xvfb of 1280 x 1024 with the jwm window manager,
// and the xcb platform for the application the test builds afterwards; keys and clicks through
// xdotool, and the screen's pixels as the X server holds them. `failure` says why it could not be
// made, with the tool's own output (jwm's log, xdotool's or the bus's output), for LF_UNAVAILABLE.
// What the tests need differently is in DesktopOptions.
#include "tests/support/childproc.h"
#include "tests/support/qtpump.h"
#include "tests/support/xvfb.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <stdlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The point of a line edit where a click puts the cursor at `pos` (a little right of the middle of
// the stretch that gives that place: inside the character that follows it, which a double click
// there selects the word of).
inline QPoint pointAt(QLineEdit* f, int pos) {
    const int y = f->height() / 2;
    int first = -1, last = -1;
    for (int x = 0; x < f->width(); ++x)
        if (f->cursorPositionAt(QPoint(x, y)) == pos) {
            if (first < 0) first = x;
            last = x;
        }
    if (first < 0) return QPoint(f->width() / 2, y);
    return QPoint(std::min((first + last) / 2 + 2, last), y);
}

struct DesktopOptions {
    // The window manager's configuration (a jwmrc's text); empty: its own default.
    std::string managerConfig;
    // The session bus the application finds (DBUS_SESSION_BUS_ADDRESS, given back at the end).
    enum class Bus {
        Inherited,  // the test program's own, untouched
        // An address where no bus listens: without one the D-Bus library launches a bus through
        // the display, which can take longer than the test server waits for the client's hello.
        None,
        // A bus of the desktop's own whose accessibility status says a screen reader runs: the
        // platform's bridge then makes the toolkit's accessibility active.
        ScreenReader,
    } bus = Bus::Inherited;
    // xdotool runs on its own while the event loop takes the events in (and 100 ms more), rather
    // than to its end before the test goes on.
    bool pumped = false;
    // A click where the last one was comes after the double-click interval (two clicks of a
    // person, not a double click), the pointer moved off and back in between (xdotool's
    // synchronous move waits for a movement that a move to where the pointer is never makes).
    bool clicksApart = false;
    // The pause between the keys xdotool presses or types.
    std::chrono::milliseconds keyDelay{50};
};

class Desktop {
public:
    explicit Desktop(DesktopOptions options = {}) : m_options(std::move(options)) {
        using namespace std::chrono_literals;
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/lf-desk-XXXXXX";
        if (!::mkdtemp(tmpl.data())) {
            failure = std::string("no temporary folder: ") + std::strerror(errno);
            return;
        }
        m_dir = tmpl;
        m_x = std::make_unique<XvfbServer>(m_dir, std::vector<std::string>{"1280x1024x24"});
        if (!m_x->failure.empty()) {
            failure = m_x->failure;
            return;
        }
        ::setenv("DISPLAY", m_x->display.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        std::vector<std::string> manager{"jwm", "-display", m_x->display};
        if (!m_options.managerConfig.empty()) {
            std::ofstream(m_dir + "/jwmrc") << m_options.managerConfig;
            manager.insert(manager.end(), {"-f", m_dir + "/jwmrc"});
        }
        // The window manager is up once it has announced what it supports on the root window.
        if (!pumpUntil(startWindowManager(m_wm, manager, m_dir + "/jwm.log", m_dir + "/root.txt"), 20s)) {
            failure = "jwm did not start: " + childproc::fileText(m_dir + "/jwm.log");
            return;
        }
        // xdotool answers once it reaches the display.
        if (const int status = childproc::run({"xdotool", "getmouselocation"}, m_dir + "/xdotool.out", "", 10000);
            status != 0) {
            // -1: it could not start, or did not end within the wait
            failure = "xdotool did not run (status " + std::to_string(status) +
                      "): " + childproc::fileText(m_dir + "/xdotool.out");
            return;
        }
        if (m_options.bus == DesktopOptions::Bus::None)
            setBus("unix:path=" + m_dir + "/no-bus");
        else if (m_options.bus == DesktopOptions::Bus::ScreenReader)
            startScreenReaderBus();
    }
    ~Desktop() {
        m_dbus.stop();
        m_wm.stop();
        m_x.reset();
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::unsetenv("DISPLAY");
        if (m_busSet) {
            if (m_busBefore.empty()) ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
            else ::setenv("DBUS_SESSION_BUS_ADDRESS", m_busBefore.c_str(), 1);
        }
        std::error_code ec;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Makes the widget's top-level window the active one (asked again until the manager agrees).
    bool activate(QWidget* w) const {
        using namespace std::chrono_literals;
        QWidget* top = w->window();
        return pumpUntil(
            [&] {
                xdotool({"windowactivate", "--sync", std::to_string(top->winId())});
                pumpFor(100ms);
                return top->isActiveWindow();
            },
            20s);
    }
    // Puts the keyboard on the widget's top-level window without asking the window manager, as the
    // keyboard stays on a window while a busy manager has not yet given it to a window just shown.
    void focusKeyboard(QWidget* w) const { xdotool({"windowfocus", "--sync", std::to_string(w->window()->winId())}); }
    // Moves and sizes the widget's top-level window as a person does by dragging its frame (the
    // window manager takes the request): `inner` is the window's own place and size on the screen,
    // its frame around it. True once the toolkit has the window at that size.
    bool place(QWidget* w, QRect inner) const {
        using namespace std::chrono_literals;
        QWidget* top = w->window();
        const std::string id = std::to_string(top->winId());
        xdotool({"windowsize", id, std::to_string(inner.width()), std::to_string(inner.height())});
        xdotool({"windowmove", id, std::to_string(inner.x()), std::to_string(inner.y())});
        return pumpUntil([&] { return top->size() == inner.size(); }, 20s);
    }
    // Presses keys by their X names ("Tab", "shift+Tab") in the active window.
    void key(const std::string& keys) const { xdotool({"key", "--delay", delay(), keys}); }
    // Types the text character by character ("--": a leading '-' is no option).
    void type(const std::string& text) const { xdotool({"type", "--delay", delay(), "--", text}); }
    // A real left click at the widget's point, its middle when none is given (`button` 3: a right
    // click). The pointer is placed relative to the top-level X window: where the window manager put
    // its frame is the X server's to know, while the toolkit's idea of it can lag behind a move on a
    // loaded machine.
    void click(QWidget* w, QPoint at, int button = 1) const {
        QWidget* top = w->window();
        const QPoint p = w->mapTo(top, at);
        const std::string window = std::to_string(top->winId());
        if (m_options.clicksApart && p == m_lastClick) {
            const auto interval = std::chrono::milliseconds(QApplication::doubleClickInterval() + 100);
            if (std::chrono::steady_clock::now() - m_lastClickAt < interval) pumpFor(interval);
            xdotool({"mousemove", "--window", window, "--sync", std::to_string(p.x() + 4),
                     std::to_string(p.y() + 4)});
        } else {
            moveOffIfThere(top, p);
        }
        xdotool({"mousemove", "--window", window, "--sync", std::to_string(p.x()), std::to_string(p.y()),
                 "click", std::to_string(button)});
        m_lastClick = p;
        m_lastClickAt = std::chrono::steady_clock::now();
    }
    void click(QWidget* w) const { click(w, w->rect().center()); }
    // The pointer moved to the widget's point, nothing pressed (a person moving on).
    void moveTo(QWidget* w, QPoint at) const {
        QWidget* top = w->window();
        const QPoint p = w->mapTo(top, at);
        xdotool({"mousemove", "--window", std::to_string(top->winId()), "--sync", std::to_string(p.x()),
                 std::to_string(p.y())});
    }
    // Wheel notches over the widget's middle: down (towards the user) for a positive count, up otherwise.
    void wheel(QWidget* w, int notches) const {
        QWidget* top = w->window();
        const QPoint p = w->mapTo(top, w->rect().center());
        moveOffIfThere(top, p);
        xdotool({"mousemove", "--window", std::to_string(top->winId()), "--sync", std::to_string(p.x()),
                 std::to_string(p.y()), "click", "--repeat", std::to_string(notches < 0 ? -notches : notches),
                 notches < 0 ? "4" : "5"});
        m_lastClick = p;
    }
    // A person's double click at the widget's point (two clicks within the double-click interval).
    void doubleClick(QWidget* w, QPoint at) const {
        QWidget* top = w->window();
        const QPoint p = w->mapTo(top, at);
        moveOffIfThere(top, p);
        xdotool({"mousemove", "--window", std::to_string(top->winId()), "--sync", std::to_string(p.x()),
                 std::to_string(p.y()), "click", "--repeat", "2", "--delay", "80", "1"});
        m_lastClick = p;
        m_lastClickAt = std::chrono::steady_clock::now();
    }
    // A person's double or triple click at the widget's point: `count` clicks `apart` from one
    // another (within the double-click interval).
    void clicks(QWidget* w, QPoint at, int count, std::chrono::milliseconds apart) const {
        QWidget* top = w->window();
        const QPoint p = w->mapTo(top, at);
        moveOffIfThere(top, p);
        xdotool({"mousemove", "--window", std::to_string(top->winId()), "--sync", std::to_string(p.x()),
                 std::to_string(p.y()), "click", "--repeat", std::to_string(count), "--delay",
                 std::to_string(apart.count()), "1"});
        m_lastClick = p;
        m_lastClickAt = std::chrono::steady_clock::now();
    }
    // Text typed at its own pace: `delay` milliseconds from one key to the next (0: as fast as the
    // X server takes them, a bar-code scanner's pace); a tab in the text is the Tab key, a carriage
    // return the Return key. (xdotool's own delay is split between the press and the release of a
    // character and comes out as about half of it per key, measured: 39 ms a key for 71.)
    void typeAt(const std::string& text, std::chrono::milliseconds delay) const {
        xdotool({"type", "--delay", std::to_string(2 * delay.count()), "--", text});
    }
    // Keys pressed one after another, `delay` milliseconds from one to the next (0: as fast as the
    // X server takes them), by xdotool's key names ("a", "A", "space", "period", "Tab", "Return",
    // "Escape", "F5", "ctrl+x"). (xdotool's key delay is the whole time from one key to the next,
    // measured: 78 keys took 11.5 s at 142 ms; its type delay is split.)
    void keysAt(const std::vector<std::string>& keys, std::chrono::milliseconds delay) const {
        std::vector<std::string> args{"key", "--delay", std::to_string(delay.count())};
        args.insert(args.end(), keys.begin(), keys.end());
        xdotool(args);
    }
    // The same keys, started and left to go on: the caller pumps while `running()` of the tool says
    // they are still being typed (a test whose keys open a loop of the client's own, a modal box,
    // can go on from inside that loop once they are typed).
    void startKeysAt(childproc::Background& tool, const std::vector<std::string>& keys,
                     std::chrono::milliseconds delay) const {
        std::vector<std::string> args{"xdotool", "key", "--delay", std::to_string(delay.count())};
        args.insert(args.end(), keys.begin(), keys.end());
        tool.start(args, m_dir + "/xdotool.out");
    }
    // The left button pressed at the widget's point and kept down, as a person holding it; `release`
    // lets it go where the pointer is, followed there by `clicksAfter` whole clicks at once (within
    // the double-click interval: the next press is the second of a double click).
    void pressAt(QWidget* w, QPoint at) const {
        QWidget* top = w->window();
        const QPoint p = w->mapTo(top, at);
        moveOffIfThere(top, p);
        xdotool({"mousemove", "--window", std::to_string(top->winId()), "--sync", std::to_string(p.x()),
                 std::to_string(p.y()), "mousedown", "1"});
        m_lastClick = p;
        m_lastClickAt = std::chrono::steady_clock::now();
    }
    void release(int clicksAfter = 0) const {
        std::vector<std::string> args{"mouseup", "1"};
        if (clicksAfter > 0) args.insert(args.end(), {"click", "--repeat", std::to_string(clicksAfter), "1"});
        xdotool(args);
        m_lastClickAt = std::chrono::steady_clock::now();
    }
    // A drag with the left button held from one point of the widget to another, moved in steps as a
    // hand moves.
    void drag(QWidget* w, QPoint from, QPoint to) const {
        using namespace std::chrono_literals;
        QWidget* top = w->window();
        const QPoint a = w->mapTo(top, from), b = w->mapTo(top, to);
        const std::string window = std::to_string(top->winId());
        moveOffIfThere(top, a);
        xdotool({"mousemove", "--window", window, "--sync", std::to_string(a.x()), std::to_string(a.y()), "mousedown", "1"});
        for (int step = 1; step <= 4; ++step) {
            const QPoint p = a + (b - a) * step / 4;
            xdotool({"mousemove", "--window", window, "--sync", std::to_string(p.x()), std::to_string(p.y())});
        }
        xdotool({"mouseup", "1"});
        m_lastClick = b;
        m_lastClickAt = std::chrono::steady_clock::now();
    }
    // A real left click on the close button of the title bar the window manager draws around the
    // widget's top-level window: jwm's last button, at the right end of the bar, as high as the
    // bar. Placed from the frame the manager announces (its extents), in screen coordinates.
    void clickTitleBarClose(QWidget* w) const {
        QWidget* top = w->window();
        const QRect frame = top->frameGeometry(), inner = top->geometry();
        const int border = inner.left() - frame.left();
        const int bar = inner.top() - frame.top() - border;
        const QPoint p(frame.right() - border - bar / 2, frame.top() + border + bar / 2);
        // A synchronous move to where the pointer already is would wait for a movement that never
        // comes: a second close of the same window goes off the button first.
        if (p == m_lastTitleBarClose)
            xdotool({"mousemove", "--sync", std::to_string(p.x() - 4), std::to_string(p.y() + 4)});
        xdotool({"mousemove", "--sync", std::to_string(p.x()), std::to_string(p.y()), "click", "1"});
        m_lastTitleBarClose = p;
    }

    // The window manager's close of the widget's top-level window as a task bar asks for it
    // (_NET_CLOSE_WINDOW to the root window): the manager sends that window its close (the
    // WM_DELETE_WINDOW that Alt+F4 and the title bar's button bring), whichever window is active.
    // False when the request could not be made.
    bool closeByManager(QWidget* w) const {
        xcb_connection_t* c = xcb_connect(m_x->display.c_str(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return false;
        }
        static const char name[] = "_NET_CLOSE_WINDOW";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const bool made = atom && screen;
        if (made) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = static_cast<xcb_window_t>(w->window()->winId());
            event.type = atom->atom;
            event.data.data32[0] = XCB_CURRENT_TIME;
            event.data.data32[1] = 2;  // from a pager or task bar: a person's request
            xcb_send_event(c, 0, screen->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&event));
            // a round trip: the request has reached the X server when the call returns
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        }
        free(atom);
        xcb_disconnect(c);
        return made;
    }

    // The window manager's close of a window as it reaches the client (WM_DELETE_WINDOW in a
    // WM_PROTOCOLS message to the window itself), sent now to the window with that id - which may
    // be one the client has already taken down, as a busy manager's close comes late. False when
    // the message could not be made.
    bool sendDeleteWindow(unsigned long windowId) const {
        xcb_connection_t* c = xcb_connect(m_x->display.c_str(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return false;
        }
        const auto atom = [c](const char* name) {
            xcb_intern_atom_reply_t* r =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
            const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
            free(r);
            return a;
        };
        const xcb_atom_t protocols = atom("WM_PROTOCOLS"), deleteWindow = atom("WM_DELETE_WINDOW");
        const bool made = protocols != XCB_ATOM_NONE && deleteWindow != XCB_ATOM_NONE;
        if (made) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = static_cast<xcb_window_t>(windowId);
            event.type = protocols;
            event.data.data32[0] = deleteWindow;
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(c, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        }
        xcb_disconnect(c);
        return made;
    }

    // The window the window manager holds active (_NET_ACTIVE_WINDOW), as a decimal id.
    std::string activeWindow() const {
        xdotool({"getactivewindow"});
        std::string out = childproc::fileText(m_dir + "/xdotool.out");
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }

    std::string failure;

private:
    std::string delay() const { return std::to_string(m_options.keyDelay.count()); }
    // A synchronous move waits for a movement: to where the pointer already is, it goes off first.
    void moveOffIfThere(QWidget* top, QPoint p) const {
        if (p != m_lastClick) return;
        xdotool({"mousemove", "--window", std::to_string(top->winId()), "--sync", std::to_string(p.x() + 4),
                 std::to_string(p.y() + 4)});
    }
    void xdotool(std::vector<std::string> args) const {
        using namespace std::chrono_literals;
        args.insert(args.begin(), "xdotool");
        if (!m_options.pumped) {
            childproc::run(args, m_dir + "/xdotool.out", "", 10000);
            return;
        }
        childproc::Background tool;
        tool.start(args, m_dir + "/xdotool.out");
        pumpUntil([&] { return !tool.running(); }, 30s);
        pumpFor(100ms);
    }
    void setBus(const std::string& address) {
        if (!m_busSet) {
            const char* before = std::getenv("DBUS_SESSION_BUS_ADDRESS");
            m_busBefore = before ? before : "";
            m_busSet = true;
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    void startScreenReaderBus() {
        using namespace std::chrono_literals;
        m_dbus.start(
            {"env", "XDG_RUNTIME_DIR=" + m_dir, "dbus-daemon", "--session", "--nofork", "--print-address=1"},
            m_dir + "/bus");
        std::string address;
        pumpUntil(
            [&] {
                std::istringstream lines(childproc::fileText(m_dir + "/bus"));
                while (std::getline(lines, address))
                    if (address.rfind("unix:", 0) == 0) return true;
                return !m_dbus.running();
            },
            20s);
        if (address.rfind("unix:", 0) != 0) {
            failure = "dbus-daemon did not start: " + childproc::fileText(m_dir + "/bus");
            return;
        }
        setBus(address);
        if (childproc::run({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                            "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                            "string:ScreenReaderEnabled", "variant:boolean:true"},
                           m_dir + "/a11y.out", "", 20000) != 0)
            failure = "the accessibility bus did not answer: " + childproc::fileText(m_dir + "/a11y.out");
    }

    DesktopOptions m_options;
    std::string m_dir;
    bool m_busSet = false;
    std::string m_busBefore;  // the address before the desktop's own ("": none)
    mutable QPoint m_lastClick{-1, -1};
    mutable QPoint m_lastTitleBarClose{-1, -1};
    mutable std::chrono::steady_clock::time_point m_lastClickAt;
    std::unique_ptr<XvfbServer> m_x;
    childproc::Background m_wm;
    childproc::Background m_dbus;
};

// What the screen shows now (the X server's pixels of the whole screen).
inline QImage screenNow() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// The share of the pixels of `area` (screen coordinates) that two screens have alike.
inline double alike(const QImage& a, const QImage& b, QRect area) {
    area &= a.rect() & b.rect();
    if (area.isEmpty()) return 0;
    qint64 same = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) same += a.pixel(x, y) == b.pixel(x, y);
    return double(same) / (qint64(area.width()) * area.height());
}
