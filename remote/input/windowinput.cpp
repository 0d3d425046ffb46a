#include "remote/input/windowinput.h"

#include "remote/input/eventbuffer.h"
#include "remote/app/eventfilter.h"
#include "remote/app/tapplication.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

bool isMetaKey(const QEvent* e) {
    return e->type() == QEvent::KeyPress && static_cast<const QKeyEvent*>(e)->key() == Qt::Key_Meta;
}

// The user's input that is held and replayed as it was made: keys, shortcuts, committed text, and
// every event of a mouse gesture (press, double click, the moves of a held button, release).
bool isKept(const QEvent* e) {
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        return true;
    case QEvent::MouseMove:
        return static_cast<const QMouseEvent*>(e)->buttons() != Qt::NoButton;
    default:
        return false;
    }
}

}  // namespace

// A window starts held: its form has not started yet.
TWindowInput::TWindowInput(QObject* target, TEventBuffer* buffer) : TInputHold(target, buffer, 1) {}

bool TWindowInput::blockInput(bool block, const char*) {
    if (block && m_count == 0) {
        m_since.start();
        ++m_holds;
    }
    return changeHold(block);
}

bool TWindowInput::queueInputEvent(QEvent* event) {
    if (!event) return isBlocked();
    const QEvent::Type t = event->type();
    const bool spontaneous = event->spontaneous();
    if (m_replayDepth > 0) {
        // what the replay itself delivers passes the hold
        if (!spontaneous) return false;
        if (m_isMainHook) {
            m_pause = true;
            return false;
        }
    }
    // Input goes into the buffer while the window waits, and also while the buffer still holds
    // input not replayed yet (the answer has come, its replay is on its way): nothing the user
    // does later may overtake what was held. An ended form takes nothing more in.
    // The input method sends its committed text itself (not spontaneous): the user's all the same.
    const bool byTheUser = (spontaneous || t == QEvent::InputMethod) && !isMetaKey(event);
    const bool behind = TInputHold::behind();
    // The release of a press that went through, with nothing held before it, passes while the
    // window waits: a tab bar or a scroll bar's arrow lets its button go (held, the arrow would
    // go on repeating through the wait). A button's or a label's release, which clicks, is held
    // and clicks once the answer has come.
    if (t == QEvent::MouseButtonRelease && !behind && !m_locked) {
        TApplication* app = application();
        const QObject* receiver = app ? app->inputReceiver() : nullptr;
        if (!dynamic_cast<const TClickOnRelease*>(receiver)) return false;
    }
    if (isKept(event) && byTheUser && m_buffer && (m_count > 0 || behind)) {
        m_buffer->add(event);
        TApplication* app = application();
        if (!isBlocked() || !(app && app->focusedWidget())) postReplay();
        if (!isBlocked()) return true;
    }
    if (isBlocked()) {
        if (t == QEvent::Close) event->ignore();
        return true;
    }
    return false;
}

void TWindowInput::replay() {
    replayArrived();
    // While input is still held (a wait is out, the form has ended) everything stays where it is,
    // in its order: a key replayed now would only be held again, behind what came after it. Once
    // the hold is over, the replay delivers every kind, clicks included, as the session's replay
    // does: a click the window took in while it waited is the user's click all the same.
    if (isBlocked() || !m_buffer) return;
    // Replayed input passes the hold of this window (as during the session's replay); the pause
    // after the session's replay is not wanted here.
    const bool pause = m_pause;
    replayUntilWaiting();
    m_pause = pause;
}

void TWindowInput::flushInputBuffer() {
    if (m_locked || !m_buffer) return;
    // While the window still waits for an answer (a focus report, a value, a click), what was held
    // stays where it is: the person made it after what the window waits for, and would have made
    // it after the answer against a server that answers at once. Replayed now, a Tab held behind
    // an unanswered focus report moved the focus without a report of its own (one is sent at a
    // time), and keys behind it reached their field while the server still worked on the last
    // one. The end of the wait replays it (blockInput).
    if (m_count > 0) return;
    replayUntilWaiting();
    if (m_pause) {
        QThread::msleep(250);
        m_pause = false;
    }
}

void TWindowInput::replayUntilWaiting() {
    // One event at a time, until one of them makes the window wait once more than when the replay
    // began (a key that moved the focus, a click the server is asked about): the rest waits for
    // that answer, as it would have had the user's input not been held at all.
    const unsigned waitingBefore = m_count;
    ++m_replayDepth;
    m_buffer->flush(true, [this, waitingBefore] { return m_locked || m_count > waitingBefore; });
    --m_replayDepth;
    // A replay that stopped without a wait (a key with no widget to go to yet, a box just gone) is
    // taken up again shortly.
    retrySoon();
}

bool TWindowInput::waits() const { return !m_locked && (m_count > 0 || behind()); }

bool TWindowInput::holdClose(const QObject* form, std::function<void()> carryOut, bool replaySoon) {
    if (m_locked) return true;
    if (!m_buffer || (replaySoon && !waits())) return false;
    // (the form waits while its window's count is up; it goes with its hook)
    const QPointer<QObject> target = m_target;
    m_buffer->addClose(form, std::move(carryOut), [this, target] { return target && m_count > 0 && !m_locked; });
    // The window waits for nothing, but for what it held before: its replay is on its way.
    if (replaySoon && m_count == 0) postReplay();
    return true;
}

void TWindowInput::holdUntilClicked(QAbstractButton* button) {
    if (m_locked || !button || !m_target) return;
    blockInput(true, "animated click");
    // Let go once, by whichever comes first: the click's release, the button's end, the bound.
    auto held = std::make_shared<bool>(true);
    const QPointer<QObject> target = m_target;
    auto letGo = [this, held, target] {
        if (!*held || !target) return;
        *held = false;
        blockInput(false, "animated click");
    };
    QObject::connect(button, &QAbstractButton::released, m_target.data(), letGo, Qt::SingleShotConnection);
    QObject::connect(button, &QObject::destroyed, m_target.data(), letGo, Qt::SingleShotConnection);
    QTimer::singleShot(kClickHoldMs, m_target.data(), letGo);
}

void TWindowInput::activationChanged() {
    if (m_buffer && !m_buffer->isEmpty()) postReplay();
}
