#include "remote/session/connection.h"

#include "lib_base/appseam.h"
#include "lib_base/assertion.h"
#include "lib_base/buildvariant.h"
#include "lib_base/logging.h"
#include "platform/thread.h"
#include "remote/messages/message.h"
#include "remote/messages/message_codes.h"
#include "remote/messages/message_event.h"
#include "remote/messages/message_hook.h"
#include "remote/session/session_links.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <array>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

enum : uint8_t { FlagClosed = 0x01, FlagBatchPosted = 0x02 };

// What outlives the connection while events that name its messages are still queued: the wake
// condition of the session thread, the running bytes of modal operations and, once the connection
// is gone, the messages those events may still touch. Every posted event's guard holds a reference;
// the last one to go deletes the messages. The running bytes live here because a message points at
// its own byte: a batch let go after its session ended still reads it (is the operation running?).
struct Shared {
    std::mutex mutex;
    bool closed = false;
    std::vector<TMessage*> orphans;
    std::array<std::atomic<uint8_t>, TConnection::ModalSlots> modal{};
    // The session thread's wake-up. One round trip wakes it several times (the answer let go, the
    // batch gone, its mark cleared): while a wake-up is still pending the others cost nothing - the
    // session thread looks at everything once it has taken it.
    platform::WakeWord wakeWord;
    // Set when a posted event has let its messages go, or an answer has finished one (they may be
    // given back now): the byte rule of each list takes its own mark.
    std::atomic<bool> letGoReceived{false};
    std::atomic<bool> letGoSent{false};

    ~Shared() {
        for (TMessage* m : orphans) delete m;
    }
};

