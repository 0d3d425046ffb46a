#pragma once
// What the kernel tells of a thread of this process: the system call it is blocked in. A test acts
// while another thread waits (a wake-up, data, a stop that must interrupt the wait) once that thread
// is inside its wait, instead of pausing for a while and hoping that it got there.
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <initializer_list>
#include <string>

namespace lftest {

// The calling thread's id, as the kernel knows it.
inline pid_t threadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// The number of the system call the thread is inside, or -1 while it runs (or when it is gone).
inline long systemCallOf(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    if (!(in >> number)) return -1;  // "running"
    return number;
}

// Whether the thread is inside one of the calls.
inline bool insideCall(pid_t tid, std::initializer_list<long> calls) {
    const long number = systemCallOf(tid);
    for (long call : calls)
        if (number == call) return true;
    return false;
}

// Whether the thread waits for a descriptor (poll or select, whichever the library chose).
inline bool waitingOnDescriptor(pid_t tid) {
    return insideCall(tid, {
#ifdef SYS_poll
                               SYS_poll,
#endif
#ifdef SYS_select
                               SYS_select,
#endif
                               SYS_ppoll, SYS_pselect6});
}

// Whether the thread sleeps for a time (a pause between two tries).
inline bool sleepingForATime(pid_t tid) {
    return insideCall(tid, {
#ifdef SYS_nanosleep
                               SYS_nanosleep,
#endif
                               SYS_clock_nanosleep});
}

// Whether the thread sleeps on a futex (a wait on a condition, a word or a lock).
inline bool waitingOnFutex(pid_t tid) { return insideCall(tid, {SYS_futex}); }

}  // namespace lftest
