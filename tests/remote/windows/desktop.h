#pragma once
// A private desktop for one test: Xvfb of 1280 x 1024 with the jwm window manager, and the xcb
// platform for the application the test builds afterwards; real X input through xdotool, and the
// screen's pixels as the X server holds them.
#include "sessiontest.h"
#include "tests/support/childproc.h"
#include "tests/support/xvfb.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

class Desktop {
public:
    Desktop() {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/lf-desk-XXXXXX";
        char* made = ::mkdtemp(tmpl.data());
        m_dir = made ? made : "/tmp";
        m_x = std::make_unique<XvfbServer>(m_dir, std::vector<std::string>{"1280x1024x24"});
        if (!m_x->failure.empty()) {
            failure = m_x->failure;
            return;
        }
        ::setenv("DISPLAY", m_x->display.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        // The window manager is up once it has announced what it supports on the root window.
        const bool up = pumpUntil(startWindowManager(m_wm, {"jwm"}, m_dir + "/jwm.log", m_dir + "/root.txt"), 20s);
        if (!up) failure = "jwm did not start: " + readAll(m_dir + "/jwm.log");
    }
    ~Desktop() {
        m_wm.stop();
        m_x.reset();
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::unsetenv("DISPLAY");
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Makes the widget's top-level window the active one (asked again until the manager agrees).
    bool activate(QWidget* w) const {
        QWidget* top = w->window();
        return pumpUntil(
            [&] {
                xdotool({"windowactivate", "--sync", std::to_string(top->winId())});
                pumpFor(100ms);
                return top->isActiveWindow();
            },
            20s);
    }
    // Presses keys in the active window.
    void key(const std::string& keys) const { xdotool({"key", "--delay", "50", keys}); }
    // A real left click at the widget's point. The pointer is placed relative to the top-level X
    // window: where the window manager put its frame is the X server's to know, while the toolkit's
    // idea of it can lag behind a move on a loaded machine.
    void click(QWidget* w, QPoint at) const {
        QWidget* top = w->window();
        const QPoint p = w->mapTo(top, at);
        xdotool({"mousemove", "--window", std::to_string(top->winId()), "--sync", std::to_string(p.x()),
                 std::to_string(p.y()), "click", "1"});
    }

    // The window the window manager holds active (_NET_ACTIVE_WINDOW), as a decimal id.
    std::string activeWindow() const {
        xdotool({"getactivewindow"});
        std::string out = readAll(m_dir + "/xdotool.out");
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }

    std::string failure;

private:
    void xdotool(std::vector<std::string> args) const {
        args.insert(args.begin(), "xdotool");
        childproc::run(args, m_dir + "/xdotool.out", "", 10000);
    }
    std::string m_dir;
    std::unique_ptr<XvfbServer> m_x;
    childproc::Background m_wm;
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

