#pragma once
// Shared by the tests of what a faulty server may send: a form made through a real session against
// the test server, then steps of messages, each followed by a waited question (ZR_GETWHANDLE of the
// form) that the client must answer before the next step goes. The server times every answer; after
// the last one it holds the session open until the test has looked at the client, then frees the
// form and ends the session.
#include "tests/remote/windows/sessiontest.h"

#include "remote/4gl/application4gl.h"
#include "remote/controls/registration.h"
#include "remote/entry/registration.h"
#include "remote/messages/message_codes.h"
#include "remote/messages/message_event.h"
#include "remote/printing/registration.h"
#include "remote/services/registration.h"
#include "tests/support/wirecodes.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <climits>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <pthread.h>
#include <time.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace hostile {

namespace f = ts::f;

constexpr uint16_t kForm = 100;
constexpr int32_t kFormStyle = 0x00CB0000;

using Pack = std::vector<ts::Message>;

inline ts::Message bounds(uint16_t id, int x, int y, int w, int h) {
    return {
        id, wire::ZR_SETBOUNDS, {f::Boolean(false), f::Coords(x), f::Coords(y), f::Coords(w), f::Coords(h)}};
}

// A control made by its create code under `parent` (the hook parent) inside `window`, placed and shown.
inline Pack control(uint16_t createCode, uint16_t id, uint16_t parent = kForm, uint16_t window = kForm,
                    QRect r = QRect(10, 10, 200, 100)) {
    return {{1, createCode, {f::HandleC(id), f::HandleC(parent)}},
            {id, wire::ZR_SETPARENTWINDOW, {f::HandleC(window)}},
            bounds(id, r.x(), r.y(), r.width(), r.height()),
            {id, wire::ZR_SHOW, {}}};
}

inline Pack form(const std::vector<Pack>& controls) {
    Pack m{{1, wire::ZR_CREATEFORM, {f::HandleC(kForm), f::HandleC(1)}},
           {kForm, wire::ZR_SETSTYLE, {f::Int(kFormStyle)}},
           {kForm, wire::ZR_SETTEXT, {f::String("Limites")}},
           bounds(kForm, 0, 0, 640, 480)};
    for (const Pack& c : controls) m.insert(m.end(), c.begin(), c.end());
    m.push_back({kForm, wire::ZR_SHOW, {}});
    return m;
}

// Every control the program builds registers its hooks (what the program's main does).
inline void registerEveryHook() {
    registerEntryHooks();
    registerControlHooks();
    registerPrintingHooks();
    registerServiceHooks();
    register4GLHooks();
}

struct HostileRun {
    Responder responder;
    std::unique_ptr<ts::Server> server;
    std::vector<Pack> steps;
    std::map<size_t, std::string> rawFrames;  // step index -> a whole frame sent before its pack
    std::atomic<int> answered{0};    // questions answered so far (the set-up's included)
    std::atomic<bool> finished{false};
    std::atomic<bool> release{false};
    std::mutex lock;
    std::vector<double> seconds;     // each question's answer time, as the server measured it
    // The processor time each step took: the test process's (the client's, with the test server's
    // small share of writing the pack and reading the answer), which a busy machine does not inflate
    // as it does the time on the clock.
    std::vector<double> cpuSeconds;
    // The processor time the client's GUI thread (the thread that made the run, where the session's
    // messages run) had used at each answer: what a step cost the client, whatever else the machine
    // ran meanwhile.
    clockid_t guiClock{};
    std::vector<double> guiCpu;
    // Whether a message is answered by the client (a step ending in one asks no further question).
    std::function<bool(const ts::Message&)> asks;
    // The server's pace: each step goes this long after the answer to the one before (as a server
    // sends its messages at a steady pace), and `answeredStep` runs on the server's thread at each
    // answer, with the number of questions answered so far (the set-up's is 1), before the next step.
    std::chrono::milliseconds pace{0};
    std::function<void(int)> answeredStep;
    std::atomic<uint16_t> expected{kForm};  // the object whose answer ends the current step
    // When the current step went (its answer's time is measured from here).
    std::atomic<std::chrono::steady_clock::time_point> sentAt{std::chrono::steady_clock::now()};
    std::atomic<double> cpuAt{processCpuSeconds()};

