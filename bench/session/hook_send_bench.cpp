// Hook-to-wire latency of a real session: a hook's SendMessage on the GUI thread parks the message;
// the session thread (idle, waiting on its connection) is woken by the parking and sends it. The
// time runs from the SendMessage call to the moment the test server has read the whole frame. The
// session runs with the application object, the controller, the session thread and the session
// hook, against the test server over loopback. Beside it, the same distance for one plain write on
// a loopback TCP socket.
#include "remote/app/tapplication.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal.h"
#include "remote/session/terminal_hook.h"
#include "bench/session/latency.h"
#include "tests/server/server.h"
#include "tests/support/wirecodes.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

using latency::report;

bool pump(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// The application object of one run, in a private scratch folder; gone with the run.
struct App {
    std::string dir;
    int argc = 2;
    char name[20] = "/opt/lf/lumenfront";
    char single[3] = "-m";
    char* argv[3] = {name, single, nullptr};
    std::unique_ptr<TApplication> app;
    App() {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/lf-bench-XXXXXX";
        dir = ::mkdtemp(tmpl.data());
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        app = std::make_unique<TApplication>(argc, argv, QString::fromStdString(dir + "/instance.sock"));
    }
    ~App() {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void HookSendToWire(benchmark::State& state) {
    std::mutex lock;
    std::vector<Clock::time_point> arrivals;
    ts::Script script;
    script.expectHello().reply(ts::BrokerReply::accept()).timeout(60000ms).call("answer every message", [&](ts::Session& s) {
        while (auto m = s.nextOrClose()) {
            {
                std::lock_guard<std::mutex> g(lock);
                arrivals.push_back(Clock::now());
            }
            s.sendPack({ts::Message{m->message.objectId, wire::ZR_RETURN, {}}});
        }
    });
    ts::Server server(std::move(script));
    server.start();

    App holder;
    TApplication& app = *holder.app;
    app.setServer(QStringLiteral("127.0.0.1"));
    app.setPort(server.port());
    auto terminal = std::make_unique<TTerminal>();
    TTerminalMessageHook* hook = terminal->createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("BENCH"), {},
                                                         nullptr, false, nullptr, nullptr);
    // The announcement and its answer, then an idle session.
    if (!pump([&] { return hook->connection() && arrivals.size() == 1; }, 10s)) {
        state.SkipWithError("no session");
        return;
    }
    pump([] { return false; }, 300ms);
    std::vector<double> ms;
    size_t sent = 1;
    for (auto _ : state) {
        // A message whose sender waits (the server answers every message it reads).
        auto* m = new MESSAGE_ZR_MDISESSIONS_REMOVE(1);
        m->session = "bench";
        const Clock::time_point start = Clock::now();
        hook->SendMessage(m);
        ++sent;
        if (!pump([&] {
                std::lock_guard<std::mutex> g(lock);
                return arrivals.size() == sent;
            }, 10s)) {
            state.SkipWithError("not sent");
            break;
        }
        std::lock_guard<std::mutex> g(lock);
        const double d = std::chrono::duration<double, std::milli>(arrivals.back() - start).count();
        ms.push_back(d);
        state.SetIterationTime(d / 1000.0);
    }
    report(state, ms, "hook SendMessage to wire");
    terminal.reset();
    server.wait(10s);
}
BENCHMARK(HookSendToWire)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// Baseline: one write on a connected loopback TCP socket until the reader has it.
void PlainLoopbackWrite(benchmark::State& state) { latency::loopbackWrite(state); }
BENCHMARK(PlainLoopbackWrite)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
