// Start-up and idle memory of the whole program beside a bare Qt program, whole processes,
// interleaved (bare then client, client then bare, ...) so that both meet the same machine:
//   ColdStart/N  the client (`lumenfront` on the offscreen platform) from its process start to the
//                arrival at the test server of ZR_FORMSTART for a form of N push buttons (the form
//                shown and active: its activation runs in the turn of its first paint), beside the
//                bare program (`lf-bare-form`) from its process start to the first paint of the
//                last of its N buttons. Counters: the medians (client_ms, bare_ms) and their ratio
//                (x_bare, the goal at most 1.5), the median of each round's own ratio
//                (pair_x_bare), then the resident memory of each, connected and
//                idle (1.5 s after that moment), in MiB and their ratio (rss_x_bare, the goal at
//                most 1.5).
// The CTest run (LF_BENCH_QUICK set) makes one round of a small form; by hand: 7 rounds of 500
// (LF_BENCH_ROUNDS=N for N).
#include "bench/windows/buttonform.h"
#include "tests/server/server.h"
#include "tests/support/wirecodes.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace f = ts::f;

using namespace buttonform;

bool quick() { return std::getenv("LF_BENCH_QUICK") != nullptr; }


long residentKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            in >> kib;
            return kib;
        }
        in.ignore(1 << 16, '\n');
    }
    return 0;
}

// A child process with its input and output on pipes (either may be -1 when not wanted).
struct Child {
    pid_t pid = -1;
    int in = -1, out = -1;
    Child(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        in = toChild[1];
        out = fromChild[0];
    }
    ~Child() { stop(); }
    // Whether a line came on its output within the limit.
    bool lineWithin(std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        char c;
        ::fcntl(out, F_SETFL, O_NONBLOCK);
        while (Clock::now() < end) {
            const ssize_t n = ::read(out, &c, 1);
            if (n == 1 && c == '\n') return true;
            if (n == 0) return false;
            if (n < 0) std::this_thread::sleep_for(200us);
        }
        return false;
    }
    void stop() {
        if (pid <= 0) return;
        ::close(in);  // the bare program ends with its input
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(out);
        pid = -1;
    }
};

std::vector<std::string> environment(const std::string& scratch) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        if (s.rfind("XDG_RUNTIME_DIR=", 0) == 0 || s.rfind("XDG_CONFIG_HOME=", 0) == 0 || s.rfind("QT_QPA_PLATFORM=", 0) == 0)
            continue;
        env.push_back(s);
    }
    env.push_back("XDG_RUNTIME_DIR=" + scratch + "/run");
    env.push_back("XDG_CONFIG_HOME=" + scratch + "/cfg");
    env.push_back("QT_QPA_PLATFORM=offscreen");
    return env;
}

struct Round {
    double ms = 0;
    long kib = 0;
    bool ok = false;
};

Round bare(int count, const std::vector<std::string>& env) {
    Round r;
    const Clock::time_point start = Clock::now();
    Child child({LF_BARE_FORM, std::to_string(count)}, env);
    if (child.pid <= 0 || !child.lineWithin(60s)) return r;
    r.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::this_thread::sleep_for(1500ms);
    r.kib = residentKiB(child.pid);
    r.ok = true;
    return r;
}

