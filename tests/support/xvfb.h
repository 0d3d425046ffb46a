#pragma once
// A private Xvfb for tests that need a real X server: its own display number (Xvfb reports it once
// it is ready, and a client's connection set-up must then succeed), the screens given, no TCP, and
// no reset when its last client leaves (a reset races with the next client's connection: a check
// that disconnects before the window manager connects would otherwise refuse the manager).
// `failure` says why it did not start (with Xvfb's own output), for LF_UNAVAILABLE.
#include "tests/support/childproc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// Whether the window manager on $DISPLAY has set its supported hints on the root window. xprop
// also ends with 0 while the property is not there yet, so its output (written to `scratch`) is read.
inline bool windowManagerUp(const std::string& scratch) {
    return childproc::run({"xprop", "-root", "_NET_SUPPORTED"}, scratch, "", 5000) == 0 &&
           childproc::fileText(scratch).find("ATOM") != std::string::npos;
}

// Whether the X server of display `number` accepts a client: the connection set-up (no
// authorisation) over its local socket, the abstract one first as the X libraries do, answered
// with success within `timeoutMs`.
inline bool xDisplayAnswers(int number, int timeoutMs) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    for (bool abstract : {true, false}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const size_t offset = abstract ? 1 : 0;
        std::memcpy(addr.sun_path + offset, path.c_str(), path.size());
        const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
        bool ok = false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) {
            // byte order 'l', protocol 11.0, empty authorisation name and data
            const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            pollfd p{fd, POLLIN, 0};
            unsigned char status = 0;
            ok = ::write(fd, setup, sizeof setup) == ssize_t(sizeof setup) && ::poll(&p, 1, timeoutMs) == 1 &&
                 ::read(fd, &status, 1) == 1 && status == 1;
        }
        ::close(fd);
        if (ok) return true;
    }
    return false;
}

// Starts the window manager `wm` with `args` (its output to `log`) and returns the check for the
// wait on it: true once it is up; a manager that ended (it could not open the display) is started
// again, at most twice.
inline std::function<bool()> startWindowManager(childproc::Background& wm, std::vector<std::string> args,
                                                std::string log, std::string scratch) {
    wm.start(args, log);
    return [&wm, args = std::move(args), log = std::move(log), scratch = std::move(scratch), starts = 1]() mutable {
        if (!wm.running() && starts < 3) {
            ++starts;
            wm.start(args, log);
        }
        return windowManagerUp(scratch);
    };
}

class XvfbServer {
public:
    // `screens`: one "WxHxD" per X screen.
    XvfbServer(const std::string& dir, const std::vector<std::string>& screens) : m_output(dir + "/xvfb.out") {
        for (int attempt = 0; attempt < 10 && display.empty(); ++attempt)
            display = start(screens, 100 + int((unsigned(::getpid()) * 7u + unsigned(attempt) * 37u) % 800u));
        if (display.empty()) failure = "Xvfb did not start: " + m_refused + text();
    }
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    std::string display;  // ":N", empty when it did not start
    std::string failure;

private:
    std::string text() const { return childproc::fileText(m_output); }
    std::string start(const std::vector<std::string>& screens, int number) {
        // No auto-repeat: the tests' keys are pressed and released by xdotool, which a loaded machine
        // can hold up between the two past the repeat delay; the X server then typed the key again
        // (a digit seven times in a field, an Escape held through a stopped tool), which no person's
        // keystroke makes.
        std::vector<std::string> args{"Xvfb", ":" + std::to_string(number), "-displayfd", "1", "-nolisten", "tcp",
                                      "-noreset", "-r"};
        for (size_t i = 0; i < screens.size(); ++i) {
            args.push_back("-screen");
            args.push_back(std::to_string(i));
            args.push_back(screens[i]);
        }
        m_pid = childproc::start(args, m_output);
        for (int i = 0; i < 200 && m_pid > 0; ++i) {  // at most 10 s
            std::ifstream in(m_output);
            std::string line;
            std::getline(in, line);
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
                // ready by its own word; a display that does not answer a client is left for the next number
                for (int j = 0; j < 20; ++j) {
                    if (xDisplayAnswers(std::stoi(line), 500)) return ":" + line;
                    if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                        m_pid = -1;
                        return {};
                    }
                    ::usleep(100000);
                }
                m_refused += "display :" + line + " did not answer a client: " + text() + "\n";
                stop();
                return {};
            }
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;  // a taken number: the next is tried
                return {};
            }
            ::usleep(50000);
        }
        stop();
        return {};
    }
    void stop() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            childproc::wait(m_pid, 5000);
            m_pid = -1;
        }
    }
    std::string m_output;
    std::string m_refused;  // displays that reported ready but did not answer
    pid_t m_pid = -1;
};