    static double processCpuSeconds() {
        timespec t{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }

    // `setup` (a form with its controls) then `steps`, each followed by the question.
    HostileRun(Pack setup, std::vector<Pack> stepPacks, std::chrono::seconds stallLimit = std::chrono::seconds(60))
        : steps(std::move(stepPacks)) {
        if (pthread_getcpuclockid(pthread_self(), &guiClock) != 0) guiClock = CLOCK_THREAD_CPUTIME_ID;
        setup.push_back(question());
        // The server waits as long as a test's stall limit (a minute unless the test says): a
        // window's picture saved on a loaded machine took over 20 s, and the server must not end the
        // session before the test names the step.
        responder.quiet = stallLimit;
        server = std::make_unique<ts::Server>(
            responder.script(setup, [this](ts::Session& s, const ts::Message& m, bool& done) {
                // What the client asks and waits for (a timer's action, the keep-alive pulse) gets
                // the answer a server gives, or the client would wait instead of answering.
                if (m.code != wire::ZR_RETURN && m.code != wire::ZR_ACKL && answerClient(s, m)) return true;
                // The step's answer; a step ending in a message the client only acknowledges (it
                // answers it without fields of its own) ends with the acknowledgement.
                const bool acked = m.code == wire::ZR_ACKL && expected != kForm;
                if (finished || !(acked || (m.code == wire::ZR_RETURN && m.objectId == expected)))
                    return false;
                {
                    std::lock_guard<std::mutex> g(lock);
                    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - sentAt.load()).count());
                    cpuSeconds.push_back(processCpuSeconds() - cpuAt.load());
                    timespec t{};
                    clock_gettime(guiClock, &t);
                    guiCpu.push_back(double(t.tv_sec) + double(t.tv_nsec) / 1e9);
                }
                const size_t next = size_t(++answered) - 1;
                if (answeredStep) answeredStep(int(next) + 1);
                if (next < steps.size()) {
                    if (pace.count() > 0) std::this_thread::sleep_for(pace);
                    Pack pack = std::move(steps[next]);  // sent once: a list of a million is not copied again
                    // A step that ends in a message the client answers asks that; any other gets the
                    // question.
                    if (pack.empty() || !asks || !asks(pack.back())) pack.push_back(question());
                    expected = pack.back().objectId;
                    sentAt = std::chrono::steady_clock::now();
                    cpuAt = processCpuSeconds();
                    // A frame made by hand goes ahead of the step's pack.
                    if (auto raw = rawFrames.find(next); raw != rawFrames.end()) s.sendBytes(raw->second);
                    s.sendPack(pack);
                    return true;
                }
                finished = true;
                // The test looks at the client meanwhile (bounded: a test that failed lets it go; a
                // look at a large form takes minutes on a busy machine).
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(600);
                while (!release && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                s.sendPack({{kForm, wire::ZR_FREE, {}}, {1, wire::ZR_QUIT, {}}});
                done = true;
                return true;
            }));
        server->start();
    }
    static ts::Message question() { return {kForm, wire::ZR_GETWHANDLE, {}}; }
    // Answers a message the client sends and waits for: the pulse with "OK", any other that takes
    // no fields with an empty answer. False for the rest.
    static bool answerClient(ts::Session& s, const ts::Message& m) {
        if (m.code == wire::ZR_PULSESERVER) {
            s.sendPack({{m.objectId, wire::ZR_RETURN, {f::String("OK")}}});
            return true;
        }
        for (const MessageCatalogueEntry& e : messageCatalogue())
            if (e.code == m.code && e.kind == MessageKind::Send && e.waits && e.answerFields == 0) {
                s.sendPack({{m.objectId, wire::ZR_RETURN, {}}});
                return true;
            }
        return false;
    }
    // Pumps until every step's question was answered (or the session ended, or one step went
    // unanswered for `stall`); true when all were.
    bool wait(SessionClient& client, std::chrono::seconds limit = std::chrono::seconds(120),
              std::chrono::seconds stall = std::chrono::seconds(0)) {
        // The loop sleeps until an event comes (the session thread posts each pack; a timer wakes it
        // at least every 50 ms to look at the clock) rather than polling: a run of thousands of steps
        // spends its time on the messages.
        QTimer wake;
        wake.start(50);
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!(finished.load() || client.ended() ||
                 (stall.count() > 0 && std::chrono::steady_clock::now() - sentAt.load() > stall)) &&
               std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        return finished.load() && !client.ended();
    }
    // The step whose answer is awaited (steps.size() once every one was answered; the set-up's
    // question is not a step).
    size_t pending() const { return size_t(std::max(answered.load() - 1, 0)); }
    // Each answered step's time (the set-up's question is not a step).
    std::vector<double> stepSeconds() {
        std::lock_guard<std::mutex> g(lock);
        return seconds.size() > 1 ? std::vector<double>(seconds.begin() + 1, seconds.end()) : std::vector<double>();
    }
    // Each answered step's processor time in the whole test process, from its pack to its answer.
    std::vector<double> stepProcessCpuSeconds() {
        std::lock_guard<std::mutex> g(lock);
        return cpuSeconds.size() > 1 ? std::vector<double>(cpuSeconds.begin() + 1, cpuSeconds.end())
                                     : std::vector<double>();
    }
    // Each answered step's processor time on the client's GUI thread (from the answer before it).
    std::vector<double> stepCpuSeconds() {
        std::lock_guard<std::mutex> g(lock);
        std::vector<double> out;
        for (size_t i = 1; i < guiCpu.size(); ++i) out.push_back(guiCpu[i] - guiCpu[i - 1]);
        return out;
    }
    // Lets the server end the session and waits for its end (freeing thousands of objects takes a
    // sanitizer build on a busy machine more than a minute).
    bool end(SessionClient& client) {
        release = true;
        return pumpUntil([&] { return client.ended(); }, std::chrono::seconds(240));
    }
    double slowest() {
        std::lock_guard<std::mutex> g(lock);
        double most = 0;
        for (double s : seconds) most = std::max(most, s);
        return most;
    }
};

