#pragma once
// Thread identity and the recursive lock the client uses where it needs a critical section.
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

} // namespace platform
