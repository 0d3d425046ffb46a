// The help balloon beside its anchor on a real X server: a private Xvfb with three screens of
// different sizes (no window manager, so positions are exact), the client on the xcb platform.
// Without Xvfb the test is unavailable (skipped; under CI=true it fails with Xvfb's own output).
#include "remote/windows/helpdialogs.h"
#include "tests/support/unavailable.h"
#include "tests/support/xvfb.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

TEST(BalloonOnXvfb, PlacedInOrderBesideItsAnchorOnScreensOfSeveralSizes) {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/lf-balloon-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl.data()) ? tmpl : "/tmp";
    struct Cleanup {
        std::string dir;
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } cleanup{dir};
    XvfbServer server(dir, {"320x240x24", "800x600x24", "1280x1024x24"});
    if (server.display.empty()) LF_UNAVAILABLE(server.failure);
    ::setenv("DISPLAY", server.display.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int argc = 1;
    std::string name = "test_remote_windows_xvfb";
    char* argv[] = {name.data(), nullptr};
    QApplication app(argc, argv);
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 3);
    const int w = 235, h = 170;
    for (QScreen* screen : screens) {
        const int W = screen->virtualGeometry().width(), H = screen->virtualGeometry().height();
        SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
        struct Case {
            const char* where;
            QRect anchor;
            QPoint expected;
        };
        std::vector<Case> cases = {
            {"below", {10, 10, 100, 24}, {10, 33}},
            {"above, at the bottom of the screen", {10, H - 40, 100, 24}, {10, H - 40 - h}},
        };
        const QPoint centred(W / 2 - w / 2, H / 2 - h / 2);
        // at the right edge: left of it at its bottom when the screen is wide enough
        cases.push_back({"at the right edge", {W - 110, 10, 100, 40}, W - 110 - w > 0 ? QPoint(W - 110 - w, 49) : centred});
        // at the bottom right: above and left when the screen has room for it, else centred
        const QPoint aboveLeft(W - 110 - w, H - 40 - h);
        cases.push_back({"bottom right", {W - 110, H - 40, 100, 24},
                         aboveLeft.x() > 0 ? aboveLeft : centred});
        cases.push_back({"centred when nothing fits", {0, 0, W, H}, centred});
        for (const Case& c : cases) {
            SCOPED_TRACE(c.where);
            QWidget anchor(nullptr, Qt::FramelessWindowHint);
            anchor.setScreen(screen);
            anchor.setGeometry(c.anchor);
            anchor.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor, 5000));
            ASSERT_EQ(anchor.mapToGlobal(QPoint(0, 0)), c.anchor.topLeft());
            auto* balloon = new THelpBaloon(&anchor);
            QPoint shownAt(-1000, -1000);
            bool helped = false;
            QObject::connect(balloon, &THelpBaloon::f1pressed, [&] { helped = true; });
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (!balloon->isVisible() || !QTest::qWaitForWindowExposed(balloon, 10)) return;
                poll.stop();
                shownAt = balloon->geometry().topLeft();
                QTest::keyClick(balloon, Qt::Key_F1);
            });
            poll.start(20);
            balloon->showHelp(QStringLiteral("Campo"), {QStringLiteral("Ajuda do campo.")}, {});
            EXPECT_EQ(shownAt, c.expected);
            EXPECT_TRUE(helped);
            delete balloon;
        }
    }
}

}  // namespace
