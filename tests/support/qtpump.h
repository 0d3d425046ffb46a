#pragma once
// Runs the Qt event loop of the test's thread until a condition holds, bounded, or for a while.
#include "tests/support/clientlimit.h"

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

// True once `done` holds; false when `limit` passed first (by default the bound of a wait for the
// client: what the client does comes in its own time).
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kClientLimit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Pumps the event loop for a while (to let messages that should not come show that they do not).
inline void pumpFor(std::chrono::milliseconds time) {
    pumpUntil([] { return false; }, time);
}
