#pragma once
// A modal box runs its own loop under the test's pump, so what a user does with it comes from a
// timer: the robot polls its steps in order, each until it reports done.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

class Robot {
public:
    using Step = std::function<bool()>;
    Robot() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }
    Robot& then(Step step) {
        m_steps.push_back(std::move(step));
        return *this;
    }
    bool finished() const { return m_steps.empty(); }

    // The visible top-level widgets of a class, oldest first.
    template <class T>
    static std::vector<T*> shown() {
        std::vector<T*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) out.push_back(t);
        return out;
    }

private:
    void tick() {
        if (m_busy || m_steps.empty()) return;
        m_busy = true;  // a step may open a loop of its own
        Step step = m_steps.front();
        if (step()) m_steps.pop_front();
        m_busy = false;
    }
    QTimer m_timer;
    std::deque<Step> m_steps;
    bool m_busy = false;
};
