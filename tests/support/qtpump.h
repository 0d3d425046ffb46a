#pragma once
// Runs the Qt event loop of the test's thread until a condition holds, bounded, or for a while.
#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

// The bound of a wait for what the client does in its own time (a form shown, an answer taken up): a
// sanitizer build on a loaded machine may take many times what it takes on a quiet one. The wait
// ends as soon as its condition holds, so the bound costs a passing run nothing.
inline constexpr std::chrono::seconds kClientLimit{60};

// True once `done` holds; false when `limit` passed first.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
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
