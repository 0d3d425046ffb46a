#pragma once
// A control that the server fills while it is shown lays itself out and paints once the server has
// paused filling it, not at every add: each add asks again for the settling `SettleMs` later, and a
// run of adds that never pauses settles at the latest `HoldMs` after its first add. What holding
// means (painting off, a layout switched off, sizes kept) and what settling does is the control's.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <utility>

class TSettleTimer {
public:
    static constexpr int SettleMs = 100, HoldMs = 500;

    // `settle` runs on `owner`'s thread when the run of adds has paused (or held long enough).
    template <typename Owner>
    TSettleTimer(Owner* owner, void (Owner::*settle)()) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, owner, settle);
    }

    // Whether this add begins a run (true once: the control then switches its painting or layout
    // off); every add of the run then calls noteAdd.
    bool holdStarts() { return !std::exchange(m_held, true); }
    // The settling: no later one; true when a run was held (the control lays out and paints).
    bool release() {
        m_timer.stop();
        return std::exchange(m_held, false);
    }
    // An add of the run: settles SettleMs after it, or HoldMs after the run's first add.
    void noteAdd() {
        if (!m_timer.isActive()) m_since.start();
        if (!m_timer.isActive() || m_since.elapsed() < HoldMs) m_timer.start(SettleMs);
    }
    // Whether a run of adds waits for its settling.
    bool pending() const { return m_timer.isActive(); }
    // Whether a run of adds is held.
    bool held() const { return m_held; }
    // No settling later (the run, if any, stays held).
    void stop() { m_timer.stop(); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    bool m_held = false;
};
