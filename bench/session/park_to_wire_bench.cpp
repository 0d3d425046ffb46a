// Park-to-wire time: a message that a hook sends on the GUI thread is parked and sent by the
// session thread, which waits on the connection's condition - so it must leave at once, not at the
// next 250 ms tick of the idle loop. Measured from the send on the GUI thread to the moment the
// test server has read the whole frame, over loopback. The baseline beside it is the same distance
// for one plain write on a loopback TCP socket.
#include "tests/remote/session/session_runner.h"
#include "tests/server/server.h"
#include "bench/session/latency.h"
#include "tests/support/wirecodes.h"

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

using latency::report;

void ParkToWire(benchmark::State& state) {
    std::mutex lock;
    std::vector<Clock::time_point> arrivals;
    ts::Script script;
    script.expectHello().reply(ts::BrokerReply::accept()).timeout(60000ms).call("answer every message", [&](ts::Session& s) {
        while (auto m = s.nextOrClose()) {
            {
                std::lock_guard<std::mutex> g(lock);
                arrivals.push_back(Clock::now());
            }
            s.sendPack({ts::Message{m->message.objectId, wire::ZR_RETURN, {ts::f::Boolean(true)}}});
        }
    });
    ts::Server server(std::move(script));
    server.start();

    doubles::SessionRunner runner;
    runner.start(server.port());
    if (!doubles::pumpUntil([&] { return runner.connected.load() || runner.ended.load(); }) || !runner.connected) {
        state.SkipWithError("no session");
        return;
    }
    std::vector<double> ms;
    int returns = 0;
    for (auto _ : state) {
        auto* m = new MESSAGE_ZR_VALID(7);
        m->fromNode = "a";
        const Clock::time_point parked = Clock::now();
        runner.send(m);
        ++returns;
        if (!doubles::pumpUntil([&] { return runner.hook.returnCount.load() == returns; }, 10s)) {
            state.SkipWithError("no answer");
            break;
        }
        std::lock_guard<std::mutex> g(lock);
        const double d = std::chrono::duration<double, std::milli>(arrivals.back() - parked).count();
        ms.push_back(d);
        state.SetIterationTime(d / 1000.0);
    }
    report(state, ms, "park to wire");
    runner.stop();
    runner.connection.reset();
    server.wait();
}
BENCHMARK(ParkToWire)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// Baseline: one write on a connected loopback TCP socket until the reader has it.
void LoopbackWrite(benchmark::State& state) { latency::loopbackWrite(state); }
BENCHMARK(LoopbackWrite)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
