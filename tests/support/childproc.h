#pragma once
// Real peers for the tests (openssl, md5sum...): a program run to its end with a bounded wait, and a
// program left running in the background (a server) that is stopped by its process id. Programs
// are started with an argument list, never through a shell. Output goes to a file the caller names.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace childproc {

// Starts the program; stdin from /dev/null (or `input`), stdout and stderr into `output` (or
// /dev/null; stderr into `errors` when that is given). Returns the process id, or -1.
inline pid_t start(const std::vector<std::string>& args, const std::string& output = "",
                   const std::string& input = "", const std::string& errors = "") {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errors.empty())
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits at most `timeoutMs` for the process; a process still running then is killed. Returns its
// exit status, or -1 when it did not end normally.
inline int wait(pid_t pid, int timeoutMs) {
    if (pid <= 0) return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0) return -1;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// Whether the process still runs; an ended one is left for wait() to collect (its status kept).
inline bool alive(pid_t pid) {
    if (pid <= 0) return false;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    return info.si_pid == 0;
}

// How long a peer (a server program a test starts) may take to get ready, and to show what a test
// waits for in its output: generous, because on a loaded machine, and more so in a sanitizer build,
// programs start and answer slowly; every wait ends as soon as its condition holds, so a quiet run
// is not slower.
inline constexpr int kPeerLimitMs = 60000;

// Polls `ready` until it holds (true), `alive` says the program has ended (false), or `limitMs` has
// passed (false).
template <class Ready, class Alive>
bool waitUntil(Ready ready, Alive alive, int limitMs = kPeerLimitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        if (ready()) return true;
        if (!alive()) return ready();  // what it wrote before it ended counts
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Runs the program to its end (at most `timeoutMs`); its exit status or -1.
inline int run(const std::vector<std::string>& args, const std::string& output = "", const std::string& input = "",
               int timeoutMs = kPeerLimitMs) {
    return wait(start(args, output, input), timeoutMs);
}

// A program running in the background for the life of the object; stopped with SIGTERM (then
// SIGKILL) by its own process id.
class Background {
public:
    Background() = default;
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    ~Background() { stop(); }

    bool start(const std::vector<std::string>& args, const std::string& output) {
        stop();
        m_pid = childproc::start(args, output);
        return m_pid > 0;
    }
    bool running() {
        if (m_pid <= 0) return false;
        int status;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return false;
        }
        return true;
    }
    // Waits until `ready` holds while the program runs (see waitUntil).
    template <class Ready>
    bool waitReady(Ready ready, int limitMs = kPeerLimitMs) {
        return waitUntil(ready, [this] { return running(); }, limitMs);
    }
    void stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        if (wait(m_pid, 3000) == -1) { /* killed by wait */ }
        m_pid = -1;
    }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

// The whole text of a file a program wrote (its output, a property it was asked to print), or "".
inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace childproc
