#include "remote/app/eventbuffer.h"

#include "remote/app/fourgl.h"
#include "remote/app/tapplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QWidget>

#include <algorithm>

TEventBufferKeyEvent::TEventBufferKeyEvent(TEventBuffer* buffer, QEvent::Type type, int key,
                                           Qt::KeyboardModifiers modifiers, const QString& text, bool autoRepeat,
                                           quint16 count)
    : QKeyEvent(type, key, modifiers, text, autoRepeat, count), m_copies(buffer->m_copies) {
    m_copies->live.push_back(this);
}

TEventBufferKeyEvent::~TEventBufferKeyEvent() {
    auto& live = m_copies->live;
    live.erase(std::remove(live.begin(), live.end(), static_cast<const QEvent*>(this)), live.end());
}

namespace {

// The buffers alive (one per session; GUI thread only). Never destroyed: a buffer held by an object
// of static lifetime may end after the other statics of this file.
std::vector<const TEventBuffer*>& liveBuffers() {
    static auto* buffers = new std::vector<const TEventBuffer*>;
    return *buffers;
}

}  // namespace

TEventBuffer::TEventBuffer() : m_copies(std::make_shared<TEventBufferCopies>()) { liveBuffers().push_back(this); }

TEventBuffer::~TEventBuffer() {
    clear();
    auto& buffers = liveBuffers();
    buffers.erase(std::remove(buffers.begin(), buffers.end(), this), buffers.end());
}

bool TEventBuffer::add(const QEvent* event, QWidget* receiver) {
    if (!event) return false;
    const QEvent::Type t = event->type();
    if (m_mode == FourGLMode && t != QEvent::KeyPress && t != QEvent::InputMethod && t != QEvent::Shortcut) return false;
    switch (t) {
    case QEvent::KeyPress: {
        const auto* k = static_cast<const QKeyEvent*>(event);
        if (k->key() == Qt::Key_Delete) return false;
        // 4GL mode keeps plain copies: they are not replay copies the window hooks wait for.
        if (m_mode == FourGLMode)
            m_events.push_back({new QKeyEvent(QEvent::KeyPress, k->key(), k->modifiers(), k->text(),
                                              k->isAutoRepeat(), static_cast<quint16>(k->count())),
                                nullptr});
        else
            m_events.push_back({new TEventBufferKeyEvent(this, QEvent::KeyPress, k->key(), k->modifiers(), k->text(),
                                                         k->isAutoRepeat(), static_cast<quint16>(k->count())),
                                nullptr});
        return true;
    }
    case QEvent::InputMethod: {
        // Text an input method committed (a dead-key accent) is typing like a key press: it is
        // kept in its place among the keys and replayed as a key with that text.
        const QString text = static_cast<const QInputMethodEvent*>(event)->commitString();
        if (text.isEmpty()) return false;
        if (m_mode == FourGLMode)
            m_events.push_back({new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, text), nullptr});
        else
            m_events.push_back({new TEventBufferKeyEvent(this, QEvent::KeyPress, 0, Qt::NoModifier, text, false, 1),
                                nullptr});
        return true;
    }
    case QEvent::Shortcut: {
        const auto* s = static_cast<const QShortcutEvent*>(event);
        if (s->key() == QKeySequence(Qt::Key_Delete)) return false;
        m_events.push_back({new QShortcutEvent(s->key(), s->isAmbiguous()), nullptr});
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const auto* m = static_cast<const QMouseEvent*>(event);
        if (!receiver)
            if (TApplication* app = application()) receiver = app->inputReceiver();
        m_events.push_back({new QMouseEvent(t, m->position(), m->globalPosition(), m->button(), m->buttons(),
                                            m->modifiers()),
                            receiver});
        return true;
    }
    default:
        return false;
    }
}

bool TEventBuffer::isReplayCopy(const QEvent* event) const {
    const auto& live = m_copies->live;
    return event && std::find(live.begin(), live.end(), event) != live.end();
}

bool TEventBuffer::holdsPressOf(const QWidget* receiver, Qt::MouseButton button) const {
    if (!receiver) return false;
    // The latest press or release of that button on that widget decides.
    for (auto it = m_events.rbegin(); it != m_events.rend(); ++it) {
        const QEvent::Type t = it->event->type();
        if ((t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease) || it->receiver.data() != receiver ||
            static_cast<const QMouseEvent*>(it->event)->button() != button)
            continue;
        return t == QEvent::MouseButtonPress;
    }
    return false;
}

bool TEventBuffer::anyHoldsPressOf(const QWidget* receiver, Qt::MouseButton button) {
    for (const TEventBuffer* buffer : liveBuffers())
        if (buffer->holdsPressOf(receiver, button)) return true;
    return false;
}

namespace {

// The widget a replayed key goes to: the tracked focus widget; in a window where no widget has the
// focus (a form of buttons that take none, a window just closed by the user), the active window
// itself, so that its own keys (Escape) are not stuck in the buffer.
QWidget* focusWidget() {
    TApplication* app = application();
    if (QWidget* w = app ? app->focusedWidget() : QApplication::focusWidget()) return w;
    return QApplication::activeWindow();
}

// The widget a buffered mouse event goes to: the widget that received it, when it is still there and
// still the one under the event's position. Whatever lies there now (a dialog opened by the round
// trip, another widget) is not clicked: the event is dropped.
QWidget* replayTarget(const QPointF& global, QWidget* receiver) {
    if (!receiver || !receiver->isVisible() || !receiver->isEnabled()) return nullptr;
    QWidget* under = QApplication::widgetAt(global.toPoint());
    return under == receiver ? receiver : nullptr;
}

// Sends a buffered release to the widget that received it, when it is still under it.
void sendRelease(const QMouseEvent* m, QWidget* receiver) {
    QWidget* target = replayTarget(m->globalPosition(), receiver);
    if (!target) return;
    QMouseEvent local(QEvent::MouseButtonRelease, target->mapFromGlobal(m->globalPosition()), m->globalPosition(),
                      m->button(), m->buttons(), m->modifiers());
    QCoreApplication::sendEvent(target, &local);
}

}  // namespace

