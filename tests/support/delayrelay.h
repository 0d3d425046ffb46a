#pragma once
// A server at a distance, for the tests: a TCP relay on 127.0.0.1 between the client and a test
// server, which holds every chunk of bytes it reads for a fixed time in each direction before it
// passes it on (in order, as read). The client connects to the relay's port; the relay connects
// to the server's for each client it accepts. Loopback only; at most kMaxDelay each way.
//
// Each connection has a thread per direction that reads and one that writes when a chunk is due;
// the relay ends them all (and closes every socket) when it goes.
#include "tests/support/loopback.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DelayRelay {
public:
    static constexpr std::chrono::milliseconds kMaxDelay{2000};

    // `toServer` holds what the client sends, `toClient` what the server sends.
    DelayRelay(int serverPort, std::chrono::milliseconds toServer, std::chrono::milliseconds toClient)
        : m_serverPort(serverPort),
          m_toServer(std::clamp(toServer, std::chrono::milliseconds(0), kMaxDelay)),
          m_toClient(std::clamp(toClient, std::chrono::milliseconds(0), kMaxDelay)) {
        m_listen = listenOnLoopback(&m_port);
        m_accepter = std::thread([this] { acceptLoop(); });
    }
    ~DelayRelay() {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        if (m_accepter.joinable()) m_accepter.join();
        std::lock_guard<std::mutex> g(m_lock);
        for (auto& link : m_links) link->stop();
        m_links.clear();
        ::close(m_listen);
    }
    DelayRelay(const DelayRelay&) = delete;
    DelayRelay& operator=(const DelayRelay&) = delete;

    // The port the client connects to.
    int port() const { return m_port; }

private:
    using Clock = std::chrono::steady_clock;

    // One direction of one connection: chunks read from `from`, written to `to` once due.
    struct Pipe {
        int from = -1, to = -1;
        std::chrono::milliseconds delay{0};
        std::mutex lock;
        std::condition_variable ready;
        std::deque<std::pair<Clock::time_point, std::string>> chunks;
        bool ended = false;  // `from` closed (or the relay stops): the writer ends once it is empty
        std::thread reader, writer;

        void start(const std::atomic<bool>& stopping) {
            reader = std::thread([this, &stopping] {
                char buffer[16384];
                while (!stopping) {
                    pollfd p{from, POLLIN, 0};
                    const int r = ::poll(&p, 1, 100);
                    if (r == 0) continue;
                    if (r < 0) break;
                    const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
                    if (n <= 0) break;
                    std::lock_guard<std::mutex> g(lock);
                    chunks.emplace_back(Clock::now() + delay, std::string(buffer, size_t(n)));
                    ready.notify_one();
                }
                std::lock_guard<std::mutex> g(lock);
                ended = true;
                ready.notify_one();
            });
            writer = std::thread([this, &stopping] {
                std::unique_lock<std::mutex> g(lock);
                while (!stopping) {
                    if (chunks.empty()) {
                        if (ended) break;
                        ready.wait_for(g, std::chrono::milliseconds(100));
                        continue;
                    }
                    const auto due = chunks.front().first;
                    if (Clock::now() < due) {
                        ready.wait_until(g, due);
                        continue;
                    }
                    const std::string bytes = std::move(chunks.front().second);
                    chunks.pop_front();
                    g.unlock();
                    const bool written = writeAll(to, bytes);
                    g.lock();
                    if (!written) break;
                }
                // what was read is passed on; then the other side learns of the close
                ::shutdown(to, SHUT_WR);
            });
        }
        void join() {
            if (reader.joinable()) reader.join();
            {
                std::lock_guard<std::mutex> g(lock);
                ready.notify_one();
            }
            if (writer.joinable()) writer.join();
        }
        static bool writeAll(int fd, const std::string& bytes) {
            size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
                if (n <= 0) return false;
                done += size_t(n);
            }
            return true;
        }
    };

    struct Link {
        int client = -1, server = -1;
        std::atomic<bool> stopping{false};
        Pipe up, down;
        void stop() {
            stopping = true;
            ::shutdown(client, SHUT_RDWR);
            ::shutdown(server, SHUT_RDWR);
            up.join();
            down.join();
            ::close(client);
            ::close(server);
        }
    };

    void acceptLoop() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            const int r = ::poll(&p, 1, 100);
            if (r <= 0) continue;
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const int server = connectToLoopback(m_serverPort);
            if (server < 0) {
                ::close(client);
                continue;
            }
            auto link = std::make_unique<Link>();
            link->client = client;
            link->server = server;
            link->up.from = client;
            link->up.to = server;
            link->up.delay = m_toServer;
            link->down.from = server;
            link->down.to = client;
            link->down.delay = m_toClient;
            link->up.start(link->stopping);
            link->down.start(link->stopping);
            std::lock_guard<std::mutex> g(m_lock);
            m_links.push_back(std::move(link));
        }
    }

    int m_serverPort;
    std::chrono::milliseconds m_toServer, m_toClient;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_accepter;
    std::mutex m_lock;
    std::vector<std::unique_ptr<Link>> m_links;
};
