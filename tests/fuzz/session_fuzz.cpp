// Messages of the catalogue, as a faulty server could send them, fed to a session on the offscreen
// platform that holds one control of every create code the component factory builds (besides a
// form they live in). The fuzzer's bytes choose each message: its code (from the catalogue's
// received messages), the object it goes to (a live control, one freed by an earlier message, an id
// no object has, the form) and each field by the field's own kind: a literal value, or one of the
// extremes (0, -1, INT_MIN, INT_MAX; NaN and infinities; an empty, a 64 KiB or a ";"-parted text of
// extreme numbers; long lists; nested variants). Freed controls are made again before each input.
//
// A crash or a sanitizer report fails, and so does a message that keeps the GUI thread busy for
// longer than a second (a watchdog thread aborts with the message's name; LF_FUZZ_WATCHDOG_MS
// changes the limit). Modal
// loops a message opens (menus, dialogs, boxes) are closed at once by a timer, as a user would.
//
// Nothing leaves the process: the session's connection only records what the hooks send, texts
// carry no path separators, dots or drive letters (a file a control writes lands in the run's
// scratch folder, the working folder), printing has no print server (CUPS_SERVER names none), and the
// session handles only create codes and GUI commands itself (none of its local-service requests).
//
// Seeds: LF_FUZZ_WRITE_SEEDS=<folder> writes the test server's form scenarios (the demonstration
// form, the scroll form, the paint form, the 4GL screen) in this input format and exits.
#include "lib_base/assertion.h"
#include "lib_base/memstream.h"
#include "lib_comm/connection_socket_reader.h"
#include "platform/serverpath.h"
#include "remote/4gl/application4gl.h"
#include "remote/controls/registration.h"
#include "remote/entry/registration.h"
#include "remote/hooks/componentfactory.h"
#include "remote/hooks/objecthook.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message_codes.h"
#include "remote/messages/message_factory.h"
#include "remote/printing/registration.h"
#include "remote/services/registration.h"
#include "remote/windows/registration.h"
#include "remote/session/terminal_hook.h"
#include "tests/remote/app/apptest.h"
#include "tests/server/codec.h"
#include "tests/server/demo.h"
#include "tests/support/closeopened.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <time.h>
#include <unistd.h>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The session holds a web browser, whose engine reads the system's fonts through fontconfig and
// keeps what it read for the life of the process (its code, not this program's), as the browser's
// own session test allows too.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

constexpr uint16_t kSessionId = 1, kFormId = 100, kFirstControl = 200;
constexpr uint16_t kMissingId = 9999;
constexpr size_t kMessagesPerInput = 64;

// ---- what the hooks send ----

class RecordingConnection : public THookConnection {
public:
    ~RecordingConnection() override { clear(); }
    int Send(TMessageHook*, TSendMessage* message) override {
        sent.push_back(message);
        return 0;
    }
    bool IsClosed() const override { return false; }
    void ClearEventPending() override {}
    void releaseAnswer(TReceiveMessage*) override {}
    void clear() {
        for (TSendMessage* m : sent) delete m;
        sent.clear();
    }
    std::vector<TSendMessage*> sent;
};

// ---- the catalogue ----

struct CodeInfo {
    uint16_t code;
    const char* name;
    std::vector<ts::Kind> kinds;
};

std::vector<ts::Kind> kindsOf(const char* request, bool* ok) {
    return ts::kindsOfFieldList(request ? request : "", ok);
}

struct Catalogue {
    std::vector<CodeInfo> received;          // every received class whose fields the codec writes
    std::map<uint16_t, size_t> indexOfCode;
    std::vector<uint16_t> createCodes;       // codes the factory builds a hook for
    Catalogue() {
        for (const MessageCatalogueEntry& e : messageCatalogue()) {
            if (e.kind != MessageKind::Receive) continue;
            bool ok = false;
            std::vector<ts::Kind> kinds = kindsOf(e.request, &ok);
            if (!ok) continue;
            indexOfCode[e.code] = received.size();
            received.push_back({e.code, e.name, std::move(kinds)});
            if (TComponentFactoryHook::hasCreator(e.code) && !excludedCreate(e.code)) createCodes.push_back(e.code);
        }
    }
    // Create codes whose hooks need what a fuzzed session cannot give (none so far).
    static bool excludedCreate(uint16_t) { return false; }
};

