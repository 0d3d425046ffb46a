// A 4GL program in a page of the main session's workspace folder, on a real X server (a private
// Xvfb with jwm, real X input): the main session runs a menu's folder against one test server,
// the 4GL session the demonstration's 4GL screen against another, both answering (the 4GL one at
// once, or 150 ms after each request the client waits for). "Incluir" clicked, then the window
// manager's close of the folder (Alt+F4) or a click on the page's tab close button: the 4GL page
// refuses it as its own window does ("Cannot be stopped !"), no question to end a session comes
// (the main session's server, quiet while it waits for the user, is not the page's), and both
// sessions go on.
#include "fourglsession.h"
#include "silentquestion.h"

#include "remote/4gl/actions4gl.h"
#include "remote/windows/messagebox.h"
#include "remote/windows/silentserver.h"
#include "remote/windows/workspace.h"
#include "tests/server/codec.h"
#include "tests/server/demo.h"
#include "tests/support/desktop.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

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
        const bool waited = (r.message.code & wire::BIT_COMMIT) || ts::clientWaitsWithoutCommit(r.message.code);
        if (waited && r.message.code != wire::ZR_RETURN && delayMs > 0)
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
                {{1, wire::ZR_CREATEWORKSPACEFOLDER, {f::HandleC(demo::kWorkspaceFolder), f::HandleC(1)}},
                 {demo::kWorkspaceFolder, wire::ZR_SETPARENTWINDOW, {f::HandleC(0)}},
                 {demo::kWorkspaceFolder, wire::ZR_SETTEXT, {f::String("Principal")}},
                 {demo::kWorkspaceFolder,
                  wire::ZR_SETBOUNDS,
                  {f::Boolean(false), f::Coords(demo::kWorkspaceX), f::Coords(demo::kWorkspaceY),
                   f::Coords(demo::kWorkspaceWidth), f::Coords(demo::kWorkspaceHeight)}},
                 {demo::kWorkspaceFolder, wire::ZR_SHOW, {}},
                 {1,
                  wire::ZR_CREATEWORKSPACE,
                  {f::HandleC(demo::kWorkspace), f::HandleC(demo::kWorkspaceFolder)}},
                 {demo::kWorkspace, wire::ZR_SETPARENTWINDOW, {f::HandleC(demo::kWorkspaceFolder)}},
                 {demo::kWorkspace, wire::ZR_SETTEXT, {f::String("Menu")}},
                 {demo::kWorkspace, wire::ZR_WS_SETBUTTONCLOSETAB, {f::Boolean(true)}},
                 // a question that ends the pack, as a program's first screen ends with one
                 {1, wire::ZR_LISTDRIVES, {}}},
                {}),
            ts::Server::Options{.acceptWithin = 60s});
        server->start();
    }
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

// The 4GL program in the page of the main session's workspace, as a server hosts one: the main
// session's server builds the folder and its workspace and asks (ZR_CREATESESSION) for a session
// whose parent is that workspace; then it waits for its user with nothing more to say, its
// announcement's exchange left open as servers leave it. Some seconds later the person closes the
// page (its tab's close button, or Alt+F4 on the folder): the close is the workspace's, and goes to
// the main session's server once, with no question about a server that only waits for its user.
// With that server stopped (the close never answered) the question does come, once the hang
// rule's time has passed, and "Sim" ends the session it asks about (the main one, which takes the
// program's page with it).
struct HostingServer {
    Responder responder;
    std::unique_ptr<ts::Server> server;
    std::atomic<bool> createSession{false};
    std::atomic<bool> stopped{false};
    std::atomic<int> closes{0};

