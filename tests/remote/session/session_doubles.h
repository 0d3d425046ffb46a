#pragma once
// Doubles of what a session connection calls: the session thread and its loop step, the session
// hook that executes batches on the GUI thread, the file manager and the line-reader hook that
// answer on the session thread, and the garbage collector. Each does what the connection relies on
// and records what happened.
#include "remote/messages/all_messages.h"
#include "remote/messages/message.h"
#include "remote/messages/message_codes.h"
#include "remote/messages/message_event.h"
#include "remote/messages/message_hook.h"
#include "lib_base/assertion.h"
#include "remote/app/helperthreads.h"
#include "remote/session/connection.h"
#include "remote/session/session_links.h"
#include "tests/support/qtpump.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace doubles {

inline QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "test_remote_session";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)instance;
    return *QCoreApplication::instance();
}

// Runs the GUI thread's events until the condition holds or the limit passes; true when it held.
using ::pumpUntil;

// The session hook (object id 1) on the GUI thread: executes each batch in order the way the hook
// base does (stops when the connection is gone or closed, marks what was parked before the last
// message and clears the batch-posted mark before it runs), hands each message to `exec`, and
// records batches and send-return events.
class SessionHook : public TMessageHook, public TSessionHookLink {
public:
    std::atomic<TConnection*> connection{nullptr};
    // Runs on the GUI thread for every executed message.
    std::function<void(TReceiveMessage&)> exec;
    // Runs on the GUI thread for every send-return event.
    std::function<void(TSendMessage&)> onReturn;

    std::mutex lock;
    std::vector<std::vector<uint16_t>> batches;  // codes of each executed batch
    std::vector<TSendMessage*> returned;
    std::atomic<int> packsAnswered{0};
    std::atomic<int> batchCount{0};
    std::atomic<int> returnCount{0};
    std::atomic<unsigned long> guiThreadSeen{0};

    bool event(QEvent* e) override {
        TConnection::acquirePostedEvents();
        if (TSendMessageReturnEvent::deliverRelayed(this, e)) return true;
        if (e->type() == TReceiveMessageEvent::kType) {
            auto* batch = static_cast<TReceiveMessageEvent*>(e);
            std::vector<uint16_t> codes;
            for (TReceiveMessage* m = batch->first(); m;) {
                TConnection* c = connection.load();
                if (!c || !c->IsOpen()) break;
                TReceiveMessage* next = m->next;
                if (m == batch->last()) {
                    m->parkedBeforeRun.store(c->parkedSoFar() + 1);
                    c->ClearEventPending();
                }
                codes.push_back(m->code);
                if (exec) exec(*m);
                m = next;
            }
            {
                std::lock_guard<std::mutex> g(lock);
                batches.push_back(codes);
            }
            ++batchCount;
            return true;
        }
        if (e->type() == TSendMessageReturnEvent::kType) {
            auto* r = static_cast<TSendMessageReturnEvent*>(e);
            if (onReturn) onReturn(*r->message());
            {
                std::lock_guard<std::mutex> g(lock);
                returned.push_back(r->message());
            }
            ++returnCount;
            return true;
        }
        return TMessageHook::event(e);
    }

    std::vector<std::vector<uint16_t>> batchesSeen() {
        std::lock_guard<std::mutex> g(lock);
        return batches;
    }

    QObject* eventTarget() override { return this; }
    void clearConnection() override { connection = nullptr; }
    void packAnswered() override { ++packsAnswered; }
};

// A handler of some codes on the session thread (file manager, line-reader hook): records the codes
// and the thread it ran on, and lets `fill` set the answer fields.
class RequestHandler : public TSessionRequestHandler {
public:
    explicit RequestHandler(std::set<uint16_t> codes) : m_codes(std::move(codes)) {}
    std::function<void(TReceiveMessage&)> fill;
    std::mutex lock;
    std::vector<uint16_t> handled;
    std::vector<std::thread::id> threads;

    bool ExecMessage(TReceiveMessage& m) override {
        if (!m_codes.count(m.code)) return false;
        if (fill) fill(m);
        std::lock_guard<std::mutex> g(lock);
        handled.push_back(m.code);
        threads.push_back(std::this_thread::get_id());
        return true;
    }

private:
    std::set<uint16_t> m_codes;
};

