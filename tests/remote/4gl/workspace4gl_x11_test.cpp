// A 4GL program in a page of the main session's workspace folder, on a real X server (a private
// Xvfb with jwm, real X input): the main session runs a menu's folder against one test server,
// the 4GL session the demonstration's 4GL screen against another, both answering (the 4GL one at
// once, or 150 ms after each request the client waits for). "Incluir" clicked, then the window
// manager's close of the folder (Alt+F4) or a click on the page's tab close button: the 4GL page
// refuses it as its own window does ("Cannot be stopped !"), no question to end a session comes
// (the main session's server, quiet while it waits for the user, is not the page's), and both
// sessions go on.
#include "fourglsession.h"

#include "remote/4gl/actions4gl.h"
#include "remote/windows/silentserver.h"
#include "remote/windows/workspace.h"
#include "tests/server/codec.h"
#include "tests/server/demo.h"
#include "tests/support/desktop.h"
#include "tests/support/unavailable.h"

#include <QPointer>
#include <QTabBar>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

namespace demo = ts::demo;

// A demonstration server whose answers to what the client waits for come `delayMs` late.
std::unique_ptr<ts::Server> demoServer(std::atomic<int>& delayMs) {
    demo::Options options;
    options.onReceived = [&delayMs](const ts::Received& r) {
        const bool waited = (r.message.code & ts::kBitCommit) || ts::clientWaitsWithoutCommit(r.message.code);
        if (waited && r.message.code != ts::kReturn && delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
    };
    ts::Script script;
    script.timeout(std::chrono::seconds(60)).expectHello({}, true).reply(ts::BrokerReply::accept());
    demo::addDemo(script, options);
    auto server = std::make_unique<ts::Server>(std::move(script), ts::Server::Options{.acceptWithin = 60s});
    server->start();
    return server;
}

// The main session's server: the folder (closable tabs) and its workspace, then nothing more to say
// until the client asks - a program that waits for the user, its session idle.
struct MainServer {
    Responder responder;
    std::unique_ptr<ts::Server> server;
    MainServer() {
        namespace f = ts::f;
        responder.quiet = std::chrono::seconds(120);  // the test's whole time: it speaks only when asked
        server = std::make_unique<ts::Server>(
            responder.script(
                {{1, demo::kCreateWorkspaceFolder, {f::HandleC(demo::kWorkspaceFolder), f::HandleC(1)}},
                 {demo::kWorkspaceFolder, demo::kSetParentWindow, {f::HandleC(0)}},
                 {demo::kWorkspaceFolder, demo::kSetText, {f::String("Principal")}},
                 {demo::kWorkspaceFolder, demo::kSetBounds,
                  {f::Boolean(false), f::Coords(demo::kWorkspaceX), f::Coords(demo::kWorkspaceY),
                   f::Coords(demo::kWorkspaceWidth), f::Coords(demo::kWorkspaceHeight)}},
                 {demo::kWorkspaceFolder, demo::kShow, {}},
                 {1, demo::kCreateWorkspace, {f::HandleC(demo::kWorkspace), f::HandleC(demo::kWorkspaceFolder)}},
                 {demo::kWorkspace, demo::kSetParentWindow, {f::HandleC(demo::kWorkspaceFolder)}},
                 {demo::kWorkspace, demo::kSetText, {f::String("Menu")}},
                 {demo::kWorkspace, kSetCloseButtons, {f::Boolean(true)}},
                 // a question that ends the pack, as a program's first screen ends with one
                 {1, kListDrives, {}}},
                {}),
            ts::Server::Options{.acceptWithin = 60s});
        server->start();
    }
    static constexpr uint16_t kSetCloseButtons = 0x0476, kListDrives = 0x8477;  // ZR_WS_SETBUTTONCLOSETAB, ZR_LISTDRIVES
};

enum class Close { AltF4, TabButton };

class FourGLPageOnTheDesktop : public ::testing::TestWithParam<std::tuple<Close, int>> {
protected:
    void SetUp() override {
        if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    }
    Desktop desktop;
};

TEST_P(FourGLPageOnTheDesktop, ItsCloseIsRefusedWithoutAQuestion) {
    const auto [how, delayMs] = GetParam();
    std::atomic<int> fourGLDelay{0};
    MainServer mainServer;
    const std::unique_ptr<ts::Server> fourGLServer = demoServer(fourGLDelay);
    {
        FourGLClient client(mainServer.server->port(), {}, QStringLiteral("MENU"));
        TWorkspaceFolder* folder = nullptr;
        ASSERT_TRUE(pumpUntil(
            [&] {
                if (client.ended()) return true;
                auto* h = qobject_cast<TWorkspaceFolderHook*>(client.session->findObjectHook(demo::kWorkspaceFolder));
                folder = h ? h->folder() : nullptr;
                return folder && folder->count() > 0;
            },
            60s) &&
                    !client.ended())
            << mainServer.server->wait(1s).text();
        ASSERT_TRUE(pumpUntil([&] { return folder->isVisible() && folder->tabsClosable(); }, 10s))
            << "visible " << folder->isVisible() << ", closable tabs " << folder->tabsClosable();
        // The 4GL program opens in a page of the folder, on its own server.
        (*client.app)->setPort(fourGLServer->port());
        TTerminalMessageHook* fourGL = client.terminal->createSession(QStringLiteral("DEMO4GL"), QStringLiteral("DEMO.4gl"),
                                                                      {}, folder, false, nullptr, nullptr);
        ASSERT_NE(fourGL, nullptr);
        t4JSMainWindow* main = nullptr;
        ASSERT_TRUE(pumpUntil(
            [&] {
                auto* state = client.ended() ? nullptr : TSessionHookState::of(fourGL);
                auto* app = state ? qobject_cast<t4JSApplication*>(state->fourGLApplication.data()) : nullptr;
                main = app ? app->currentMainWindow() : nullptr;
                return client.ended() || (main && main->objectId() == demo::kFourGLMain && main->hasPendingRequest() &&
                                          main->isVisible());
            },
            60s) &&
                    !client.ended())
            << fourGLServer->wait(1s).text();
        // The main session's server has had nothing to say for a while, waiting for the user: the
        // session reads as waiting that long (where the folder's close asked about the wrong server).
        pumpUntil([&] { return silentserver::silentForMs(client.session) >= silentserver::kSilentServerMs; }, 5s);
        fourGLDelay = delayMs;
        t4JSAction* action = main->topManager()->findByCaption(QStringLiteral("Incluir"));
        QWidget* include = action ? action->button() : nullptr;
        ASSERT_NE(include, nullptr);
        ASSERT_TRUE(desktop.activate(folder));
        desktop.click(include);
        ASSERT_TRUE(pumpUntil([&] { return !main->hasPendingRequest(); }, 10s)) << "Incluir was not submitted";
        bool refused = false;
        for (int attempt = 0; attempt < 3 && !refused && client.boxes.boxes.empty(); ++attempt) {
            ASSERT_TRUE(desktop.activate(folder));
            if (how == Close::AltF4) {
                desktop.key("alt+F4");
            } else {
                QWidget* button = folder->tabBar()->tabButton(folder->currentIndex(), QTabBar::RightSide);
                ASSERT_NE(button, nullptr) << "the page has no close button";
                desktop.click(button);
            }
            refused = pumpUntil([&] { return main->errorText() == QStringLiteral("Cannot be stopped !") ||
                                             !client.boxes.boxes.empty(); },
                                10s);
        }
        EXPECT_TRUE(client.boxes.boxes.empty())
            << "a question came: " << client.boxes.boxes.front().text.toStdString() << "; the main session silent for "
            << silentserver::silentForMs(client.session) << " ms, the 4GL session for "
            << silentserver::silentForMs(fourGL) << " ms";
        EXPECT_TRUE(refused) << main->errorText().toStdString();
        EXPECT_EQ(client.terminal->sessionCount(), 2);
    }
    fourGLServer->wait(1s);
    mainServer.server->wait(1s);
}

INSTANTIATE_TEST_SUITE_P(OnTheDesktop, FourGLPageOnTheDesktop,
                         ::testing::Combine(::testing::Values(Close::AltF4, Close::TabButton), ::testing::Values(0, 150)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Close::AltF4 ? "AltF4" : "TabButton") +
                                    "Delay" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace
