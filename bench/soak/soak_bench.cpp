// Memory over a long session: the real client (application, session thread, session hook, window
// and button hooks) against the test server, which runs in a child process so that only the
// client's memory is measured. Four phases, each printing the resident memory after every tenth of
// its messages beside the memory after the first tenth:
//   A  property messages (ZR_SETTEXT) to the 20 live push buttons of a form, in packs of 100,
//      all inside one exchange;
//   B  the same over many short exchanges (1,000 messages each, ended by the answer);
//   C  the same to ids that do not exist;
//   D  create-and-free cycles of a form (a dialog over the main form) with 20 push buttons.
// After warm-up the memory must stay flat (about 2 MB per million messages at most), and once the
// forms are freed it returns to within a few MB of the start.
//
// The short run under CTest sends 20,000 messages per phase and 200 cycles. The full soak:
//   LF_SOAK_MESSAGES=1000000 LF_SOAK_CYCLES=10000 bench_soak
// (in a build without the address sanitizer, whose quarantine keeps freed memory resident).
#include "remote/app/helperthreads.h"
#include "remote/hooks/objecthook.h"
#include "remote/session/connection.h"
#include "tests/remote/windows/sessiontest.h"
#include "tests/support/wirecodes.h"

#include <benchmark/benchmark.h>

#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t kForm = 100;
constexpr uint16_t kFirstButton = 101;
constexpr int kButtons = 20;
constexpr uint16_t kCycleForm = 200;
constexpr uint16_t kMissingBase = 3001;
constexpr int kPack = 100;

long envNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

double residentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// ---- the server (child process) ----

std::vector<ts::Message> buttonsOf(uint16_t form, uint16_t firstId) {
    std::vector<ts::Message> m;
    for (int i = 0; i < kButtons; ++i) {
        const auto id = static_cast<uint16_t>(firstId + i);
        m.push_back({1, 0x0043, {ts::f::HandleC(id), ts::f::HandleC(form)}});      // ZR_CREATEPUSHBUTTON
        m.push_back({id, 0x00E9, {ts::f::HandleC(form)}});                          // ZR_SETPARENTWINDOW
        m.push_back({id, 0x00F2, {ts::f::String("b" + std::to_string(i))}});        // ZR_SETTEXT
        m.push_back({id, 0x00C6, {ts::f::Boolean(false), ts::f::Coords(10), ts::f::Coords(10 + 30 * i),
                                  ts::f::Coords(100), ts::f::Coords(26)}});         // ZR_SETBOUNDS
        m.push_back({id, 0x00F7, {}});                                              // ZR_SHOW
    }
    return m;
}

// The main form (ZR_CREATEFORM, shown), or a dialog over it (ZR_CREATEDIALOG, not shown: there is
// one main window per program), with its 20 push buttons.
std::vector<ts::Message> formOf(uint16_t form, bool dialog) {
    std::vector<ts::Message> m{{1, static_cast<uint16_t>(dialog ? 0x0207 : 0x002E),
                                {ts::f::HandleC(form), ts::f::HandleC(dialog ? kForm : 1)}},
                               {form, 0x00F1, {ts::f::Int(0x00CB0000)}},  // ZR_SETSTYLE
                               {form, 0x00F2, {ts::f::String("soak")}}};
    for (ts::Message& b : buttonsOf(form, static_cast<uint16_t>(form + 1))) m.push_back(std::move(b));
    if (!dialog) m.push_back({form, 0x00F7, {}});
    return m;
}

// One pack, then the client's acknowledgement (or its answer) before the next.
void sendAndAwait(ts::Session& s, const std::vector<ts::Message>& pack) {
    s.sendPack(pack);
    for (;;) {
        ts::Received r = s.next();
        if (r.message.code == wire::ZR_ACKL || r.message.code == wire::ZR_RETURN) return;
        if (r.message.code == wire::ZR_PULSESERVER)
            s.sendPack({{r.message.objectId, wire::ZR_RETURN, {ts::f::String("OK")}}});
        else if (r.message.code & wire::BIT_COMMIT) s.sendPack({{r.message.objectId, wire::ZR_RETURN, {}}});
    }
}

