#pragma once
// A scripted HTTP peer on 127.0.0.1 (ephemeral port) for the HTTP client tests, written over plain
// POSIX sockets so that it shares nothing with the client. Each step reads one request (the header
// up to the blank line, then as many body bytes as its Content-Length says), records its bytes, and
// answers with the step's raw reply; then keeps the connection, closes it, or stalls. Every wait
// is bounded; the destructor stops the thread.
#include "tests/support/loopback.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HttpPeer {
public:
    enum class After { Keep, Close, Stall };
    struct Step {
        std::string reply;
        After after = After::Keep;
        bool readRequest = true;  // false: answer at once (the client is still sending)
    };

    explicit HttpPeer(std::vector<Step> steps) : m_steps(std::move(steps)) {
        m_listener = listenOnLoopback(&m_port);
        m_thread = std::thread([this] { run(); });
    }
    ~HttpPeer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_conn >= 0) ::close(m_conn);
        ::close(m_listener);
    }

    int port() const { return m_port; }
    std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    // The requests received so far, byte for byte.
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    int connections() const { return m_connections; }
    // Whether a connection waits to be accepted (one the client made that is not counted yet).
    bool connectionPending() const {
        pollfd p{m_listener, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    // Waits (bounded) until every step has run.
    bool finished(int ms = 5000) {
        for (int i = 0; i < ms / 10 && !m_done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_done;
    }

private:
    bool waitReadable(int fd, int ms) {
        for (int waited = 0; waited < ms && !m_stop; waited += 50) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) return true;
        }
        return false;
    }
    bool acceptOne() {
        if (m_conn >= 0) return true;
        if (!waitReadable(m_listener, 10000)) return false;
        m_conn = ::accept(m_listener, nullptr, nullptr);
        if (m_conn >= 0) ++m_connections;
        return m_conn >= 0;
    }
    // One request: header, then the body its Content-Length announces.
    bool readRequest(std::string& out) {
        std::string data;
        size_t headerEnd = std::string::npos;
        size_t need = 0;
        char buf[65536];
        for (;;) {
            if (headerEnd != std::string::npos && data.size() >= headerEnd + need) break;
            if (!waitReadable(m_conn, 10000)) return false;
            ssize_t n = ::recv(m_conn, buf, sizeof buf, 0);
            if (n <= 0) return false;
            data.append(buf, static_cast<size_t>(n));
            if (headerEnd == std::string::npos) {
                size_t e = data.find("\r\n\r\n");
                if (e != std::string::npos) {
                    headerEnd = e + 4;
                    std::string head = data.substr(0, headerEnd);
                    for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    size_t cl = head.find("\r\ncontent-length:");
                    if (cl != std::string::npos) need = std::stoul(head.substr(cl + 17));
                }
            }
        }
        out = data;
        return true;
    }
    void run() {
        for (const Step& step : m_steps) {
            if (m_stop || !acceptOne()) break;
            if (step.readRequest) {
                std::string request;
                if (!readRequest(request)) break;
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
            }
            size_t sent = 0;
            while (sent < step.reply.size()) {
                ssize_t n = ::send(m_conn, step.reply.data() + sent, step.reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            if (step.after == After::Close) {
                ::close(m_conn);
                m_conn = -1;
            } else if (step.after == After::Stall) {
                while (!m_stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        m_done = true;
    }

    std::vector<Step> m_steps;
    int m_listener = -1;
    int m_conn = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<int> m_connections{0};
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};
