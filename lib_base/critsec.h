#pragma once
// A recursive lock in the shape the client's code uses it, and its scoped guard.
#include "platform/thread.h"

class tCriticalSection {
public:
    tCriticalSection() = default;
    tCriticalSection(const tCriticalSection&) = delete;
    tCriticalSection& operator=(const tCriticalSection&) = delete;

    void Enter() { m_lock.lock(); }
    void Leave() { m_lock.unlock(); }
    bool TryEnter() { return m_lock.try_lock(); }
    // For std::lock_guard and friends.
    void lock() { Enter(); }
    void unlock() { Leave(); }

private:
    platform::RecursiveLock m_lock;
};

// Enters the section (when given) for the life of the guard; an exception always leaves it.
class tWaiting {
public:
    explicit tWaiting(tCriticalSection* section) : m_section(section) {
        if (m_section) m_section->Enter();
    }
    ~tWaiting() {
        if (m_section) m_section->Leave();
    }
    tWaiting(const tWaiting&) = delete;
    tWaiting& operator=(const tWaiting&) = delete;

private:
    tCriticalSection* m_section;
};