// "texts N STEP FIRSTID": N ZR_SETTEXT to the 20 ids from FIRSTID, in packs of 100; with a STEP,
// the form's title names every STEP-th message count.
void sendTexts(ts::Session& s, long count, long step, uint16_t firstId) {
    std::vector<ts::Message> pack;
    for (long n = 1; n <= count; ++n) {
        const auto id = static_cast<uint16_t>(firstId + n % kButtons);
        pack.push_back({id, 0x00F2, {ts::f::String("texto " + std::to_string(n))}});
        if (pack.size() == kPack || n == count) {
            sendAndAwait(s, pack);
            pack.clear();
        }
        if (step > 0 && n % step == 0) sendAndAwait(s, {{kForm, 0x00F2, {ts::f::String("m" + std::to_string(n))}}});
    }
}

void serve(ts::Session& s) {
    s.timeout = std::chrono::milliseconds(120000);
    while (auto next = s.nextOrClose()) {
        const ts::Message& m = next->message;
        if (m.code == (0x023E | wire::BIT_COMMIT)) {  // the announcement: the form, then its answer
            s.sendPack(formOf(kForm, false));
            s.sendPack({{1, wire::ZR_RETURN, {}}});
        } else if (m.code == wire::ZR_EXECINSERVER) {
            const std::string command = ts::decodeFields(next->body, ts::parseKinds("String")).at(0).bytes;
            char what[16] = {};
            long a = 0, b = 0;
            std::sscanf(command.c_str(), "%15s %ld %ld", what, &a, &b);
            const std::string verb = what;
            if (verb == "live") sendTexts(s, a, b, kFirstButton);
            else if (verb == "missing") sendTexts(s, a, b, kMissingBase);
            else if (verb == "cycles")
                for (long i = 0; i < a; ++i) {
                    std::vector<ts::Message> pack = formOf(kCycleForm, true);
                    pack.push_back({kCycleForm, wire::ZR_FREE, {}});
                    sendAndAwait(s, pack);
                }
            s.sendPack({{1, wire::ZR_RETURN, {ts::f::StringList({"ok"})}}});
        } else if (m.code == wire::ZR_PULSESERVER) {
            s.sendPack({{m.objectId, wire::ZR_RETURN, {ts::f::String("OK")}}});
        } else if ((m.code & wire::BIT_COMMIT) && m.code != wire::ZR_RETURN) {
            s.sendPack({{m.objectId, wire::ZR_RETURN, {}}});
        }
    }
}

// Starts the server in a child process; its port comes back through a pipe.
pid_t startServer(uint16_t& port) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ts::Script script;
        script.expectHello({}, true).reply(ts::BrokerReply::accept()).call("soak", &serve);
        ts::Server server(std::move(script));
        server.start();
        const uint16_t p = server.port();
        (void)!::write(fds[1], &p, sizeof p);
        ::close(fds[1]);
        ts::Result r = server.wait(std::chrono::hours(2));
        if (!r.ok) std::fprintf(stderr, "soak server: %s\n", r.error.c_str());
        ::_exit(r.ok ? 0 : 1);
    }
    ::close(fds[1]);
    if (pid < 0 || ::read(fds[0], &port, sizeof port) != sizeof port) port = 0;
    ::close(fds[0]);
    return pid;
}

void endServer(pid_t pid) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// ---- the client ----

struct Series {
    std::string name;
    std::vector<std::pair<long, double>> points;  // messages so far, resident MB

    void add(long messages, double mb) { points.emplace_back(messages, mb); }
    // Growth after the first point, in MB per million messages.
    double growthPerMillion() const {
        if (points.size() < 2 || points.back().first == points.front().first) return 0;
        return (points.back().second - points.front().second) * 1e6 /
               static_cast<double>(points.back().first - points.front().first);
    }
    void print(const char* unit) const {
        if (points.empty()) return;
        std::printf("%s\n", name.c_str());
        for (const auto& [n, mb] : points)
            std::printf("  after %8ld %s: %7.1f MB resident   (after the first %ld: %7.1f MB, %+6.1f MB)\n", n, unit, mb,
                        points.front().first, points.front().second, mb - points.front().second);
        std::printf("  growth after warm-up: %+.2f MB per million %s\n", growthPerMillion(), unit);
        std::fflush(stdout);
    }
};

