#include "platform/thread.h"

#include <linux/futex.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

namespace platform {

unsigned currentThreadId() {
    thread_local unsigned id = static_cast<unsigned>(::syscall(SYS_gettid));
    return id;
}

void nameCurrentThread(const char* name) {
    char shortName[16] = {};
    std::strncpy(shortName, name ? name : "", sizeof shortName - 1);
    ::pthread_setname_np(::pthread_self(), shortName);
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

WakeWord::~WakeWord() {
    if (m_event >= 0) ::close(m_event);
}

void WakeWord::wake() {
    const uint32_t was = m_state.exchange(Woken, std::memory_order_acq_rel);
    if (was == Asleep) {
        futexWake(&m_state);
    } else if (was == Polling) {
        const uint64_t one = 1;
        // Non-blocking: a counter that is already set wakes the poll all the same.
        [[maybe_unused]] const ssize_t n = ::write(m_event, &one, sizeof one);
    }
}

WakeWord::Woke WakeWord::waitOrReadable(int fd, std::chrono::milliseconds limit) {
    if (m_event < 0) m_event = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_event < 0) return wait(limit) ? Woke::WakeUp : Woke::TimedOut;
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        uint32_t idle = Idle;
        // A wake-up given before the wait is taken at once.
        if (!m_state.compare_exchange_strong(idle, Polling, std::memory_order_acq_rel)) break;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_event, POLLIN, 0}};
        const int rc = left.count() > 0 ? ::poll(fds, 2, static_cast<int>(std::min<int64_t>(left.count(), INT_MAX)))
                                         : 0;
        // A waker that saw the sleep writes the counter: it is emptied whether or not that write
        // came before the poll ended (a late one is emptied by the next wait, which then sleeps on).
        if (rc > 0 && (fds[1].revents & POLLIN)) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_event, &count, sizeof count);
        }
        if (m_state.exchange(Idle, std::memory_order_acq_rel) == Woken) return Woke::WakeUp;
        if (rc > 0 && fds[0].revents != 0) return Woke::Readable;
        if (rc < 0 && errno != EINTR) return Woke::Readable;  // the caller's read reports the failure
        if (std::chrono::steady_clock::now() >= end) return Woke::TimedOut;
    }
    m_state.exchange(Idle, std::memory_order_acq_rel);
    return Woke::WakeUp;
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
