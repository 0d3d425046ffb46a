#include "platform/thread.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace platform {

unsigned currentThreadId() {
    thread_local unsigned id = static_cast<unsigned>(::syscall(SYS_gettid));
    return id;
}

namespace {

// The futex calls on the word's value: the kernel compares it with `expected` before it sleeps, so a
// wake-up that changed it first is never slept through.
long futexWait(std::atomic<uint32_t>* word, uint32_t expected, const timespec* relative) {
    return ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, relative, nullptr, 0);
}

void futexWake(std::atomic<uint32_t>* word) {
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

} // namespace

void WakeWord::wake() {
    if (m_state.exchange(Woken, std::memory_order_acq_rel) == Asleep) futexWake(&m_state);
}

bool WakeWord::wait(std::chrono::milliseconds limit) {
    uint32_t idle = Idle;
    if (m_state.compare_exchange_strong(idle, Asleep, std::memory_order_acq_rel)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = end - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) break;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            const timespec relative{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
            // Back from the kernel: woken, timed out, interrupted by a signal, or the word had
            // changed already; only a wake-up changes it, so it says which.
            if (futexWait(&m_state, Asleep, &relative) != 0 && errno == ETIMEDOUT) break;
            if (m_state.load(std::memory_order_acquire) != Asleep) break;
        }
    }
    // Takes a wake-up if one came (Woken), or gives up the sleep (Asleep, timed out).
    return m_state.exchange(Idle, std::memory_order_acq_rel) == Woken;
}

} // namespace platform