// Held by a posted batch or send-return event and destroyed with it, after the event's destructor
// has let its messages go: its destruction tells the session thread so.
class PostedGuard : public TEventGuard {
public:
    explicit PostedGuard(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    ~PostedGuard() override {
        TConnection::acquirePostedEvents();
        m_shared->letGoReceived.store(true, std::memory_order_release);
        m_shared->letGoSent.store(true, std::memory_order_release);
        m_shared->wakeWord.wake();
    }

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace

struct TConnectionState {
    std::atomic<uint8_t> flags{0};
    int16_t kind = 0;
    TSessionThreadLink* thread = nullptr;
    TReceiveMessageEvent* pendingBatch = nullptr;
    size_t pendingCount = 0;  // messages chained into the pending batch
    std::vector<TReceiveMessage*> received;
    int64_t sweepStart = 0;
    size_t receivedAfterSweep = 0;  // what the last sweep left in the received list
    uint64_t receivedBytes = 0;     // the bytes (TMessage::bytes) of the messages in the received list
    uint64_t bytesAfterSweep = 0;   // what the last sweep left of them
    mutable std::mutex sentLock;
    std::vector<TSendMessage*> sent;
    size_t sentAfterSweep = 0;  // what the last sweep left in the sent list
    uint64_t sentBytes = 0;        // the bytes written of the messages in the sent list (sentLock)
    uint64_t sentBytesAfterSweep = 0;
    mutable std::mutex parkLock;
    // Each parked message with its number in the order of parking (from 1).
    struct Parked {
        TSendMessage* message;
        uint64_t number;
    };
    std::deque<Parked> parked;
    std::atomic<uint64_t> parkedNumber{0};  // the number of the message parked last (written under parkLock)
    // Parked messages the session thread has already taken off `parked` in one go (its own; the
    // oldest first) and their number, which parkedCount adds.
    std::deque<Parked> inHand;
    std::atomic<size_t> inHandCount{0};
    // Parked messages kept back until the exchange of their object has its answer (takeSendable),
    // oldest first: the session thread's own, counted by parkedCount too.
    std::deque<Parked> held;
    std::atomic<size_t> heldCount{0};
    std::unique_ptr<TSessionRequestHandler> fileManager;
    std::unique_ptr<TSessionRequestHandler> lineReader;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};

bool isGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

namespace {

// How much the sent list grows between two sweeps that leave it long.
constexpr size_t SentSweepStep = 32;

TMessageCollector* collectorOf(TConnectionState* d) { return d->thread ? d->thread->collector() : nullptr; }

// Hands every releasable message of the list to the collector, in list order, for at most
// `budgetMs`; the rest stay in the list in their order. The caller holds the collector's move
// state (beginMove). Returns the bytes (TMessage::bytes) of the messages handed over.
template <class M>
uint64_t sweepList(std::vector<M*>& list, TMessageCollector* collector, int64_t budgetMs, const TConnection& c) {
    uint64_t moved = 0;
    const int64_t begin = c.nowMs();
    std::vector<M*> kept;
    kept.reserve(list.size());
    size_t i = 0;
    for (; i < list.size(); ++i) {
        // The clock is read once per 64 messages: per message it cost more than the check itself.
        if ((i & 63) == 0 && i > 0 && c.nowMs() - begin >= budgetMs) break;
        M* m = list[i];
        if (m->canRelease()) {
            moved += m->bytes;
            collector->append(m);
        } else {
            kept.push_back(m);
        }
    }
    kept.insert(kept.end(), list.begin() + static_cast<std::ptrdiff_t>(i), list.end());
    list.swap(kept);
    return moved;
}

} // namespace

TConnection::TConnection(int16_t kind, TSessionThreadLink* thread) : d(new TConnectionState) {
    d->kind = kind;
    d->thread = thread;
    d->sweepStart = nowMs();
    if (thread) {
        d->fileManager = thread->createFileManager(*this);
        d->lineReader = thread->createLineReader(*this);
    }
}

TConnection::~TConnection() {
    delete d->pendingBatch;
    d->pendingBatch = nullptr;
    std::vector<TMessage*> all;
    all.insert(all.end(), d->received.begin(), d->received.end());
    {
        std::lock_guard<std::mutex> lock(d->sentLock);
        all.insert(all.end(), d->sent.begin(), d->sent.end());
    }
    {
        // Events still queued for the GUI thread may name these messages: leave them to the last
        // of those events.
        std::lock_guard<std::mutex> lock(d->shared->mutex);
        d->shared->closed = true;
        if (d->shared.use_count() > 1) {
            d->shared->orphans.insert(d->shared->orphans.end(), all.begin(), all.end());
            all.clear();
        }
    }
    for (TMessage* m : all) delete m;
    d->lineReader.reset();
    d->fileManager.reset();
    delete d;
}

int64_t TConnection::nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t TConnection::serverSilentForMs() const {
    const int64_t since = m_silentSince.load(std::memory_order_relaxed);
    if (since == 0 || IsClosed()) return 0;
    return std::max<int64_t>(0, nowMs() - since);
}

// (The clock never reads 0 as a wait's start: 0 means no wait.)
TConnection::ServerWait::ServerWait(TConnection& c, bool counted)
    : m_c(c),
      m_before(c.m_silentSince.exchange(counted ? std::max<int64_t>(1, c.nowMs()) : 0)),
      m_countedBefore(std::exchange(c.m_waitCounted, counted)) {}

TConnection::ServerWait::~ServerWait() {
    m_c.m_waitCounted = m_countedBefore;
    m_c.m_silentSince = m_before;
}

TConnection::ServerSpoke::ServerSpoke(TConnection& c) : m_c(c) { c.m_silentSince = 0; }

// Back in the exchange: the client waits for the rest of the server's reply from now on (when the
// exchange is one whose silence counts).
TConnection::ServerSpoke::~ServerSpoke() {
    m_c.m_silentSince = m_c.m_waitCounted ? std::max<int64_t>(1, m_c.nowMs()) : 0;
}

int16_t TConnection::GetKind() const { return d->kind; }
bool TConnection::IsClosed() const { return (d->flags.load() & FlagClosed) != 0; }
TSessionThreadLink* TConnection::thread() const { return d->thread; }
bool TConnection::IsOpen() { return !IsClosed(); }

void TConnection::setClosed() {
    d->flags.fetch_or(FlagClosed);
    wake();
}

void TConnection::ClearEventPending() {
    d->flags.fetch_and(static_cast<uint8_t>(~FlagBatchPosted));
    wake();
}

void TConnection::postRest(QObject* receiver, TReceiveMessageEvent* rest) {
    rest->setGuard(std::make_unique<PostedGuard>(d->shared));
    postEvent(receiver, rest);
}

void TConnection::releaseAnswer(TReceiveMessage* message) {
    if (!message) return;
    message->clearFlag(TMessage::Pending);
    wake();
}

std::atomic<uint8_t>* TConnection::acquireModalSlot() {
    for (std::atomic<uint8_t>& slot : d->shared->modal) {
        uint8_t expected = 0;
        if (slot.compare_exchange_strong(expected, 1)) return &slot;
    }
    throw TRemoteException("ERR0033: Maximum number of modal DIALOG exceeded! verify your program.", "tconnection", 94);
}

void TConnection::releaseModalSlot(std::atomic<uint8_t>* slot) {
    if (slot) slot->store(0);
    wake();
}

int TConnection::modalLevelsInUse() const {
    int n = 0;
    for (const std::atomic<uint8_t>& slot : d->shared->modal) n += slot.load() != 0;
    return n;
}

void TConnection::wake() { d->shared->wakeWord.wake(); }

bool TConnection::waitForWork(std::chrono::milliseconds limit) {
    sweepHeld();
    const bool woken = d->shared->wakeWord.wait(limit);
    if (!woken) sweepIdle();
    else sweepHeld();
    return woken;
}

TConnection::IdleWake TConnection::waitForWorkOrSocket(int fd, std::chrono::milliseconds limit) {
    sweepHeld();
    switch (d->shared->wakeWord.waitOrReadable(fd, limit)) {
    case platform::WakeWord::Woke::WakeUp: sweepHeld(); return IdleWake::Work;
    case platform::WakeWord::Woke::Readable: return IdleWake::Socket;
    case platform::WakeWord::Woke::TimedOut: break;
    }
    sweepIdle();
    return IdleWake::TimedOut;
}

void TConnection::acquirePostedEvents() { acquirePosted(); }

void TConnection::postEvent(QObject* receiver, QEvent* event) { postMarked(receiver, event); }

// ---- received messages ----

namespace {
// The byte rule of one list: it holds SweepBytes, and grew by as much since its last sweep or had
// messages let go since.
bool bytesDue(uint64_t held, uint64_t afterSweep, bool letGo) {
    return held >= TConnection::SweepBytes && (held - afterSweep >= TConnection::SweepBytes || letGo);
}
}  // namespace

bool TConnection::heldBytesDue() const {
    return bytesDue(d->receivedBytes, d->bytesAfterSweep, d->shared->letGoReceived.load(std::memory_order_acquire));
}

void TConnection::noteWritten(TMessage* message, uint32_t bytes) {
    if (auto* received = dynamic_cast<TReceiveMessage*>(message)) {
        // An answer: the message holds its answer's fields as well (session thread, like the list).
        if (std::find(d->received.rbegin(), d->received.rend(), received) == d->received.rend()) return;
        received->bytes += bytes;
        d->receivedBytes += bytes;
        return;
    }
    std::lock_guard<std::mutex> lock(d->sentLock);
    if (std::find(d->sent.rbegin(), d->sent.rend(), message) == d->sent.rend()) return;
    d->sentBytes -= message->bytes;
    message->bytes = bytes;
    d->sentBytes += bytes;
}

void TConnection::sweepReceived(TMessageCollector* collector) {
    d->shared->letGoReceived.store(false, std::memory_order_relaxed);
    d->receivedBytes -= sweepList(d->received, collector, SweepIntervalMs, *this);
    collector->endMove();
    d->sweepStart = nowMs();
    d->receivedAfterSweep = d->received.size();
    d->bytesAfterSweep = d->receivedBytes;
}

void TConnection::addReceived(TReceiveMessage* message) {
    if (d->received.empty()) {
        d->sweepStart = nowMs();
        d->receivedAfterSweep = 0;
    }
    TMessageCollector* collector = collectorOf(d);
    const size_t size = d->received.size();
    const bool due = (size > SweepThreshold &&
                      (nowMs() - d->sweepStart >= SweepIntervalMs || size - d->receivedAfterSweep >= SweepBacklog)) ||
                     heldBytesDue();
    if (collector && due && collector->beginMove()) sweepReceived(collector);
    d->received.push_back(message);
    d->receivedBytes += message->bytes;
}

void TConnection::sweepHeld() {
    TMessageCollector* collector = collectorOf(d);
    if (!collector) return;
    {
        std::lock_guard<std::mutex> lock(d->sentLock);
        if (bytesDue(d->sentBytes, d->sentBytesAfterSweep, d->shared->letGoSent.load(std::memory_order_acquire)) &&
            collector->beginMove()) {
            d->shared->letGoSent.store(false, std::memory_order_relaxed);
            d->sentBytes -= sweepList(d->sent, collector, SweepIntervalMs, *this);
            collector->endMove();
            d->sentAfterSweep = d->sent.size();
            d->sentBytesAfterSweep = d->sentBytes;
        }
    }
    if (heldBytesDue() && collector->beginMove()) sweepReceived(collector);
}

void TConnection::sweepIdle() {
    TMessageCollector* collector = collectorOf(d);
    if (!collector) return;
    {
        std::lock_guard<std::mutex> lock(d->sentLock);
        if (!d->sent.empty() && collector->beginMove()) {
            d->sentBytes -= sweepList(d->sent, collector, SweepIntervalMs, *this);
            collector->endMove();
            d->sentAfterSweep = d->sent.size();
            d->sentBytesAfterSweep = d->sentBytes;
        }
    }
    if (!d->received.empty() && collector->beginMove()) sweepReceived(collector);
}

size_t TConnection::receivedCount() const { return d->received.size(); }

void TConnection::completeOnSessionThread(TReceiveMessage* message) {
    PostPendingBatch();
    Answer(message);
    message->clearFlag(TMessage::Pending);
    message->setReleased();
    // Nothing else will ever finish it: one that does not answer would otherwise stay in the
    // received list until the session ends.
    message->setFlag(TMessage::Done);
}

void TConnection::quit(TReceiveMessage* message) {
    if (TApplicationSeam* app = appSeam())
        if (TLogFile* log = app->clientLog()) log->LogReceive(messageName(message->code), false);
    TSessionThreadLink* thread = d->thread;
    bool timedOut = false;
    if (isMainSession() && thread && thread->terminalSessionCount() > 1) {
        writeLocalLog("Unexpected ZR_QUIT Received on MAIN_THREAD (MDI)\n", true);
        thread->removeFurtherSessions();
        for (int wait = 0; wait < 10 && thread->terminalSessionCount() > 1; ++wait) {
            writeLocalLog("Waiting threads to close \n", true);
            thread->processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        timedOut = thread->terminalSessionCount() > 1;
    }
    // The connection is closed and the hook forgets it in every case, so that nothing reaches a
    // connection that the ending session deletes.
    setClosed();
    message->clearFlag(TMessage::Pending);
    if (thread)
        if (TSessionHookLink* hook = thread->sessionHook()) hook->clearConnection();
    // The earlier build ends with an error when further sessions outlived the wait.
    if (timedOut && isEarlierBuild()) throw TRemoteException("Timeout waiting other threads to close.");
    throw TQuitException();
}

bool TConnection::receiveMessage(TReceiveMessage* message) {
    if (message->code == QuitCode) quit(message);
    if (d->fileManager && d->fileManager->ExecMessage(*message)) {
        completeOnSessionThread(message);
        return false;
    }
    if (d->lineReader && d->lineReader->ExecMessage(*message)) {
        completeOnSessionThread(message);
        return false;
    }
    if (message->code == FlushCode) {
        completeOnSessionThread(message);
        return false;
    }
    if (!d->pendingBatch) {
        d->pendingBatch = new TReceiveMessageEvent;
        d->pendingCount = 0;
    }
    d->pendingBatch->appendMessage(message);
    ++d->pendingCount;
    if (isModalMessage(*message)) {
        message->runningFlag = acquireModalSlot();
        if (message->code == FormActivateCode || message->code == RunAppCode) message->setAnswerCounted();
    }
    if (message->answers() || message->runningFlag || (message->code & BIT_COMMIT))
        PostPendingBatch();
    else if (d->pendingCount >= BatchLimit)
        postBatch(true);
    return true;
}

void TConnection::PostPendingBatch() { postBatch(false); }

void TConnection::postBatch(bool onlyFull) {
    // Once the session is over nothing is posted; the batch goes with the connection.
    if (!d->pendingBatch || IsClosed()) return;
    while (d->flags.load() & FlagBatchPosted) {
        TSessionThreadLink* thread = d->thread;
        if (!thread || thread->state() != TSessionThreadLink::Running || IsClosed()) return;
        // A batch that is only full gives way while the GUI thread waits for a message of its own
        // to go out: that happens only after this exchange, so waiting here would never end.
        if (onlyFull && parkedCount() > 0) return;
        if (!thread->waitForInput(true)) return;
    }
    TReceiveMessageEvent* batch = d->pendingBatch;
    d->pendingBatch = nullptr;
    TSessionHookLink* hook = d->thread ? d->thread->sessionHook() : nullptr;
    QObject* target = hook ? hook->eventTarget() : nullptr;
    if (!target || !QCoreApplication::instance()) {
        // Nobody to execute it: let its messages go as an undelivered batch is let go.
        logPrintf("logmsg", 16, 4, -1, nullptr, nullptr, "\n[WARN ][SERVER] batch without session hook dropped\n");
        delete batch;
        return;
    }
    d->flags.fetch_or(FlagBatchPosted);
    batch->setGuard(std::make_unique<PostedGuard>(d->shared));
    postEvent(target, batch);
}

int TConnection::Answer(TReceiveMessage* message) {
    // A modal message is answered once its operation has ended, whether or not its class writes
    // an answer (ZR_GUICOMMANDRUNAPP writes none): it is finished either way. Any other message
    // that does not answer is finished by its batch.
    if (message->answers() || message->runningFlag || message->code == FormActivateCode) {
        message->setFlag(TMessage::Done);
        d->shared->letGoReceived.store(true, std::memory_order_release);
    }
    return 0;
}

void TConnection::NotifyPackAnswered() {
    if (IsClosed() || !d->thread) return;
    if (TSessionHookLink* hook = d->thread->sessionHook()) hook->packAnswered();
}

// ---- sent messages ----

int TConnection::Send(TMessageHook*, TSendMessage* message) {
    std::lock_guard<std::mutex> lock(d->sentLock);
    TMessageCollector* collector = collectorOf(d);
    // Not again before a few more messages came: messages still on their way (a click on a form
    // of many aligned controls parks hundreds at once) would otherwise be looked at on every send.
    const size_t size = d->sent.size();
    if (collector && size > SweepThreshold && size >= d->sentAfterSweep + SentSweepStep && collector->beginMove()) {
        d->sentBytes -= sweepList(d->sent, collector, SweepIntervalMs, *this);
        collector->endMove();
        d->sentAfterSweep = d->sent.size();
        d->sentBytesAfterSweep = d->sentBytes;
    }
    d->sent.push_back(message);
    return 0;
}

size_t TConnection::sentCount() const {
    std::lock_guard<std::mutex> lock(d->sentLock);
    return d->sent.size();
}

namespace {

// The message's lock, tried until it is free: its holder (SetHook on the GUI thread) keeps it only
// for a moment, and a send-return event that is not posted leaves the window's input blocked.
// Bounded all the same (2 s).
bool lockForReturn(TSendMessage* message) {
    for (int attempt = 0; attempt < 2000; ++attempt) {
        if (message->TryLock()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace

void TConnection::NotifySent(TSendMessage* message) {
    PostPendingBatch();
    if (message->waitAnswer() && !message->canRelease()) {
        if (lockForReturn(message)) {
            // Posted through the session's event target, which hands it to the owner if the owner
            // is still there when it comes up: the owner may be destroyed on the GUI thread at any
            // moment, and an event posted to it once its destructor has run would reach freed memory.
            TSessionHookLink* hook = d->thread ? d->thread->sessionHook() : nullptr;
            QObject* target = hook ? hook->eventTarget() : nullptr;
            if (target && QCoreApplication::instance()) {
                auto returned = std::make_unique<TSendMessageReturnEvent>(message);
                if (message->RelayOwnerIn(*returned)) {
                    returned->setGuard(std::make_unique<PostedGuard>(d->shared));
                    postEvent(target, returned.release());
                    message->Unlock();
                    return;
                }
            }
            message->Unlock();
        } else {
            logPrintf("logmsg", 16, 2, -1, nullptr, nullptr,
                      "\n[ERROR][SERVER] send-return of %s not posted: its message stayed locked\n",
                      messageName(message->code));
        }
    }
    message->setFlag(TMessage::Done);
    d->shared->letGoSent.store(true, std::memory_order_release);
}

void TConnection::park(TSendMessage* message) {
    bool first;
    {
        std::lock_guard<std::mutex> lock(d->parkLock);
        first = d->parked.empty();
        const uint64_t number = d->parkedNumber.load(std::memory_order_relaxed) + 1;
        d->parked.push_back({message, number});
        d->parkedNumber.store(number, std::memory_order_release);
    }
    // Only the first of a run wakes the session thread: it takes every parked message before it
    // waits again, and a wake-up is kept until its next wait, so the rest are seen without one
    // (a click on a form of many aligned controls parks hundreds of messages in a row).
    if (first) wake();
}

namespace {

// Takes the oldest of the parked messages, refilling the session thread's own copy from the parked
// list in one go: one lock per run of messages instead of one per message, against a GUI thread
// still parking more.
bool takeOne(TConnectionState* d, TConnectionState::Parked& out) {
    if (d->inHand.empty()) {
        std::lock_guard<std::mutex> lock(d->parkLock);
        if (d->parked.empty()) return false;
        d->inHand.swap(d->parked);
        d->inHandCount.store(d->inHand.size());
    }
    out = d->inHand.front();
    d->inHand.pop_front();
    d->inHandCount.fetch_sub(1);
    return true;
}

} // namespace

TSendMessage* TConnection::takeParked() {
    TConnectionState::Parked p{};
    return takeOne(d, p) ? p.message : nullptr;
}

uint64_t TConnection::parkedSoFar() const { return d->parkedNumber.load(std::memory_order_acquire); }

TSendMessage* TConnection::takeSendable(MustWait mustWait) {
    // The objects whose messages stay: one held back keeps every later message of its object back
    // too, so that an object's messages reach the server in the order they were sent.
    std::vector<uint16_t> staying;
    const auto stays = [&](const TConnectionState::Parked& p) {
        return std::find(staying.begin(), staying.end(), p.message->objectId) != staying.end() ||
               mustWait(*this, *p.message, p.number);
    };
    for (auto it = d->held.begin(); it != d->held.end(); ++it) {
        if (stays(*it)) {
            staying.push_back(it->message->objectId);
            continue;
        }
        TSendMessage* m = it->message;
        d->held.erase(it);
        d->heldCount.fetch_sub(1);
        return m;
    }
    TConnectionState::Parked p{};
    while (takeOne(d, p)) {
        if (!stays(p)) return p.message;
        staying.push_back(p.message->objectId);
        d->held.push_back(p);
        d->heldCount.fetch_add(1);
    }
    return nullptr;
}

size_t TConnection::parkedCount() const {
    std::lock_guard<std::mutex> lock(d->parkLock);
    return d->parked.size() + d->inHandCount.load() + d->heldCount.load();
}

bool TConnection::SendParked() { return true; }