// The file requests the file manager double answers, and the line-reader codes 431..439.
inline std::set<uint16_t> fileCodes() { return {ZR_FILEOPEN | BIT_COMMIT, ZR_FILECLOSE | BIT_COMMIT}; }
inline std::set<uint16_t> lineReaderCodes() {
    std::set<uint16_t> s;
    for (uint16_t c = 431; c <= 439; ++c) s.insert(c);
    return s;
}

// A collector that keeps what it is handed (deleted with it) and counts the moves.
class Collector : public TMessageCollector {
public:
    std::atomic<int> state{0};
    std::mutex lock;
    std::vector<TMessage*> queued;
    std::atomic<int> moves{0};

    ~Collector() override {
        for (TMessage* m : queued) delete m;
    }
    bool beginMove() override {
        int idle = 0;
        if (!state.compare_exchange_strong(idle, 3)) return false;
        ++moves;
        return true;
    }
    void endMove() override {
        int moving = 3;
        state.compare_exchange_strong(moving, 0);
    }
    void append(TMessage* m) override {
        std::lock_guard<std::mutex> g(lock);
        queued.push_back(m);
    }
    size_t size() {
        std::lock_guard<std::mutex> g(lock);
        return queued.size();
    }
};

// The application's collector thread as a connection hands messages to it.
class ThreadCollector : public TMessageCollector {
public:
    explicit ThreadCollector(TGarbageCollectorThread& thread) : m_thread(thread) {}
    bool beginMove() override { return m_thread.beginMove(); }
    void endMove() override { m_thread.endMove(); }
    void append(TMessage* m) override { m_thread.enqueue(m); }

private:
    TGarbageCollectorThread& m_thread;
};

// The session thread: state, the loop step (send one parked message, else idle on the
// connection's condition for up to 250 ms), the terminal's sessions and the per-connection handlers.
class SessionThread : public TSessionThreadLink {
public:
    std::atomic<int> runState{Running};
    std::atomic<TConnection*> connection{nullptr};
    SessionHook* hook = nullptr;
    Collector* gc = nullptr;
    TMessageCollector* realCollector = nullptr;  // in place of gc when set
    RequestHandler* fileManager = nullptr;  // the last made (owned by the connection)
    RequestHandler* lineReader = nullptr;
    std::function<void(TReceiveMessage&)> fileFill;
    std::function<void(TReceiveMessage&)> lineFill;

    std::atomic<int> sessions{1};
    std::atomic<int> removeCalls{0};
    std::atomic<int> processCalls{0};
    std::function<void()> onProcess;  // what processing the events does to the sessions
    std::atomic<int> idleSteps{0};
    std::atomic<int> postWaits{0};
    static constexpr std::chrono::milliseconds Tick{250};

    int state() const override { return runState.load(); }
    bool waitForInput(bool waitingToPost) override {
        TConnection* c = connection.load();
        if (runState.load() != Running || !c || c->IsClosed()) return false;
        if (waitingToPost) ++postWaits;
        if (!waitingToPost && c->SendParked()) return true;
        ++idleSteps;
        c->waitForWork(Tick);
        return true;
    }
    TSessionHookLink* sessionHook() override { return hook; }
    int terminalSessionCount() const override { return sessions.load(); }
    void removeFurtherSessions() override { ++removeCalls; }
    void processEvents() override {
        ++processCalls;
        if (onProcess) onProcess();
    }
    std::mutex failureLock;
    std::vector<std::string> failures;
    void reportFailure(const tAssertException& failure) override {
        std::lock_guard<std::mutex> g(failureLock);
        failures.push_back(failure.text() ? failure.text() : "");
    }
    std::vector<std::string> failuresSeen() {
        std::lock_guard<std::mutex> g(failureLock);
        return failures;
    }
    std::unique_ptr<TSessionRequestHandler> createFileManager(TConnection&) override {
        auto h = std::make_unique<RequestHandler>(fileCodes());
        h->fill = fileFill;
        fileManager = h.get();
        return h;
    }
    std::unique_ptr<TSessionRequestHandler> createLineReader(TConnection&) override {
        auto h = std::make_unique<RequestHandler>(lineReaderCodes());
        h->fill = lineFill;
        lineReader = h.get();
        return h;
    }
    TMessageCollector* collector() override { return realCollector ? realCollector : gc; }
};

} // namespace doubles
