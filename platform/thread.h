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
    void wake();
    // Sleeps until woken or until `limit` has passed; true when a wake-up was taken.
    bool wait(std::chrono::milliseconds limit);

private:
    enum : uint32_t { Idle = 0, Woken = 1, Asleep = 2 };
    std::atomic<uint32_t> m_state{Idle};
};

} // namespace platform
