#pragma once
// A private Xvfb for tests that need a real X server: its own display number (Xvfb reports it once
// it is ready), the screens given, no TCP. `failure` says why it did not start (with Xvfb's own
// output), for LF_UNAVAILABLE.
#include "tests/support/childproc.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Whether the window manager on $DISPLAY has set its supported hints on the root window. xprop
// also ends with 0 while the property is not there yet, so its output (written to `scratch`) is read.
inline bool windowManagerUp(const std::string& scratch) {
    if (childproc::run({"xprop", "-root", "_NET_SUPPORTED"}, scratch, "", 5000) != 0) return false;
    std::ifstream in(scratch);
    std::stringstream s;
    s << in.rdbuf();
    return s.str().find("ATOM") != std::string::npos;
}

class XvfbServer {
public:
    // `screens`: one "WxHxD" per X screen.
    XvfbServer(const std::string& dir, const std::vector<std::string>& screens) : m_output(dir + "/xvfb.out") {
        for (int attempt = 0; attempt < 10 && display.empty(); ++attempt)
            display = start(screens, 100 + int((unsigned(::getpid()) * 7u + unsigned(attempt) * 37u) % 800u));
        if (display.empty()) failure = "Xvfb did not start: " + text();
    }
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    std::string display;  // ":N", empty when it did not start
    std::string failure;

private:
    std::string text() const {
        std::ifstream in(m_output);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string start(const std::vector<std::string>& screens, int number) {
        std::vector<std::string> args{"Xvfb", ":" + std::to_string(number), "-displayfd", "1", "-nolisten", "tcp"};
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
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) return ":" + line;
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
    pid_t m_pid = -1;
};
