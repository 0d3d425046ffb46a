#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

constexpr size_t kOutputLimit = 4u << 20;
constexpr size_t kErrorLimit = 64u << 10;

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The parent's environment with the given entries put in place of those of the same name.
std::vector<std::string> childEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& c : changes)
            if (c.substr(0, c.find('=')) == name) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), changes.begin(), changes.end());
    return env;
}

struct Pipe {
    int fd[2] = {-1, -1};
    bool open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
    void closeEnd(int i) {
        if (fd[i] >= 0) ::close(fd[i]);
        fd[i] = -1;
    }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
};

void drain(int& fd, std::string& into, size_t limit) {
    char buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        size_t room = into.size() < limit ? limit - into.size() : 0;
        into.append(buffer, std::min(room, static_cast<size_t>(n)));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         int timeoutMs, const std::vector<std::string>& environment, const std::atomic<bool>* cancel) {
    ProcessResult result;
    Pipe out, err;
    if (!out.open() || !err.open()) return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env = childEnvironment(environment);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return result;
    result.started = true;
    out.closeEnd(1);
    err.closeEnd(1);

    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    const auto step = [&] { return cancel ? std::min(remainingMs(deadline), 50) : remainingMs(deadline); };
    int& outFd = out.fd[0];
    int& errFd = err.fd[0];
    while ((outFd >= 0 || errFd >= 0) && remainingMs(deadline) > 0) {
        if (cancelled()) {
            deadline = Clock::now();  // killed below, as at the time-out
            break;
        }
        pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        int n = ::poll(fds, 2, step());
        if (n < 0 && errno != EINTR) break;
        if (n <= 0) continue;
        if (outFd >= 0 && fds[0].revents) drain(outFd, result.output, kOutputLimit);
        if (errFd >= 0 && fds[1].revents) drain(errFd, result.errors, kErrorLimit);
    }

    // The pipes are closed (or the time is up): wait for the exit within what is left.
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && remainingMs(deadline) > 0 && !cancelled())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == pid) {
        result.finished = true;
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    } else if (done == 0) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return result;
}

std::string findSystemProgram(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return {};
    for (const char* folder : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"}) {
        std::string path = std::string(folder) + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

long residentMemoryKiB() {
    // statm's second field is the resident pages; one read of a short file, no allocation.
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return -1;
    text[n] = 0;
    char* end = nullptr;
    std::strtol(text, &end, 10);
    if (!end || end == text) return -1;
    char* after = nullptr;
    const long pages = std::strtol(end, &after, 10);
    if (after == end || pages < 0) return -1;
    const long pageKiB = ::sysconf(_SC_PAGESIZE) / 1024;
    return pages * (pageKiB > 0 ? pageKiB : 4);
}

} // namespace platform
