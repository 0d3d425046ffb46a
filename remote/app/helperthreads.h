#pragma once
// The application's two background threads.
//
// TGarbageCollectorThread deletes, on its own thread, the protocol messages that the sessions'
// connections hand over once they may be released. About once a second - at once when a hand-over
// leaves HurryBacklog objects or HurryBytes bytes queued - it swaps the queue out under its lock and deletes what it
// took (each object once), for at most 5 s per pass; whatever a pass leaves goes back to the front
// of the queue for the next round. When it stops it deletes what was queued before the stop.
//
// TKorvingThread (the latency logger) measures the round trip to the application server with the
// system ping at the interval the server dictates and hands each result line to the session thread
// that started the measurements, which sends it. The handshake with that session thread goes
// through the state: 1 waiting for the server's go-ahead, 2 measuring or pausing, 3 ping running,
// 4 result line ready, 0 stopped for good.
//
// Both stop cooperatively: a stop request wakes the thread's wait, and stop() waits for the thread
// to end (bounded wait, then a logged wait for the rest: a running thread is never killed).
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>

class TMessage;

class TGarbageCollectorThread : public QThread {
public:
    // NotStarted is ours: a stop asked for before the thread runs must not be overwritten by its start.
    enum State : int { Idle = 0, Collecting = 1, StopRequested = 2, Moving = 3, NotStarted = 4 };
    // A hand-over that leaves at least this many objects, or objects of at least this many bytes
    // (TMessage::bytes), queued starts the next round at once: what a message holds is given back
    // when it is done, not a second later.
    static constexpr size_t HurryBacklog = 2000;
    static constexpr uint64_t HurryBytes = 1u << 20;

    TGarbageCollectorThread();
    // Stops the thread; what is handed over after the stop is dropped from the queue, not deleted.
    ~TGarbageCollectorThread() override;

    // Appends an object to the deletion queue (any thread).
    void enqueue(TMessage* object);
    // A connection's hand-over: idle (0) to moving (3); false when the collector is not idle.
    bool beginMove();
    // Moving back to idle (only when still moving); wakes the thread when the queue is long.
    void endMove();

    int state() const { return m_state.load(); }
    size_t queued() const;
    uint64_t queuedBytes() const;
    // Objects deleted so far (for tests and the log).
    uint64_t deletedCount() const { return m_deleted.load(); }

    // State 2, wake the thread, wait up to `limitMs` for it to end (and then for the rest of it).
    void stop(int limitMs = 10000);

    // The pause between rounds (1 s) and the bound of one pass (5 s); tests shorten them.
    void setTiming(std::chrono::milliseconds round, std::chrono::milliseconds passBound);

protected:
    void run() override;

private:
    bool sleepRound();
    std::deque<TMessage*> takeQueue();
    void deleteOnce(const std::deque<TMessage*>& objects, size_t& done, std::unordered_set<TMessage*>& seen,
                    bool bounded);

    std::atomic<int> m_state{NotStarted};
    mutable std::mutex m_lock;
    std::deque<TMessage*> m_queue;
    uint64_t m_queuedBytes = 0;  // of the objects in m_queue (guarded by m_lock)
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_hurry = false;  // guarded by m_wakeLock
    std::atomic<uint64_t> m_deleted{0};
    std::atomic<int64_t> m_roundMs{1000};
    std::atomic<int64_t> m_passBoundMs{5000};
};

class TKorvingThread : public QThread {
public:
    enum State : int { Stopped = 0, WaitingStart = 1, Measuring = 2, Pinging = 3, LineReady = 4 };
    // Runs the ping `count` times against the host and keeps its output; false when it could not run.
    using PingRunner = std::function<bool(const std::string& host, std::string& output, int count)>;

    TKorvingThread();
    ~TKorvingThread() override;

    int state() const { return m_state.load(); }
    int interval() const { return m_interval.load(); }
    std::string host() const;
    uint64_t ownerThread() const { return m_owner.load(); }
    // The result line being built or ready.
    std::string line() const;
    std::string output() const;

    // Session thread, state 1: the server's answer to "#check#" (seconds). Above 0 the
    // measurements start against `host` for the calling session thread; otherwise the logger stops
    // for good.
    void serverGoAhead(int intervalSeconds, const std::string& host, uint64_t ownerThread);
    // Session thread, state 4: the line was sent; the answer is the next interval.
    void lineSent(int intervalSeconds);

    // State 0, wake the thread, wait up to `limitMs` for it to end (and then for the rest of it).
    void stop(int limitMs = 10000);

    // Appends "min,max,avg,lost\n" to `line` when the output holds all four figures (the Windows
    // summary in English or Portuguese, or the Linux ping's summary lines); false (nothing appended)
    // otherwise.
    static bool parsePing(const std::string& output, std::string& line);

    void setPingRunner(PingRunner runner);
    // The length of one waiting step (1 s); tests shorten it.
    void setStep(std::chrono::milliseconds step) { m_stepMs = step.count(); }

protected:
    void run() override;

private:
    void pingOnce();
    // Sleeps one step while the state is `while`; false when the state changed.
    bool waitWhile(int state);
    void waitWhileLineReady();
    void setLine(const std::string& line);

    std::atomic<int> m_state{WaitingStart};
    std::atomic<int> m_interval{300};
    std::atomic<uint64_t> m_owner{0};
    std::atomic<int64_t> m_stepMs{1000};
    mutable std::mutex m_lock;
    std::string m_host;
    std::string m_line;
    std::string m_output;
    PingRunner m_ping;
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
};

// The calling thread's id, as the latency logger records its owner.
uint64_t currentThreadNumber();
