#include "platform/launch.h"

#include "platform/serverpath.h"
#include "platform/winerror.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace platform {

namespace {

bool endsWithExe(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".exe";
}

bool executableFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::vector<std::string> splitWindowsCommandLine(std::string_view line) {
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = line.size();
    auto blank = [&](size_t k) { return line[k] == ' ' || line[k] == '\t'; };
    while (i < n && blank(i)) ++i;
    if (i >= n) return out;
    // the program: quotes group, backslashes are literal
    std::string program;
    bool quoted = false;
    for (; i < n && (quoted || !blank(i)); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else
            program += line[i];
    }
    out.push_back(program);
    for (;;) {
        while (i < n && blank(i)) ++i;
        if (i >= n) break;
        std::string arg;
        quoted = false;
        while (i < n && (quoted || !blank(i))) {
            if (line[i] == '\\') {
                size_t slashes = 0;
                while (i < n && line[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && line[i] == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
                continue;
            }
            if (line[i] == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += line[i++];
        }
        out.push_back(arg);
    }
    return out;
}

std::string resolveProgram(const std::string& name, unsigned& error) {
    error = 0;
    if (name.empty()) {
        error = win32::kFileNotFound;
        return std::string();
    }
    const bool path = name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
                      (name.size() >= 2 && name[1] == ':');
    if (path) {
        LocalPath mapped = mapServerPath(name);
        if (mapped.path.empty() || mapped.device) {
            error = mapped.error ? mapped.error : win32::kPathNotFound;
            return std::string();
        }
        std::string candidate = mapped.path;
        struct stat st{};
        if (::stat(candidate.c_str(), &st) != 0 && endsWithExe(candidate))
            candidate = resolveCase(candidate.substr(0, candidate.size() - 4));
        if (::stat(candidate.c_str(), &st) != 0) {
            error = win32FromErrnoForPath(errno, candidate);
            return std::string();
        }
        if (!executableFile(candidate)) {
            error = win32::kAccessDenied;
            return std::string();
        }
        return candidate;
    }
    const std::string bare = endsWithExe(name) ? name.substr(0, name.size() - 4) : name;
    const char* pathVariable = std::getenv("PATH");
    std::string dirs = pathVariable ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t colon = dirs.find(':', start);
        if (colon == std::string::npos) colon = dirs.size();
        std::string dir = dirs.substr(start, colon - start);
        start = colon + 1;
        if (dir.empty() || dir[0] != '/') continue;  // never the current folder
        const std::string candidate = dir + "/" + bare;
        if (executableFile(candidate)) return candidate;
    }
    error = win32::kFileNotFound;
    return std::string();
}

StartedProgram startProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& folder, bool wait) {
    StartedProgram result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    if (argv.empty()) argv.push_back(const_cast<char*>(program.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        result.error = win32FromErrnoForPath(rc, program);
        return result;
    }
    if (wait)
        result.pid = pid;
    else
        leaveProgram(pid);
    return result;
}

void leaveProgram(int pid) {
    // Nobody waits for it: a small thread reaps it so that no zombie is left behind.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

bool programEnded(int pid, int& exitCode) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == 0) return false;
    exitCode = done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

StartedProgram runCommandLine(const std::string& commandLine, bool wait) {
    StartedProgram result;
    std::vector<std::string> arguments = splitWindowsCommandLine(commandLine);
    if (arguments.empty()) {
        result.error = win32::kFileNotFound;
        return result;
    }
    const std::string program = resolveProgram(arguments[0], result.error);
    if (program.empty()) return result;
    arguments[0] = program;
    const std::string folder = program.substr(0, program.rfind('/') + 1);
    return startProgram(program, arguments, folder, wait);
}

} // namespace platform
