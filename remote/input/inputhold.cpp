#include "remote/input/inputhold.h"

#include "remote/input/eventbuffer.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

TInputHold::TInputHold(QObject* target, TEventBuffer* buffer, unsigned count)
    : m_target(target), m_buffer(buffer), m_count(count) {}

void TInputHold::holdKey(const QEvent* event) {
    if (!m_locked && m_buffer) m_buffer->add(event);
}

void TInputHold::postReplay() {
    if (!m_target || std::exchange(m_posted, true)) return;
    QCoreApplication::postEvent(m_target.data(), new TFlushEventsEvent);
}

bool TInputHold::changeHold(bool on) {
    const bool before = m_count > 0;
    if (on) ++m_count;
    else if (m_count > 0) --m_count;
    if (m_count == 0 && behind()) postReplay();
    return before;
}

bool TInputHold::behind() const { return !m_locked && m_buffer && !m_buffer->isEmpty(); }

void TInputHold::retrySoon() {
    if (!m_target || held() || !behind() || std::exchange(m_retry, true)) return;
    // (the timer goes with the target, which owns this hold)
    QTimer::singleShot(kRetryMs, m_target.data(), [this] {
        m_retry = false;
        if (!held() && behind()) postReplay();
    });
}
