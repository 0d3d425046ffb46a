#include "remote/windows/windowinput.h"

#include "remote/app/eventbuffer.h"
#include "remote/app/tapplication.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>

namespace {

bool isMetaKey(const QEvent* e) {
    return e->type() == QEvent::KeyPress && static_cast<const QKeyEvent*>(e)->key() == Qt::Key_Meta;
}

}  // namespace

TWindowInput::TWindowInput(QObject* target, TEventBuffer* buffer) : m_target(target), m_buffer(buffer) {}

void TWindowInput::postFlush() {
    if (m_target) QCoreApplication::postEvent(m_target.data(), new TFlushEventsEvent);
}

bool TWindowInput::blockInput(bool block, const char*) {
    const bool before = m_count > 0;
    if (block) {
        if (m_count++ == 0) {
            m_since.start();
            ++m_holds;
        }
    } else if (m_count > 0) {
        --m_count;
    }
    if (m_count == 0 && m_buffer && !m_buffer->isEmpty()) postFlush();
    return before;
}

bool TWindowInput::queueInputEvent(QEvent* event) {
    if (!event) return isBlocked();
    if (m_isMainHook && m_replayDepth > 0) {
        m_pause = true;
        return false;
    }
    const QEvent::Type t = event->type();
    const bool spontaneous = event->spontaneous();
    const bool hasCopies = m_buffer && m_buffer->hasReplayCopies();
    const bool replayCopy = m_buffer && m_buffer->isReplayCopy(event);
    // Mouse releases reach here only for buttons and for presses held here (the application's
    // event filter): kept as well.
    const bool held = t == QEvent::KeyPress || t == QEvent::Shortcut || t == QEvent::MouseButtonPress ||
                      t == QEvent::MouseButtonRelease || t == QEvent::InputMethod;
    // The release of a press still in the buffer goes behind it, held or not by now: the widget
    // gets the two in the order the user made them.
    TApplication* app = application();
    const bool releaseOfHeldPress = t == QEvent::MouseButtonRelease && spontaneous && m_buffer && app &&
                                    m_buffer->holdsPressOf(app->inputReceiver(),
                                                           static_cast<const QMouseEvent*>(event)->button());
    if ((held && m_count > 0) || (hasCopies && !replayCopy) || releaseOfHeldPress) {
        // The input method sends its committed text itself (not spontaneous): kept all the same.
        if ((spontaneous || t == QEvent::InputMethod) && !isMetaKey(event) && m_buffer) m_buffer->add(event);
        if (!(app && app->focusedWidget())) postFlush();
    }
    if (isBlocked()) {
        if (replayCopy && !spontaneous && t == QEvent::KeyPress && !isMetaKey(event) && m_buffer) m_buffer->add(event);
        if (t == QEvent::Close) event->ignore();
        return true;
    }
    if (releaseOfHeldPress) return true;
    if (!hasCopies || replayCopy) return false;
    if (spontaneous || t == QEvent::InputMethod) postFlush();
    if (t == QEvent::Close) event->ignore();
    return true;
}

void TWindowInput::replay() {
    // While input is still held (a wait is out, the form has ended) everything stays where it is,
    // in its order: a key replayed now would only be held again, behind what came after it. Once
    // the hold is over, the replay delivers every kind, clicks included, as the session's replay
    // does: a click the window took in while it waited is the user's click all the same.
    if (isBlocked() || !m_buffer) return;
    // Replayed input passes the hold of this window (as during the session's replay); the pause
    // after the session's replay is not wanted here.
    const bool pause = m_pause;
    ++m_replayDepth;
    m_buffer->flush(true);
    --m_replayDepth;
    m_pause = pause;
}

void TWindowInput::flushInputBuffer() {
    if (m_ended || !m_buffer) return;
    ++m_replayDepth;
    m_buffer->flush(true);
    --m_replayDepth;
    if (m_pause) {
        QThread::msleep(250);
        m_pause = false;
    }
}

void TWindowInput::activationChanged() {
    if (m_buffer && !m_buffer->isEmpty()) postFlush();
}
