// The local two-tier server, started detached in its folder, outlives the client.
#include "apptest.h"
#include "lib_base/assertion.h"
#include "tests/support/loopback.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Whether the process runs (a zombie left to its reaper counts as ended).
bool processRuns(long pid) {
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) return false;
    const std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] != 'Z';
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

TEST(LocalServerTest, StartedDetachedInItsFolderAndOutlivesTheClient) {
    AppEnv env;
    const fs::path serverDir = fs::path(env.dir) / "srv";
    fs::create_directories(serverDir);
    fs::copy_file(LF_FAKE_APPSERVER, serverDir / "appserver");
    fs::permissions(serverDir / "appserver", fs::perms::owner_all);
    int port = 0;
    ::close(listenOnLoopback(&port));
    ::setenv("LF_FAKE_SERVER_PORT", std::to_string(port).c_str(), 1);
    ::setenv("LF_FAKE_SERVER_DELAY_MS", "1200", 1);

    long pid = 0;
    {
        auto app = std::make_unique<AppHolder>(
            std::vector<std::string>{"/opt/lf/lumenfront", "-m", "-W=" + serverDir.string()}, env.socket());
        (*app)->setBrand('B');
        (*app)->parseCommandLine();
        (*app)->setPort(static_cast<quint16>(port));
        const auto begin = std::chrono::steady_clock::now();
        ASSERT_NO_THROW((*app)->startLocalServer());
        // it returned only once the server listened
        EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1000));
        pid = (*app)->localServerPid();
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(waitFor([&] { return fs::exists(serverDir / "accepted.txt"); }, std::chrono::seconds(5)));
        EXPECT_EQ((*app)->serverProcess()->state(), QProcess::NotRunning);   // no handle kept
    }
    // The client is gone; the server runs on, started in its own folder with "-daemon".
    const std::string started = readAll((serverDir / "started.txt").string());
    EXPECT_EQ(started, std::to_string(pid) + "\n" + serverDir.string() + "\n");
    EXPECT_TRUE(processRuns(pid));
    const int fd = connectToLoopback(port);
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    EXPECT_TRUE(waitFor([&] { return !processRuns(pid); }, std::chrono::seconds(10)));
    ::unsetenv("LF_FAKE_SERVER_PORT");
    ::unsetenv("LF_FAKE_SERVER_DELAY_MS");
}

TEST(LocalServerTest, MissingProgramIsErr0011) {
    AppEnv env;
    AppHolder app({"/opt/lf/lumenfront", "-m", "-W=" + env.dir + "/empty"}, env.socket());
    app->setBrand('B');
    app->parseCommandLine();
    try {
        app->startLocalServer();
        ADD_FAILURE() << "started";
    } catch (const TRemoteException& e) {
        EXPECT_EQ(std::string(e.text()).rfind("ERR0011: Erro executando ", 0), 0u) << e.text();
        EXPECT_NE(std::string(e.text()).find("COMMAND=" + env.dir + "/empty/appserver"), std::string::npos);
    }
    EXPECT_EQ(app->localServerPid(), 0);
}
