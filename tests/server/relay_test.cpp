// The relay that puts a test server at a distance (tests/support/delayrelay.h): every byte passes,
// in order, each direction held for its own time; a close passes on once what was read has gone.
#include "tests/support/delayrelay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Reads until `want` bytes came or the peer closed (bounded by the socket's own time-out).
std::string readSome(int fd, size_t want) {
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string out;
    char buffer[4096];
    while (out.size() < want) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        out.append(buffer, size_t(n));
    }
    return out;
}

TEST(DelayRelay, EveryByteInOrderEachDirectionHeldForItsTime) {
    int serverPort = 0;
    const int listening = listenOnLoopback(&serverPort);
    ASSERT_GE(listening, 0);
    DelayRelay relay(serverPort, 50ms, 120ms);
    const int client = connectToLoopback(relay.port());
    ASSERT_GE(client, 0);
    const int server = ::accept(listening, nullptr, nullptr);
    ASSERT_GE(server, 0);

    // towards the server: many small writes come out whole and in order, none before its time
    std::string sent;
    auto start = Clock::now();
    for (int i = 0; i < 200; ++i) {
        const std::string piece = std::to_string(i) + ";";
        ASSERT_EQ(::send(client, piece.data(), piece.size(), MSG_NOSIGNAL), ssize_t(piece.size()));
        sent += piece;
    }
    EXPECT_EQ(readSome(server, sent.size()), sent);
    EXPECT_GE(Clock::now() - start, 50ms);

    // towards the client, held longer
    start = Clock::now();
    const std::string answer(100000, 'x');
    ASSERT_TRUE(DelayRelay::kMaxDelay > 120ms);
    size_t done = 0;
    while (done < answer.size()) {
        const ssize_t n = ::send(server, answer.data() + done, answer.size() - done, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        done += size_t(n);
    }
    EXPECT_EQ(readSome(client, answer.size()), answer);
    EXPECT_GE(Clock::now() - start, 120ms);

    // the server closes: the client reads the rest, then the end
    ASSERT_EQ(::send(server, "end", 3, MSG_NOSIGNAL), 3);
    ::close(server);
    EXPECT_EQ(readSome(client, 100), "end");
    ::close(client);
    ::close(listening);
}

}  // namespace