// The processor time the client's GUI thread spends running each step's packs: every batch of
// received messages the session hands to the GUI thread is run by this filter between two readings
// of the thread's clock, and counted to the step the server had out when it began. What the packs
// leave for a later pass of the event loop (a paint, a posted layout) is not in it, wherever that
// pass falls against the answer: the step's answer time on the server (`stepCpuSeconds`) is read by
// another thread, and on a busy machine a paint that starts before the server reads it lands in
// the pack now and then.
class BatchCpu : public QObject {
public:
    BatchCpu(HostileRun& run, QObject* session) : m_run(run), m_session(session) {
        if (m_session) m_session->installEventFilter(this);
    }
    ~BatchCpu() override {
        if (m_session) m_session->removeEventFilter(this);
    }
    // Each step's batch time, by step (0 for a step none of whose batches ran).
    std::vector<double> perStep() const { return m_steps; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != TReceiveMessageEvent::kType || watched != m_session || m_depth > 0) return false;
        const int step = m_run.answered.load() - 1;  // the set-up's pack goes before any answer
        const double before = now();
        ++m_depth;
        watched->event(e);  // what delivery does next (the batch runs whether or not it is taken)
        --m_depth;
        if (step >= 0) {
            if (m_steps.size() <= size_t(step)) m_steps.resize(size_t(step) + 1, 0.0);
            m_steps[size_t(step)] += now() - before;
        }
        return true;
    }

private:
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    HostileRun& m_run;
    QPointer<QObject> m_session;
    int m_depth = 0;
    std::vector<double> m_steps;
};

// The client of a run: every hook the program registers, one main session.
struct HostileClient {
    std::unique_ptr<SessionClient> session;
    explicit HostileClient(HostileRun& run, const std::string& moreIni = std::string()) {
        session = std::make_unique<SessionClient>(run.server->port(), moreIni);
        // The session's messages run on this thread only once the test pumps: in time.
        registerEveryHook();
    }
    SessionClient& operator*() { return *session; }
    SessionClient* operator->() { return session.get(); }
};

// ---- messages at the integer extremes ----

// A value every field of a message takes in turn: a number, and for texts a long text.
struct Value {
    const char* name;
    int64_t number;
    bool longText;
};
inline const Value kValues[] = {{"0", 0, false}, {"-1", -1, false}, {"INT_MIN", INT_MIN, false},
                                {"INT_MAX", INT_MAX, false}, {"64 KiB text", 7, true}};

// A field of the kind at the value (a text of 64 KiB, or the number's digits, for a text).
inline ts::Field fieldOf(ts::Kind kind, const Value& value) {
    using K = ts::Kind;
    static const std::string kLong(64 * 1024, 'x');  // made once: runs take it thousands of times
    const std::string text = value.longText ? kLong : std::to_string(value.number);
    const ts::Variant variant = value.longText ? ts::v::C(text) : ts::v::N(double(value.number));
    switch (kind) {
    case K::Datetime:
    case K::Double: return ts::f::real(kind, double(value.number));
    case K::String:
    case K::Text:
    case K::BinaryBuffer:
    case K::Stream:
    case K::CountedStream:
    case K::ShortBin:
    case K::PString: return ts::f::bytes(kind, text);
    case K::StringList:
    case K::StringArray:
    case K::BinaryBufferList: return ts::f::items(kind, {text});
    case K::Variant: return ts::f::Variant(variant);
    case K::Value: return ts::f::Value(variant);
    case K::VariantList: return ts::f::VariantList({variant});
    case K::FileList: return ts::f::FileList({});
    case K::Boolean: return ts::f::Boolean(value.number != 0);
    default: return ts::f::integer(kind, value.number);
    }
}

// The catalogue's entry of a message the client receives (a table by code, made once: the extremes
// tests ask it for each of hundreds of thousands of messages).
inline const MessageCatalogueEntry* receivedEntry(uint16_t code) {
    static const std::vector<const MessageCatalogueEntry*> byCode = [] {
        std::vector<const MessageCatalogueEntry*> table(0x10000, nullptr);
        for (const MessageCatalogueEntry& e : messageCatalogue())
            if (e.kind == MessageKind::Receive && !table[e.code]) table[e.code] = &e;
        return table;
    }();
    return byCode[code];
}

inline std::string nameOf(uint16_t code) {
    const MessageCatalogueEntry* e = receivedEntry(code);
    return e && e->name ? e->name : std::to_string(code);
}

// The client answers it: the server sends nothing more before the answer (it ends its pack).
inline bool clientAnswers(uint16_t code) {
    const MessageCatalogueEntry* e = receivedEntry(code);
    return e && (e->answers || (code & wire::BIT_COMMIT) != 0);
}


}  // namespace hostile