// ---- the fuzzer's bytes ----

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t u16() { return uint16_t(byte() | byte() << 8); }
    uint32_t u32() { return uint32_t(u16()) | uint32_t(u16()) << 16; }
    double f64() {
        uint64_t bits = uint64_t(u32()) | uint64_t(u32()) << 32;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    std::string text(size_t n) {
        std::string s;
        for (size_t i = 0; i < n && !empty(); ++i) s.push_back(char(byte()));
        return s;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Texts never name a path outside the working folder.
std::string harmless(std::string s) {
    for (char& c : s)
        if (c == '/' || c == '\\' || c == ':' || c == '.' || c == '\0') c = '_';
    return s;
}

struct Targets {
    std::vector<uint16_t> live;
    std::vector<uint16_t> freed;
    // One byte: the form, a freed id, a missing id, or (with two bytes more) a live control.
    uint16_t pick(Bytes& b) const {
        const uint8_t selector = b.byte();
        switch (selector % 8) {
        case 0: return kFormId;
        case 1: return freed.empty() ? kMissingId : freed[(selector / 8) % freed.size()];
        case 2: return kMissingId;
        default: return live.empty() ? kFormId : live[b.u16() % live.size()];
        }
    }
};

int64_t integerField(Bytes& b, const Targets& targets) {
    const uint8_t mode = b.byte();
    switch (mode % 8) {
    case 0: return int32_t(b.u32());
    case 1: return 0;
    case 2: return -1;
    case 3: return INT32_MIN;
    case 4: return INT32_MAX;
    case 5: return int8_t(b.byte());
    case 6: return targets.pick(b);
    default: return 1;
    }
}

double realField(Bytes& b) {
    switch (b.byte() % 8) {
    case 0: return b.f64();
    case 1: return 0;
    case 2: return std::nan("");
    case 3: return INFINITY;
    case 4: return -INFINITY;
    case 5: return 1e300;
    case 6: return -2147483649.0;
    default: return int8_t(b.byte());
    }
}

std::string textField(Bytes& b) {
    switch (b.byte() % 6) {
    case 0: return harmless(b.text(b.byte()));
    case 1: return std::string();
    case 2: return std::string(64 * 1024, 'A');
    case 3: return "2147483647;-2147483648;0;-1;2147483647;-2147483648;0";
    case 4: return std::string(64 * 1024, ';');
    default: return harmless(b.text(b.u16()));
    }
}

std::vector<std::string> listField(Bytes& b) {
    std::vector<std::string> out;
    switch (b.byte() % 4) {
    case 0: {
        const int n = b.byte() % 16;
        for (int i = 0; i < n; ++i) out.push_back(textField(b));
        break;
    }
    case 1: break;
    case 2: out.assign(1000, std::string("x;1;2")); break;
    default: out.assign(20000, std::string()); break;
    }
    return out;
}

ts::Variant variantField(Bytes& b, const Targets& targets, int depth) {
    switch (b.byte() % 6) {
    case 0: return ts::v::C(textField(b));
    case 1: return ts::v::N(b.byte() % 2 ? realField(b) : double(integerField(b, targets)));
    case 2: return ts::v::L(b.byte() & 1);
    case 3: return ts::v::D(realField(b));
    case 4: {
        std::vector<ts::Variant> list;
        const int n = depth < 3 ? b.byte() % 5 : 0;
        for (int i = 0; i < n; ++i) list.push_back(variantField(b, targets, depth + 1));
        return ts::v::A(std::move(list));
    }
    default: return ts::v::U();
    }
}

ts::Field field(ts::Kind kind, Bytes& b, const Targets& targets) {
    using K = ts::Kind;
    switch (kind) {
    case K::Datetime:
    case K::Double: return ts::f::real(kind, realField(b));
    case K::String:
    case K::Text:
    case K::BinaryBuffer:
    case K::Stream:
    case K::CountedStream:
    case K::ShortBin:
    case K::PString: return ts::f::bytes(kind, textField(b));
    case K::StringList:
    case K::StringArray:
    case K::BinaryBufferList: return ts::f::items(kind, listField(b));
    case K::Variant: return ts::f::Variant(variantField(b, targets, 0));
    case K::Value: return ts::f::Value(variantField(b, targets, 2));
    case K::VariantList: {
        std::vector<ts::Variant> list;
        const int n = b.byte() % 9;
        for (int i = 0; i < n; ++i) list.push_back(variantField(b, targets, 1));
        return ts::f::VariantList(std::move(list));
    }
    case K::FileList: return ts::f::FileList({});
    case K::Boolean: return ts::f::Boolean(b.byte() & 1);
    default: return ts::f::integer(kind, integerField(b, targets));
    }
}

// ---- the session ----

// What is limited is the GUI thread's own processor time, not the time on the clock: a message that
// keeps the thread busy for over a second freezes every session whatever the machine, while the
// clock also counts the time other processes of a parallel test run took the processor. A message
// that waits without working (a wait that is never released) is stopped by the clock, after a
// limit long enough for any loaded machine.
struct Watchdog {
    std::atomic<int64_t> startedMs{0};  // wall clock; 0: no message running
    std::atomic<int64_t> startedCpuMs{0};
    std::atomic<const char*> name{""};
    std::atomic<int> limitMs{1000};
    int messageLimitMs = 1000;
    // Making the standing controls (a first widget of its class loads its libraries) is no message
    // of the fuzzer's: it gets a minute.
    static constexpr int kSetupLimitMs = 60000;
    static constexpr int64_t kWaitLimitMs = 180000;
    // The slowest fuzzed message of the process (processor time), printed at the end.
    const char* slowestName = "";
    int64_t slowestCpuMs = -1, slowestWallMs = 0;
    std::thread thread;
    pthread_t mainThread = pthread_self();
    clockid_t mainClock = CLOCK_THREAD_CPUTIME_ID;
    Watchdog() {
        if (const char* v = std::getenv("LF_FUZZ_WATCHDOG_MS")) messageLimitMs = std::max(1, std::atoi(v));
        limitMs = messageLimitMs;
        if (pthread_getcpuclockid(mainThread, &mainClock) != 0) mainClock = CLOCK_MONOTONIC;
        thread = std::thread([this] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                const int64_t started = startedMs.load();
                if (!started) continue;
                const int64_t cpu = cpuMs() - startedCpuMs.load();
                const int64_t wall = nowMs() - started;
                if (startedMs.load() != started) continue;  // the message ended meanwhile
                const int limit = limitMs.load();
                if (cpu > limit || wall > std::max<int64_t>(limit, kWaitLimitMs)) {
                    std::fprintf(stderr, "==lf-watchdog== %s ran longer than %d ms (%lld ms of the GUI thread's time, %lld ms on the clock)\n",
                                 name.load(), cpu > limit ? limit : int(std::max<int64_t>(limit, kWaitLimitMs)),
                                 (long long)cpu, (long long)wall);
                    // The main thread aborts, so that the report shows where it was.
                    pthread_kill(mainThread, SIGABRT);
                    std::this_thread::sleep_for(std::chrono::seconds(5));
                    std::abort();
                }
            }
        });
        thread.detach();
    }
    // On the main thread, around each message.
    void start(const char* what) {
        name = what;
        startedCpuMs = cpuMs();
        startedMs = nowMs();
    }
    void stop() {
        const int64_t cpu = cpuMs() - startedCpuMs.load();
        const int64_t wall = nowMs() - startedMs.load();
        startedMs = 0;
        if (limitMs.load() == messageLimitMs && cpu > slowestCpuMs) {  // a fuzzed message, not the set-up
            slowestCpuMs = cpu;
            slowestWallMs = wall;
            slowestName = name.load();
        }
    }
    int64_t cpuMs() const {
        timespec ts{};
        ::clock_gettime(mainClock, &ts);
        return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
    static int64_t nowMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

// The fuzzed messages executed in this process (printed every million and at the end).
std::atomic<uint64_t> g_messages{0};
void writeCount() {
    // LF_FUZZ_COUNT_FILE: this process's total goes to "<file>.<pid>" (the processes of a run with
    // several jobs add up; a job that crashed keeps its last total).
    if (const char* path = std::getenv("LF_FUZZ_COUNT_FILE"))
        if (FILE* f = std::fopen((std::string(path) + "." + std::to_string(::getpid())).c_str(), "w")) {
            std::fprintf(f, "%llu\n", (unsigned long long)g_messages.load());
            std::fclose(f);
        }
}
void countMessage() {
    const uint64_t n = ++g_messages;
    if (n % 1000000 == 0) std::fprintf(stderr, "==lf-messages== %llu\n", (unsigned long long)n);
    if (n % 10000 == 0) writeCount();
}
// The slowest message so far, for the line at exit (set by the harness).
std::atomic<const Watchdog*> g_watchdog{nullptr};
// At exit, also appended to the file LF_FUZZ_COUNT_FILE names (the processes of a forked run add up).
void printMessages() {
    std::fprintf(stderr, "==lf-messages== %llu at exit\n", (unsigned long long)g_messages.load());
    if (const Watchdog* w = g_watchdog.load(); w && w->slowestCpuMs >= 0)
        std::fprintf(stderr, "==lf-slowest== %s: %lld ms of the GUI thread's time, %lld ms on the clock\n",
                     w->slowestName, (long long)w->slowestCpuMs, (long long)w->slowestWallMs);
    writeCount();
}

struct Harness {
    AppEnv env;
    std::unique_ptr<AppHolder> app;
    BoxRecorder boxes;
    Catalogue catalogue;
    RecordingConnection connection;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<TTerminalMessageHook> session;
    std::map<uint16_t, uint16_t> createCodeOfId;  // control id -> create code
    Targets targets;
    Watchdog watchdog;
    QTimer closer;
    int inputs = 0;
    bool fresh = std::getenv("LF_FUZZ_FRESH") != nullptr;

    Harness() {
        g_watchdog = &watchdog;
        std::filesystem::current_path(env.dir);
        platform::DriveTable drives;
        drives.set("c", env.dir);
        platform::setDriveTable(drives);
        env.writeIni("[config]\nlatencylog=0\n");
        app = std::make_unique<AppHolder>(std::vector<std::string>{"/opt/lf/lumenfront", "-m"}, env.socket());
        (*app)->detectBrand();
        (*app)->parseCommandLine();
        (*app)->readSettings();
        registerCoreSubHooks();
        registerWindowHooks();
        registerEntryHooks();
        registerControlHooks();
        registerPrintingHooks();
        registerServiceHooks();
        register4GLHooks();
        catalogue = Catalogue();
        // A menu, dialog or box a message opens is closed at once, as a user would close it.
        QObject::connect(&closer, &QTimer::timeout, [] { closeWhatOpened(); });
        closer.start(5);
        if (std::getenv("LF_FUZZ_LIST")) {
            for (uint16_t code : catalogue.createCodes)
                std::fprintf(stderr, "create 0x%04X %s %s\n", code, messageName(code),
                             TComponentFactoryHook::hookClassName(code));
        }
    }
    ~Harness() = delete;  // lives until the process ends

    void startSession() {
        session.reset();
        QCoreApplication::sendPostedEvents();
        connection.clear();
        host = std::make_unique<QWidget>();
        session = std::make_unique<TTerminalMessageHook>(nullptr, nullptr, host.get(), "FUZZ", QStringList(), "");
        session->setConnection(&connection);
        createCodeOfId.clear();
        targets = Targets();
        uint16_t id = kFirstControl;
        for (uint16_t code : catalogue.createCodes) createCodeOfId[id++] = code;
    }

    void exec(uint16_t objectId, uint16_t code, const std::vector<ts::Field>& fields) {
        const std::string body = ts::encodeFields(fields);
        TMsgPack in, out;
        in.WriteZRHandleC(objectId, 0);
        in.WriteZRMsg(code, 2);
        if (!body.empty()) in.Write(body.data(), int(body.size()), 4);
        in.Seek(0);
        TConnectionSocketReader reader(&in, &out);
        std::unique_ptr<TReceiveMessage> message;
        try {
            message.reset(createAndReadMessage(objectId, code, reader));
        } catch (const tAssertException&) {
            return;  // the connection would end the session: nothing reaches a hook
        }
        if (!message) return;
        watchdog.start(messageName(code));
        try {
            session->ExecMessage(message.get());
        } catch (...) {
            // The session's event handler reports a handler's failure to the user and goes on.
        }
        watchdog.stop();
        if (code == ZR_FREE && objectId >= kFirstControl && !session->findHook(objectId)) {
            targets.freed.push_back(objectId);
            if (targets.freed.size() > 16) targets.freed.erase(targets.freed.begin());
        }
    }

    // The form, and every control that is not there (freed by an earlier input, or new).
    void ensureControls() {
        if (!session->findHook(kFormId)) {
            exec(kSessionId, MESSAGE_ZR_CREATEFORM::Code, {ts::f::HandleC(kFormId), ts::f::HandleC(kSessionId)});
            exec(kFormId, MESSAGE_ZR_SETBOUNDS::Code,
                 {ts::f::Boolean(false), ts::f::Coords(0), ts::f::Coords(0), ts::f::Coords(640), ts::f::Coords(480)});
            // Not shown: painting a form of every control takes seconds under the sanitizers, and
            // would be repeated after every input (a fuzzed ZR_SHOW may still show it).
        }
        targets.live.clear();
        for (const auto& [id, code] : createCodeOfId) {
            if (!session->findHook(id)) {
                const int64_t start = Watchdog::nowMs();
                createControl(id, code);
                if (std::getenv("LF_FUZZ_LIST"))
                    std::fprintf(stderr, "made 0x%04X in %lld ms\n", code, (long long)(Watchdog::nowMs() - start));
            }
            if (session->findHook(id)) targets.live.push_back(id);
        }
    }

    void createControl(uint16_t id, uint16_t code) {
        const CodeInfo& info = catalogue.received[catalogue.indexOfCode.at(code)];
        std::vector<ts::Field> fields;
        int handles = 0;
        for (ts::Kind k : info.kinds) {
            if (k == ts::Kind::HandleC && handles < 2) fields.push_back(ts::f::HandleC(handles++ == 0 ? id : kFormId));
            else if (k == ts::Kind::String) fields.push_back(ts::f::String(""));
            else if (k == ts::Kind::Boolean) fields.push_back(ts::f::Boolean(false));
            else {
                Bytes none(nullptr, 0);
                fields.push_back(field(k, none, targets));
            }
        }
        exec(kSessionId, code, fields);
        if (!session->findHook(id)) return;
        exec(id, MESSAGE_ZR_SETPARENTWINDOW::Code, {ts::f::HandleC(kFormId)});
        exec(id, MESSAGE_ZR_SETBOUNDS::Code,
             {ts::f::Boolean(false), ts::f::Coords(10), ts::f::Coords(10), ts::f::Coords(120), ts::f::Coords(60)});
        exec(id, MESSAGE_ZR_SHOW::Code, {});
    }

    void run(const uint8_t* data, size_t size) {
        watchdog.limitMs = Watchdog::kSetupLimitMs;
        if (!session || fresh || ++inputs % 2000 == 0) startSession();
        ensureControls();
        watchdog.limitMs = watchdog.messageLimitMs;
        Bytes b(data, size);
        for (size_t n = 0; n < kMessagesPerInput && !b.empty(); ++n) {
            const uint16_t pick = b.u16();
            const CodeInfo& info = catalogue.received[pick % catalogue.received.size()];
            uint16_t target = targets.pick(b);
            // The session itself takes only what builds or commands widgets; its other requests
            // are local services (programs, files, printers, libraries) that stay out of a fuzz run.
            const bool creates = TComponentFactoryHook::hasCreator(info.code);
            if (creates || info.code == wire::ZR_GUICOMMAND) target = kSessionId;
            std::vector<ts::Field> fields;
            for (ts::Kind k : info.kinds) fields.push_back(field(k, b, targets));
            // A create message names an id of its own, never one of the standing controls'.
            if (creates && !fields.empty() && fields[0].kind == ts::Kind::HandleC)
                fields[0].integer = 5000 + (fields[0].integer & 0xFF);
            exec(target, info.code, fields);
            countMessage();
        }
        // What the messages posted (deferred deletions, layouts) runs before the next input.
        // A shown form of every control is painted here whole, under the sanitizers: a minute for
        // that (a hang still stops the run).
        watchdog.limitMs = std::max(watchdog.messageLimitMs, 60000);
        watchdog.start("the posted events");
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        watchdog.stop();
        watchdog.limitMs = watchdog.messageLimitMs;
        // Controls a create message of the input made (ids 5000 and up) go with the input.
        for (uint16_t id = 5000; id < 5256; ++id)
            if (session->findHook(id)) exec(id, ZR_FREE, {});
        if (connection.sent.size() > 100000) startSession();
    }
};

Harness* harness = nullptr;

// ---- seeds from the test server's scenarios ----

void appendInteger(std::string& out, int64_t v) {
    out.push_back(char(0));
    const uint32_t u = uint32_t(int32_t(v));
    for (int i = 0; i < 4; ++i) out.push_back(char((u >> (8 * i)) & 0xFF));
}

void appendText(std::string& out, const std::string& s) {
    out.push_back(char(5));
    const std::string t = s.substr(0, 0xFFFF);
    out.push_back(char(t.size() & 0xFF));
    out.push_back(char(t.size() >> 8));
    out += t;
}

void appendVariant(std::string& out, const ts::Variant& v, int depth) {
    switch (v.type) {
    case 'C': out.push_back(char(0)); appendText(out, v.text); break;
    case 'N': out.push_back(char(1)); out.push_back(char(1)); appendInteger(out, int64_t(v.number)); break;
    case 'L': out.push_back(char(2)); out.push_back(char(v.boolean)); break;
    case 'A':
        out.push_back(char(4));
        out.push_back(char(depth < 3 ? std::min<size_t>(v.list.size(), 4) : 0));
        for (size_t i = 0; depth < 3 && i < std::min<size_t>(v.list.size(), 4); ++i) appendVariant(out, v.list[i], depth + 1);
        break;
    default: out.push_back(char(5)); break;
    }
}

// The scenario's messages in this input format: ids become the standing controls of the same
// create code (or the form), fields literal values.
std::string seedOf(const std::vector<ts::Message>& messages, const std::vector<ts::Message>& scenario,
                   const Catalogue& catalogue) {
    std::map<uint16_t, uint16_t> createOf;  // scenario id -> create code
    for (const ts::Message& m : scenario)
        if (TComponentFactoryHook::hasCreator(m.code) && !m.fields.empty()) createOf[uint16_t(m.fields[0].integer)] = m.code;
    std::map<uint16_t, uint16_t> idOfCode;  // create code -> standing control id
    uint16_t id = kFirstControl;
    for (uint16_t code : catalogue.createCodes) idOfCode[code] = id++;
    std::string out;
    size_t count = 0;
    for (const ts::Message& m : messages) {
        auto it = catalogue.indexOfCode.find(m.code);
        if (it == catalogue.indexOfCode.end() || count == kMessagesPerInput) continue;
        const CodeInfo& info = catalogue.received[it->second];
        if (info.kinds.size() != m.fields.size()) continue;
        out.push_back(char(it->second & 0xFF));
        out.push_back(char(it->second >> 8));
        // The target: the standing control of its create code (a live pick), else the form.
        auto made = createOf.find(m.objectId);
        const auto live = made != createOf.end() ? idOfCode.find(made->second) : idOfCode.end();
        const size_t index = live != idOfCode.end() ? size_t(live->second - kFirstControl) : 0;
        if (live != idOfCode.end()) {
            out.push_back(char(3));
            out.push_back(char(index & 0xFF));
            out.push_back(char(index >> 8));
        } else {
            out.push_back(char(0));
        }
        for (const ts::Field& f : m.fields) {
            switch (f.kind) {
            case ts::Kind::Datetime:
            case ts::Kind::Double: out.push_back(char(7)); out.push_back(char(int8_t(f.real))); break;
            case ts::Kind::String:
            case ts::Kind::Text:
            case ts::Kind::BinaryBuffer:
            case ts::Kind::Stream:
            case ts::Kind::CountedStream:
            case ts::Kind::ShortBin:
            case ts::Kind::PString: appendText(out, f.bytes); break;
            case ts::Kind::StringList:
            case ts::Kind::StringArray:
            case ts::Kind::BinaryBufferList:
                out.push_back(char(0));
                out.push_back(char(std::min<size_t>(f.items.size(), 15)));
                for (size_t i = 0; i < std::min<size_t>(f.items.size(), 15); ++i) appendText(out, f.items[i]);
                break;
            case ts::Kind::Variant:
            case ts::Kind::Value: appendVariant(out, f.variant, f.kind == ts::Kind::Value ? 2 : 0); break;
            case ts::Kind::VariantList:
                out.push_back(char(std::min<size_t>(f.variants.size(), 8)));
                for (size_t i = 0; i < std::min<size_t>(f.variants.size(), 8); ++i) appendVariant(out, f.variants[i], 1);
                break;
            case ts::Kind::FileList: break;
            case ts::Kind::Boolean: out.push_back(char(f.integer ? 1 : 0)); break;
            default: appendInteger(out, f.integer); break;
            }
        }
        ++count;
    }
    return out;
}

void writeSeeds(const char* folder, const Catalogue& catalogue) {
    std::filesystem::create_directories(folder);
    ts::demo::Options options;
    std::vector<std::vector<ts::Message>> scenarios{ts::demo::formMessages(options), ts::demo::scrollFormMessages(),
                                                    ts::demo::paintFormMessages(), ts::demo::fourGLScreenMessages(options)};
    for (const auto& pack : ts::demo::previewFormPacks()) scenarios.push_back(pack);
    int n = 0;
    for (const auto& scenario : scenarios) {
        // Inputs of at most kMessagesPerInput messages each.
        for (size_t at = 0; at < scenario.size(); at += kMessagesPerInput) {
            std::vector<ts::Message> part(scenario.begin() + long(at),
                                          scenario.begin() + long(std::min(scenario.size(), at + kMessagesPerInput)));
            // The scenario's create messages tell which standing control each of its ids becomes.
            const std::string seed = seedOf(part, scenario, catalogue);
            std::ofstream(std::string(folder) + "/scenario-" + std::to_string(n++), std::ios::binary) << seed;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("CUPS_SERVER", "/nonexistent/lf-fuzz-cups.sock", 1);
    setenv("PRINTER", "lf-fuzz-none", 1);
    harness = new Harness;
    std::atexit(printMessages);
    if (const char* folder = std::getenv("LF_FUZZ_WRITE_SEEDS")) {
        writeSeeds(folder, harness->catalogue);
        std::_Exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    harness->run(data, size);
    return 0;
}
