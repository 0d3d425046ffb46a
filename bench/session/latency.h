#pragma once
// Shared by the session latency benchmarks: the median report and the baseline beside it, one
// plain write on a connected loopback TCP socket until the reader has it.
#include "tests/support/loopback.h"

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace latency {

using Clock = std::chrono::steady_clock;

inline void report(benchmark::State& state, std::vector<double> ms, const char* what) {
    std::sort(ms.begin(), ms.end());
    const double median = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["max_ms"] = ms.empty() ? 0 : ms.back();
    std::printf("%s: median %.3f ms over %zu sends\n", what, median, ms.size());
}

inline void loopbackWrite(benchmark::State& state) {
    int port = 0;
    int listener = listenOnLoopback(&port);
    int client = connectToLoopback(port);
    int peer = ::accept(listener, nullptr, nullptr);
    int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::vector<double> ms;
    char frame[24] = {};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        ::send(client, frame, sizeof frame, MSG_NOSIGNAL);
        size_t got = 0;
        while (got < sizeof frame) {
            const ssize_t n = ::recv(peer, frame, sizeof frame - got, 0);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        const double d = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ms.push_back(d);
        state.SetIterationTime(d / 1000.0);
    }
    report(state, ms, "plain loopback write");
    ::close(client);
    ::close(peer);
    ::close(listener);
}

} // namespace latency
