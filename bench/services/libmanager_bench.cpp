// Library calls for the server. In the process, a ZR_EXECINDLLRUN2 request executed by the library
// manager (a 512001-byte zeroed answer block per call, as the server expects) beside calling the
// same entry point directly with a buffer in hand: the gap is the manager's price per call.
// Through an agent process, one call's round trip (request file, the agent's answer, the answer
// file emptied) beside the 10 ms poll of the answer file that no round trip can beat.
//
// The program runs beside the tests' agent and libraries (tests/remote/services in the build
// folder), its application folder, where the agent and the libraries are looked up.
#include "lib_comm/binblock.h"
#include "platform/dynlib.h"
#include "bench/appmain.h"
#include "remote/app/tapplication.h"
#include "remote/messages/all_messages.h"
#include "remote/services/agentrunner.h"
#include "remote/services/libentry.h"
#include "remote/session/terminal_hook.h"

#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The session hook the managers hang from, under an application named like the program (the
// agent's name follows the brand); made by main.
TTerminalMessageHook* g_session = nullptr;

void Run2InProcess(benchmark::State& state) {
    TLibManager manager(*g_session);
    const int handle = manager.ExecInDllOpen(QStringLiteral("lfdll_text.dll"));
    if (handle < 1) return state.SkipWithError("lfdll_text.dll did not open");
    MESSAGE_ZR_EXECINDLLRUN2 m(1);
    m.libraryNumber = handle;
    m.command = 2;
    m.parameter.Assign("parametro", 9);
    for (auto _ : state) {
        manager.ExecMessage(&m);
        benchmark::DoNotOptimize(m.returnValue);
    }
    state.SetItemsProcessed(state.iterations());
}

void Run2BaselineDirectCall(benchmark::State& state) {
    platform::DynamicLibrary library;
    if (!library.load("lfdll_text.dll")) return state.SkipWithError("lfdll_text.dll did not load");
    const auto entry = reinterpret_cast<ExecInClientTextEntry>(library.symbol(LF_EXECINCLIENT_NAME));
    std::vector<char> output(TLibManagerAbs::kRun2Room + 2);
    for (auto _ : state) benchmark::DoNotOptimize(entry(2, "parametro", output.data(), TLibManagerAbs::kRun2Room));
    state.SetItemsProcessed(state.iterations());
}

void AgentRoundTrip(benchmark::State& state) {
    // The manager's end tells the agent to close.
    TLibManager2 manager(*g_session, false);
    const int handle = manager.ExecInDllOpen(QStringLiteral("lfdll_text.dll"));
    if (handle < 1) return state.SkipWithError("the agent did not start");
    const std::string input = "eco";
    for (auto _ : state) benchmark::DoNotOptimize(manager.ExecinDllRun(handle, 1, input));
    state.SetItemsProcessed(state.iterations());
}

void AgentBaselinePoll10ms(benchmark::State& state) {
    for (auto _ : state) agentWait(10);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(Run2InProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(Run2BaselineDirectCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(AgentRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AgentBaselinePoll10ms)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<TTerminalMessageHook> session;
    return benchmarkWithApplication(
        argc, argv, {platform::applicationFolder() + "lumenfront"},
        [&](TApplication& application) {
            application.detectBrand();
            session = std::make_unique<TTerminalMessageHook>(nullptr, nullptr, nullptr, QStringLiteral("BENCH"),
                                                             QStringList(), QString());
            g_session = session.get();
        },
        [&] {
            g_session = nullptr;
            session.reset();
        });
}
