#include "remote/input/programinput.h"

#include "remote/app/tapplication.h"
#include "remote/input/eventbuffer.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>

#include <utility>

TProgramInput::TProgramInput(QObject* target, TEventBuffer* buffer) : TInputHold(target, buffer, 0) {}

bool TProgramInput::claimsShortcutCheck(const QEvent* event) const {
    return event && event->spontaneous() && holdsKeys();
}

void TProgramInput::replayAsked() {
    replayArrived();
    replay();
}

void TProgramInput::replay() {
    if (!m_buffer || !m_target) return;
    const QPointer<QObject> target(m_target);
    m_buffer->flush(true, [this] { return m_count > 0; });
    // What was replayed may have ended the session, and the program with it.
    if (target) retrySoon();
}

bool TProgramInput::holdForBox(QEvent* event) {
    if (!event || !m_buffer || !event->spontaneous() || !m_buffer->add(event)) return false;
    postReplay();
    return true;
}

bool TProgramInput::offer(QEvent* event, const std::function<bool(QEvent*)>& asksToEnd) {
    const bool waiting = held();
    // What the replay itself delivers goes on to its field, and so does what a replayed key sets
    // off on its way (the shortcut event of the action or menu option it runs).
    if (event && m_buffer && (m_buffer->isReplayCopy(event) || (m_buffer->delivering() && !event->spontaneous())))
        return false;
    // Escape on a session whose server has stopped answering asks whether to end it, and is held
    // all the same, in its place: once the question has gone ("Não", or taken down by the server's
    // answer) it goes as it would have gone, as in a form's window.
    if (event && event->type() == QEvent::KeyPress && asksToEnd && asksToEnd(event)) {
        holdKey(event);
        return true;
    }
    if (!event) return waiting;
    // Keys go into the buffer while the program waits for the server, and also while the buffer
    // still holds keys not replayed yet (the next request has come, its replay is on its way):
    // nothing typed later may reach a field before what was typed first.
    if (!waiting && !behind()) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:  // a dead-key accent among the keys typed ahead
    case QEvent::Shortcut:
        if (m_buffer && m_buffer->add(event)) {
            TApplication* app = ::application();
            if (!waiting || !(app && app->focusedWidget())) postReplay();
            return true;
        }
        return waiting;
    case QEvent::MouseButtonPress: {
        // Not waiting, with keys still to replay: they go first, and the click after them unless
        // they made the program wait again (a click then is dropped, as any during a wait).
        if (waiting) return true;
        const QPointer<QObject> target(m_target);
        replay();
        // (the replay may have ended the program, this hold with it)
        if (!target) return true;
        return m_count > 0 || !m_buffer->isEmpty();
    }
    case QEvent::Close:
        if (waiting) event->ignore();
        return waiting;
    default:
        return waiting;
    }
}