void Soak(benchmark::State& state) {
    const long messages = envNumber("LF_SOAK_MESSAGES", 20000);
    const long cycles = envNumber("LF_SOAK_CYCLES", 200);
    const long step = std::max(1000L, messages / 10);
    const long perExchange = 1000;
    const long cycleStep = std::max(10L, cycles / 10);
    // Idle time for the sweeps and the collector (a round a second) to give back what is left.
    const auto settle = messages >= 100000 ? 3000ms : 1300ms;

    uint16_t port = 0;
    const pid_t server = startServer(port);
    if (server <= 0 || port == 0) {
        state.SkipWithError("the test server did not start");
        return;
    }
    for (auto _ : state) {
        auto client = std::make_unique<SessionClient>(port);
        TTerminalMessageHook* session = client->session;
        auto formWidget = [&]() -> QWidget* {
            auto* hook = session ? dynamic_cast<TObjectHook*>(session->findObjectHook(kForm)) : nullptr;
            return hook ? hook->widget() : nullptr;
        };
        if (!session || !pumpUntil([&] { return formWidget() != nullptr; }, 20s)) {
            state.SkipWithError("no form");
            break;
        }
        pumpFor(300ms);
        const double start = residentMb();
        std::printf("start: %.1f MB resident with the form of %d buttons\n", start, kButtons);
        const auto began = Clock::now();

        // A: one exchange; the form's title tells how far the client has executed.
        Series one{"A: " + std::to_string(messages) + " property messages to live buttons inside one exchange", {}};
        {
            QTimer sampler;
            QString seen;
            auto sample = [&] {
                QWidget* w = formWidget();
                const QString title = w ? w->windowTitle() : QString();
                if (title == seen || !title.startsWith(QLatin1Char('m'))) return;
                seen = title;
                one.add(title.mid(1).toLong(), residentMb());
            };
            QObject::connect(&sampler, &QTimer::timeout, sample);
            sampler.start(2);
            session->execInServer(QStringLiteral("live %1 %2").arg(messages).arg(step));
            sample();  // the last title came with the end of the exchange
        }
        // B and C: many short exchanges.
        auto exchanges = [&](const char* verb, const std::string& name) {
            Series s{name, {}};
            for (long sent = 0; sent < messages;) {
                session->execInServer(QStringLiteral("%1 %2 0").arg(QLatin1String(verb)).arg(perExchange));
                sent += perExchange;
                if (sent % step == 0) s.add(sent, residentMb());
            }
            return s;
        };
        Series many = exchanges("live", "B: " + std::to_string(messages) + " property messages to live buttons over " +
                                            std::to_string(messages / perExchange) + " exchanges");
        Series missing = exchanges("missing", "C: " + std::to_string(messages) + " property messages to ids that do not exist");
        // D: forms of 20 buttons made and freed.
        Series forms{"D: " + std::to_string(cycles) + " create-and-free cycles of a form with " +
                         std::to_string(kButtons) + " push buttons",
                     {}};
        pumpFor(settle);
        const double beforeForms = residentMb();
        for (long done = 0; done < cycles;) {
            session->execInServer(QStringLiteral("cycles %1").arg(std::min(10L, cycles - done)));
            done += std::min(10L, cycles - done);
            if (done % cycleStep == 0) forms.add(done, residentMb());
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
        // Idle: the sweeps and the collector give back what the last exchanges left.
        pumpFor(settle);
        const double end = residentMb();

        one.print("messages");
        many.print("messages");
        missing.print("messages");
        forms.print("cycles");
        std::printf("before the first cycle: %.1f MB resident; after the forms are freed and %.1f s idle: %.1f MB (%+.1f MB)\n",
                    beforeForms, std::chrono::duration<double>(settle).count(), end, end - beforeForms);
        std::printf("session start: %.1f MB resident; at the end: %+.1f MB\n", start, end - start);
        if (auto* c = dynamic_cast<TConnection*>(session->connection()))
            std::printf("connection: %zu received and %zu sent messages still kept\n", c->receivedCount(),
                        c->sentCount());
        if (TGarbageCollectorThread* gc = (*client->app)->collector())
            std::printf("collector: %llu deleted, %zu queued\n", static_cast<unsigned long long>(gc->deletedCount()),
                        gc->queued());
        std::printf("%.1f s for %ld messages and %ld cycles\n", seconds, 3 * messages, cycles);
        std::fflush(stdout);
        state.counters["start_MB"] = start;
        state.counters["end_MB"] = end;
        state.counters["D_MB"] = end - beforeForms;
        state.counters["A_MB_per_M"] = one.growthPerMillion();
        state.counters["B_MB_per_M"] = many.growthPerMillion();
        state.counters["C_MB_per_M"] = missing.growthPerMillion();
        client.reset();
    }
    endServer(server);
}
BENCHMARK(Soak)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