    explicit HostingServer(int answerDelayMs) {
        namespace f = ts::f;
        responder.quiet = std::chrono::seconds(120);
        responder.answerDelay = std::chrono::milliseconds(answerDelayMs);
        server = std::make_unique<ts::Server>(
            responder.script(
                {{1, wire::ZR_CREATEWORKSPACEFOLDER, {f::HandleC(demo::kWorkspaceFolder), f::HandleC(1)}},
                 {demo::kWorkspaceFolder, wire::ZR_SETPARENTWINDOW, {f::HandleC(0)}},
                 {demo::kWorkspaceFolder, wire::ZR_SETTEXT, {f::String("Principal")}},
                 {demo::kWorkspaceFolder,
                  wire::ZR_SETBOUNDS,
                  {f::Boolean(false), f::Coords(demo::kWorkspaceX), f::Coords(demo::kWorkspaceY),
                   f::Coords(demo::kWorkspaceWidth), f::Coords(demo::kWorkspaceHeight)}},
                 {demo::kWorkspaceFolder, wire::ZR_SHOW, {}},
                 {1,
                  wire::ZR_CREATEWORKSPACE,
                  {f::HandleC(demo::kWorkspace), f::HandleC(demo::kWorkspaceFolder)}},
                 {demo::kWorkspace, wire::ZR_SETPARENTWINDOW, {f::HandleC(demo::kWorkspaceFolder)}},
                 {demo::kWorkspace, wire::ZR_SETTEXT, {f::String("Menu")}},
                 {demo::kWorkspace, wire::ZR_WS_SETBUTTONCLOSETAB, {f::Boolean(true)}},
                 {1, wire::ZR_LISTDRIVES, {}}},
                [this](ts::Session& s, const ts::Message& m, bool&) {
                    if (m.code == wire::ZR_RETURN && m.objectId == 1 && !std::exchange(m_asked, true)) {
                        // the program's page, once the test has pointed the client at its server
                        const auto end = std::chrono::steady_clock::now() + kClientLimit;
                        while (!createSession && std::chrono::steady_clock::now() < end)
                            std::this_thread::sleep_for(5ms);
                        s.sendPack({{1,
                                     wire::ZR_CREATESESSION,
                                     {ts::f::String("DEMO4GL"), ts::f::HandleC(demo::kWorkspace),
                                      ts::f::String("DEMO.4gl"), ts::f::StringList({}), ts::f::String("")}}});
                        return true;
                    }
                    if (m.code == wire::ZR_WORKSPACECLOSE) {
                        ++closes;
                        return stopped.load();  // stopped: never answered
                    }
                    return false;
                }),
            ts::Server::Options{.acceptWithin = 60s});
        server->start();
    }

private:
    bool m_asked = false;
};

class FourGLInAWorkspace : public ::testing::TestWithParam<std::tuple<Close, int>> {
protected:
    void SetUp() override {
        if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    }
    // The folder with the program's session open in it, its main window waiting for the user; the
    // main session's server then quiet for three seconds.
    bool open(FourGLClient& client, HostingServer& host, ts::Server& fourGLServer, TWorkspaceFolder*& folder,
              TTerminalMessageHook*& fourGL, std::string& why) {
        if (!pumpUntil([&] {
                if (client.ended()) return true;
                auto* h = qobject_cast<TWorkspaceFolderHook*>(client.session->findObjectHook(demo::kWorkspaceFolder));
                folder = h ? h->folder() : nullptr;
                return folder && folder->count() > 0 && folder->isVisible() && folder->tabsClosable();
            }) ||
            client.ended()) {
            why = "no folder: " + host.server->wait(1s).text();
            return false;
        }
        (*client.app)->setPort(fourGLServer.port());
        host.createSession = true;
        t4JSMainWindow* main = nullptr;
        if (!pumpUntil([&] {
                if (client.ended()) return true;
                fourGL = nullptr;
                for (int n : client.terminal->sessionNumbers())
                    if (TTerminalThread* t = client.terminal->session(n); t && t->hook() != client.session)
                        fourGL = t->hook();
                auto* state = fourGL ? TSessionHookState::of(fourGL) : nullptr;
                auto* app = state ? qobject_cast<t4JSApplication*>(state->fourGLApplication.data()) : nullptr;
                main = app ? app->currentMainWindow() : nullptr;
                return main && main->objectId() == demo::kFourGLMain && main->hasPendingRequest() && main->isVisible();
            }) ||
            client.ended()) {
            why = "no 4GL program: " + fourGLServer.wait(1s).text();
            return false;
        }
        pumpFor(3s);  // the main session's server waits for its user, saying nothing
        return true;
    }
    void close(TWorkspaceFolder* folder, Close how) {
        desktop.activate(folder);
        if (how == Close::AltF4) {
            desktop.key("alt+F4");
        } else if (QWidget* button = folder->tabBar()->tabButton(folder->currentIndex(), QTabBar::RightSide)) {
            desktop.click(button);
        }
    }
    Desktop desktop;
};