Round client(int count, const std::string& scratch, const std::vector<std::string>& env) {
    Round r;
    std::atomic<bool> started{false};
    std::mutex lock;
    Clock::time_point at;
    const std::string form = ts::encodeFrame(ts::encodeDataPack(buttonForm(count, false)));
    ts::Script s;
    s.expectHello({}, true).reply(ts::BrokerReply::accept()).timeout(120000ms);
    s.call("form", [&](ts::Session& session) {
        session.timeout = 120000ms;
        bool announced = false;
        while (auto next = session.nextOrClose()) {
            const ts::Message& m = next->message;
            if (!announced) {
                announced = true;
                session.sendBytes(form);
                continue;
            }
            if (m.code == wire::ZR_FORMSTART && !started) {
                std::lock_guard<std::mutex> g(lock);
                at = Clock::now();
                started = true;
            }
            if (m.code & wire::BIT_COMMIT && m.code != wire::ZR_FORMSTART)
                session.sendPack({ts::Message{m.objectId, wire::ZR_RETURN, {}}});
        }
    });
    ts::Server server(std::move(s));
    server.start();
    std::filesystem::create_directories(scratch + "/cfg/lumenfront");
    std::filesystem::create_directories(scratch + "/run");
    ::chmod((scratch + "/run").c_str(), 0700);
    std::ofstream(scratch + "/cfg/lumenfront/lumenfront.ini")
        << "[config]\r\nlatencylog=0\r\n[drivers]\r\nactive=tcp\r\n[tcp]\r\nserver=127.0.0.1\r\nport=" << server.port() << "\r\n";
    const Clock::time_point start = Clock::now();
    Child child({LF_PROGRAM, "-m", "-Q", "-P=bench"}, env);
    const auto end = Clock::now() + 60s;
    while (child.pid > 0 && !started && Clock::now() < end) std::this_thread::sleep_for(200us);
    if (!started) return r;
    {
        std::lock_guard<std::mutex> g(lock);
        r.ms = std::chrono::duration<double, std::milli>(at - start).count();
    }
    std::this_thread::sleep_for(1500ms);
    r.kib = residentKiB(child.pid);
    r.ok = true;
    child.stop();
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void ColdStart(benchmark::State& state) {
    const int count = quick() ? 20 : static_cast<int>(state.range(0));
    // LF_BENCH_ROUNDS asks for more rounds by hand (a busy machine's figures settle with more).
    const char* asked = std::getenv("LF_BENCH_ROUNDS");
    const int rounds = quick() ? 1 : std::clamp(asked ? std::atoi(asked) : 7, 1, 101);
    std::string scratch = std::filesystem::temp_directory_path().string() + "/lf-coldstart-XXXXXX";
    if (!::mkdtemp(scratch.data())) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::vector<std::string> env = environment(scratch);
    std::vector<double> clientMs, bareMs, clientMiB, bareMiB, pairRatios;
    for (auto _ : state) {
        for (int i = 0; i < rounds; ++i) {
            Round b, c;
            if (i % 2 == 0) {
                b = bare(count, env);
                c = client(count, scratch, env);
            } else {
                c = client(count, scratch, env);
                b = bare(count, env);
            }
            if (!b.ok || !c.ok) {
                state.SkipWithError(!b.ok ? "the bare program did not paint" : "the client sent no ZR_FORMSTART");
                break;
            }
            clientMs.push_back(c.ms);
            bareMs.push_back(b.ms);
            pairRatios.push_back(c.ms / b.ms);
            clientMiB.push_back(double(c.kib) / 1024);
            bareMiB.push_back(double(b.kib) / 1024);
        }
        state.SetIterationTime(median(clientMs) / 1000.0);
    }
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    if (clientMs.empty()) return;
    state.counters["client_ms"] = median(clientMs);
    state.counters["bare_ms"] = median(bareMs);
    state.counters["x_bare"] = median(clientMs) / median(bareMs);
    state.counters["pair_x_bare"] = median(pairRatios);
    state.counters["client_rss_MiB"] = median(clientMiB);
    state.counters["bare_rss_MiB"] = median(bareMiB);
    state.counters["rss_x_bare"] = median(clientMiB) / median(bareMiB);
    // The ratio of the medians, and the median of each round's own ratio (its two runs met the
    // same moment of the machine, so a busy machine moves it less).
    std::printf("cold start, %d buttons, %zu rounds interleaved: client %.1f ms beside bare %.1f ms (%.2fx; "
                "round by round %.2fx); resident idle: client %.1f MiB beside bare %.1f MiB (%.2fx)\n",
                count, clientMs.size(), median(clientMs), median(bareMs), median(clientMs) / median(bareMs),
                median(pairRatios), median(clientMiB), median(bareMiB), median(clientMiB) / median(bareMiB));
}
BENCHMARK(ColdStart)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
