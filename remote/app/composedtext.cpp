#include "remote/app/composedtext.h"

#include "remote/utils/toolkitprivate.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QPointer>
#include <QThread>

namespace {
// Set while the queued events are delivered, so that nothing in them starts another delivery.
bool g_delivering = false;
} // namespace

bool deliverComposedTextInOrder(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::InputMethod || g_delivering) return false;
    if (static_cast<QInputMethodEvent*>(event)->commitString().isEmpty()) return false;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return false;
    // The queue holds only what the display sent before the key that completed the text: what
    // came after it has not been read yet.
    if (!toolkit::windowSystemEventsQueued()) return false;
    QPointer<QObject> target(receiver);
    const bool toFocus = QGuiApplication::focusObject() == receiver;
    g_delivering = true;
    toolkit::flushWindowSystemEvents();
    g_delivering = false;
    // One of those keys may have moved the focus (Tab) or closed the field's window: text meant
    // for the focused field goes where it would have gone had the keys come one by one. Text sent
    // to another object on purpose stays with it.
    QObject* focus = QGuiApplication::focusObject();
    if (target && (!toFocus || !focus || focus == target.data())) return false;
    if (focus && toFocus) QCoreApplication::sendEvent(focus, event);
    return true;
}
