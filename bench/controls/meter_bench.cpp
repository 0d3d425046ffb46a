// The meter's position round trip over loopback through a real session against the test server:
// while the client waits for the answer to its timer's ZR_ACTION (as it waits for a long job the
// server runs), the server sends ZR_SETMETERPOSITION and waits for the client's answer, which goes
// out after the meter's repaint, 10,000 times in bar mode and 10,000 times in fast mode, beside the same number of
// round trips of the same message to an object the client does not have (answered at once, changing
// nothing). Counters: microseconds per round trip of each, measured on the server's side.
// The CTest run (LF_BENCH_QUICK set) makes 300 of each.
#include "remote/controls/meter.h"
#include "remote/controls/registration.h"
#include "tests/remote/windows/formsession.h"
#include "tests/support/wirecodes.h"

#include <QProgressBar>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

namespace {

using namespace formsession;
namespace f = ts::f;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kMeter = 260, kTimer = 261, kNobody = 279;

int roundTrips() { return std::getenv("LF_BENCH_QUICK") ? 300 : 10000; }

struct Times {
    std::atomic<double> bar{0}, fast{0}, nothing{0};
    std::atomic<bool> done{false};
};

// N positions to `id`, each waited for; microseconds per round trip.
double positions(ts::Session& s, uint16_t id, int n) {
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        s.sendPack({{id, wire::ZR_SETMETERPOSITION, {f::Int(i % 1000)}}});
        while (true) {
            const ts::Received r = s.next();
            if (r.message.code == wire::ZR_RETURN && r.message.objectId == id) break;
            if (r.message.code & wire::BIT_COMMIT) s.sendPack({{r.message.objectId, wire::ZR_RETURN, {}}});
        }
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / n;
}

ts::Script script(Times& times, int n) {
    ts::Script s;
    s.expectHello({}, true).reply(ts::BrokerReply::accept());
    s.call("meter", [&times, n](ts::Session& session) {
        session.next();  // the announcement, answered by the end of the session
        session.sendPack(form(
            {control(wire::ZR_CREATEMETER, kMeter, 0, {{kMeter, wire::ZR_SETMETERTOTAL, {f::Int(1000)}}}, 20),
             {{1, wire::ZR_CREATETIMER, {f::HandleC(kTimer), f::HandleC(kForm)}},
              {kTimer, wire::ZR_HASSRVACTION, {f::Boolean(true)}},
              {kTimer, wire::ZR_SETENABLED, {f::Boolean(true)}}}}));
        // the client reads while it waits: everything goes out inside the exchange of the first tick
        while (true) {
            const ts::Received r = session.next();
            if (r.message.code == wire::ZR_ACTION && r.message.objectId == kTimer) break;
            if (r.message.code & wire::BIT_COMMIT)
                session.sendPack({{r.message.objectId, wire::ZR_RETURN, {}}});
        }
        times.bar = positions(session, kMeter, n);
        session.sendPack({{kMeter, wire::ZR_TMETERFASTMODE, {f::Boolean(true)}}});
        times.fast = positions(session, kMeter, n);
        times.nothing = positions(session, kNobody, n);
        session.sendPack({{kTimer, wire::ZR_SETENABLED, {f::Boolean(false)}}, {kForm, wire::ZR_FORMEND, {}}});
        session.sendPack({{kTimer, wire::ZR_RETURN, {}}});
        while (true) {
            const std::optional<ts::Received> r = session.nextOrClose();
            if (!r) break;
            if (r->message.code == wire::ZR_RETURN && r->message.objectId == kForm) {
                session.sendPack({{kForm, wire::ZR_FREE, {}}, {1, wire::ZR_QUIT, {}}});
                break;
            }
            if (r->message.code & wire::BIT_COMMIT)
                session.sendPack({{r->message.objectId, wire::ZR_RETURN, {}}});
        }
        times.done = true;
        while (session.nextOrClose()) {
        }
    });
    return s;
}

void MeterPositionRoundTrips(benchmark::State& state) {
    const int n = roundTrips();
    registerControlHooks();
    for (auto _ : state) {
        Times times;
        ts::Server server(script(times, n));
        server.start();
        {
            SessionClient client(server.port());
            if (!pumpUntil([&] { return times.done.load() && client.ended(); }, 600s)) {
                state.SkipWithError(server.wait(1s).text().c_str());
                return;
            }
        }
        const ts::Result r = server.wait(10s);
        if (!r.ok) {
            state.SkipWithError(r.text().c_str());
            return;
        }
        state.counters["bar_us"] = times.bar.load();
        state.counters["fast_us"] = times.fast.load();
        state.counters["unanswered_object_us"] = times.nothing.load();
        state.counters["round_trips"] = n;
    }
}

BENCHMARK(MeterPositionRoundTrips)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