TEST_P(FourGLInAWorkspace, ThePagesCloseGoesToItsServerWithoutAQuestion) {
    const auto [how, delayMs] = GetParam();
    std::atomic<int> fourGLDelay{delayMs};
    HostingServer host(delayMs);
    const std::unique_ptr<ts::Server> fourGLServer = demoServer(fourGLDelay);
    {
        FourGLClient client(host.server->port(), {}, QStringLiteral("MENU"));
        setBoxShower({});  // the real box: a question would show
        TWorkspaceFolder* folder = nullptr;
        TTerminalMessageHook* fourGL = nullptr;
        std::string why;
        ASSERT_TRUE(open(client, host, *fourGLServer, folder, fourGL, why)) << why;
        ASSERT_EQ(silentserver::silentForMs(client.session), 0) << "an idle main session reads as silent";
        close(folder, how);
        EXPECT_TRUE(pumpUntil([&] { return host.closes.load() >= 1 || silentquestion::shown(client.session); }))
            << "the close did not reach the main session's server";
        EXPECT_EQ(silentquestion::shown(client.session), nullptr) << "a question came about a live server";
        // Past the hang rule's time, still no question, and the close went once.
        pumpFor(std::chrono::milliseconds(silentserver::kSilentServerMs + 500));
        EXPECT_EQ(silentquestion::shown(client.session), nullptr) << "a question came about a live server";
        EXPECT_FALSE(silentserver::asking(client.session));
        EXPECT_EQ(host.closes.load(), 1);
        EXPECT_EQ(client.terminal->sessionCount(), 2);
    }
    fourGLServer->wait(1s);
    host.server->wait(1s);
}

TEST_P(FourGLInAWorkspace, WithItsServerStoppedTheCloseAsksAndSimEndsThatSession) {
    const Close how = std::get<0>(GetParam());
    const int delayMs = std::get<1>(GetParam());
    std::atomic<int> fourGLDelay{delayMs};
    HostingServer host(delayMs);
    const std::unique_ptr<ts::Server> fourGLServer = demoServer(fourGLDelay);
    {
        FourGLClient client(host.server->port(), {}, QStringLiteral("MENU"));
        setBoxShower({});
        TWorkspaceFolder* folder = nullptr;
        TTerminalMessageHook* fourGL = nullptr;
        std::string why;
        ASSERT_TRUE(open(client, host, *fourGLServer, folder, fourGL, why)) << why;
        host.stopped = true;
        auto closed = std::chrono::steady_clock::now();
        std::chrono::milliseconds askedAfter{0};
        std::string failure;
        // The question runs a modal loop of its own: it is answered from a step inside that loop.
        ASSERT_TRUE(silentquestion::closeUntilAsked(
            desktop, client, folder,
            [&] {
                closed = std::chrono::steady_clock::now();
                close(folder, how);
            },
            [&](TMessageBox* box) {
                askedAfter = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closed);
                failure = silentquestion::answer(desktop, box, silentquestion::Answer::ClickYes);
            },
            why, [&] { return "closes received " + std::to_string(host.closes.load()); }))
            << why;
        EXPECT_EQ(failure, "");
        EXPECT_GE(askedAfter.count(), silentserver::kSilentServerMs) << "the question came before the hang rule's time";
        // The main session ends as the user's end, and the program's page with it.
        ASSERT_TRUE(pumpUntil([&] { return client.ended(); }));
        EXPECT_EQ(client.terminal->exitCode(), -1);
        EXPECT_EQ(host.closes.load(), 1);
    }
    fourGLServer->wait(1s);
    host.server->wait(1s);
}

INSTANTIATE_TEST_SUITE_P(OnTheDesktop, FourGLInAWorkspace,
                         ::testing::Combine(::testing::Values(Close::AltF4, Close::TabButton), ::testing::Values(0, 150)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Close::AltF4 ? "AltF4" : "TabButton") +
                                    "Delay" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace
