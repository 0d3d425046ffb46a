#pragma once
// Thread identity, the recursive lock the client uses where it needs a critical section, and the
// wake-up word one thread sleeps on while others hand it work.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace platform {

// Kernel id of the calling thread: the number the log lines show.
unsigned currentThreadId();
// Names the calling thread for the system's tools (ps, top, /proc/<pid>/task/<tid>/comm); the
// system keeps its first 15 bytes.
void nameCurrentThread(const char* name);

// A lock that the owning thread may enter again; it must leave it as often as it entered.
class RecursiveLock {
public:
    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }
    bool try_lock() { return m_.try_lock(); }

private:
    std::recursive_mutex m_;
};

// One thread waits on it, any thread wakes it. A wake-up given while nobody waits is kept for the
// next wait, and any number of them before that wait count as one. Waking costs a system call only
// when the waiter is asleep; the waiter leaves its wait without touching a lock (a condition
// variable's waiter takes its mutex again, and giving that back costs a system call of its own).
class WakeWord {
public:
    WakeWord() = default;
    ~WakeWord();
    WakeWord(const WakeWord&) = delete;
    WakeWord& operator=(const WakeWord&) = delete;

    void wake();
    // Sleeps until woken or until `limit` has passed; true when a wake-up was taken.
    bool wait(std::chrono::milliseconds limit);

    // What ended a waitOrReadable.
    enum class Woke { TimedOut, WakeUp, Readable };
    // Sleeps like wait, and also ends when the descriptor `fd` has something to read, has been
    // closed by its peer or has failed - one poll of both: the descriptor and an event descriptor
    // that a wake-up writes only while the waiter sleeps here (the word makes it at the first such
    // wait). A wake-up taken wins over a readable descriptor (the caller reads after its work).
    Woke waitOrReadable(int fd, std::chrono::milliseconds limit);

private:
    enum : uint32_t { Idle = 0, Woken = 1, Asleep = 2, Polling = 3 };
    std::atomic<uint32_t> m_state{Idle};
    // The event descriptor of waitOrReadable (-1 until the first); written by the waiting thread
    // before it announces its sleep, read by a waker only after it saw that sleep.
    int m_event = -1;
};

} // namespace platform