bool TEventBuffer::replayOne(bool deliver) {
    QEvent* e = m_events.front().event;
    QWidget* receiver = m_events.front().receiver.data();
    switch (e->type()) {
    case QEvent::KeyPress: {
        QWidget* target = focusWidget();
        if (!target) return false;
        // A small frameless dialog (a pop-up list or a search band) takes no type-ahead, except
        // into an edit field; a combo box there drops it.
        QWidget* parent = target->parentWidget();
        if (parent && parent->inherits("TDialog") && (parent->windowFlags() & Qt::FramelessWindowHint) &&
            parent->height() <= 100 && !target->inherits("TGet")) {
            if (target->inherits("TComboBox")) {
                m_events.pop_front();
                delete e;
            }
            return false;
        }
        m_events.pop_front();
        QCoreApplication::postEvent(target, e);
        return true;
    }
    case QEvent::Shortcut: {
        m_events.pop_front();
        if (deliver)
            if (QWidget* target = focusWidget()) QCoreApplication::sendEvent(target, e);
        delete e;
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        QWidget* target = deliver ? replayTarget(m->globalPosition(), receiver) : nullptr;
        m_events.pop_front();
        // The release the user made with this press, held behind it: the two are one click. A
        // widget that got the release first and the press afterwards (or the press without its
        // release) would keep its button down, and some widgets decide on the release.
        QEvent* release = nullptr;
        QPointer<QWidget> releaseReceiver;
        if (!m_events.empty()) {
            const Entry& next = m_events.front();
            if (next.event->type() == QEvent::MouseButtonRelease && next.receiver && next.receiver == receiver &&
                static_cast<QMouseEvent*>(next.event)->button() == m->button()) {
                release = next.event;
                releaseReceiver = next.receiver;
                m_events.pop_front();
            }
        }
        bool animated = false;
        if (target) {
            auto* button = qobject_cast<QAbstractButton*>(target);
            if (button && m->button() == Qt::LeftButton) {
                button->animateClick();
                animated = true;
            } else {
                // as a click of the user's would, the press gives the focus first
                if (target->focusPolicy() & Qt::ClickFocus) target->setFocus(Qt::MouseFocusReason);
                QMouseEvent local(QEvent::MouseButtonPress, target->mapFromGlobal(m->globalPosition()),
                                  m->globalPosition(), m->button(), m->buttons(), m->modifiers());
                QCoreApplication::sendEvent(target, &local);
            }
        }
        delete e;
        // The animated click is the whole click (its release would click the button a second
        // time); a press that was not replayed takes its release along.
        if (release && target && !animated) sendRelease(static_cast<QMouseEvent*>(release), releaseReceiver.data());
        delete release;
        return false;
    }
    case QEvent::MouseButtonRelease: {
        // The release of a button whose press went through before the block: delivered, so that
        // the click completes.
        m_events.pop_front();
        sendRelease(static_cast<QMouseEvent*>(e), receiver);
        delete e;
        return true;
    }
    default:
        m_events.pop_front();
        delete e;
        return true;
    }
}

bool TEventBuffer::replayOne4GL() {
    QEvent* e = m_events.front().event;
    const QEvent::Type t = e->type();
    if (t != QEvent::KeyPress && t != QEvent::Shortcut) {
        m_events.pop_front();
        delete e;
        return true;
    }
    TApplication* app = application();
    QWidget* focus = app ? app->focusedWidget() : QApplication::focusWidget();
    QObject* window = m_actionWindow.data();
    if (!focus || !window) return false;
    auto* actions = dynamic_cast<T4GLActionWindow*>(window);
    const QKeySequence key = t == QEvent::KeyPress ? QKeySequence(static_cast<QKeyEvent*>(e)->keyCombination())
                                                   : static_cast<QShortcutEvent*>(e)->key();
    const bool bound = actions && actions->hasActionFor(key);
    m_events.pop_front();
    if (t == QEvent::KeyPress) {
        // A key bound to an action must not reach a widget the action would act on first.
        if (bound) {
            delete e;
            return false;
        }
        QCoreApplication::postEvent(focus, e);
        return true;
    }
    if (bound) {
        delete e;
        QCoreApplication::postEvent(window, new TFlush4GLAccelEvent(key));
    } else {
        QCoreApplication::postEvent(focus, e);
    }
    return true;
}

void TEventBuffer::flush(bool deliver) {
    if (m_replayHolds > 0) return;
    while (!m_events.empty())
        if (!(m_mode == FourGLMode ? replayOne4GL() : replayOne(deliver))) break;
}

void T4GLActionWindow::attachInputBuffer(TEventBuffer* buffer, QObject* self) {
    if (!buffer) return;
    buffer->setMode(TEventBuffer::FourGLMode);
    buffer->setActionWindow(self);
}

void TEventBuffer::clear() {
    while (!m_events.empty()) {
        QEvent* e = m_events.front().event;
        m_events.pop_front();
        delete e;
    }
    // Copies already posted belong to the event loop; they are only forgotten here.
    m_copies->live.clear();
}
