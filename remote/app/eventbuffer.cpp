#include "remote/app/eventbuffer.h"

#include "remote/app/tapplication.h"

#include <QAbstractButton>
#include <QApplication>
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

TEventBuffer::TEventBuffer() : m_copies(std::make_shared<TEventBufferCopies>()) {}

TEventBuffer::~TEventBuffer() { clear(); }

bool TEventBuffer::add(const QEvent* event) {
    if (!event) return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* k = static_cast<const QKeyEvent*>(event);
        if (k->key() == Qt::Key_Delete) return false;
        m_events.push_back(new TEventBufferKeyEvent(this, QEvent::KeyPress, k->key(), k->modifiers(), k->text(),
                                                    k->isAutoRepeat(), static_cast<quint16>(k->count())));
        return true;
    }
    case QEvent::Shortcut: {
        const auto* s = static_cast<const QShortcutEvent*>(event);
        if (s->key() == QKeySequence(Qt::Key_Delete)) return false;
        m_events.push_back(new QShortcutEvent(s->key(), s->isAmbiguous()));
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const auto* m = static_cast<const QMouseEvent*>(event);
        m_events.push_back(new QMouseEvent(event->type(), m->position(), m->globalPosition(), m->button(),
                                           m->buttons(), m->modifiers()));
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

namespace {

// The widget a replayed key goes to: the tracked focus widget; in a window where no widget has the
// focus (a form of buttons that take none, a window just closed by the user), the active window
// itself, so that its own keys (Escape) are not stuck in the buffer.
QWidget* focusWidget() {
    TApplication* app = application();
    if (QWidget* w = app ? app->focusedWidget() : QApplication::focusWidget()) return w;
    return QApplication::activeWindow();
}

}  // namespace

bool TEventBuffer::replayOne(bool deliver) {
    QEvent* e = m_events.front();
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
        m_events.pop_front();
        auto* m = static_cast<QMouseEvent*>(e);
        if (deliver) {
            if (QWidget* target = QApplication::widgetAt(m->globalPosition().toPoint())) {
                auto* button = qobject_cast<QAbstractButton*>(target);
                if (button && m->button() == Qt::LeftButton) {
                    button->animateClick();
                } else {
                    // as a click of the user's would, the press gives the focus first
                    if (target->focusPolicy() & Qt::ClickFocus) target->setFocus(Qt::MouseFocusReason);
                    QMouseEvent local(QEvent::MouseButtonPress, target->mapFromGlobal(m->globalPosition()),
                                      m->globalPosition(), m->button(), m->buttons(), m->modifiers());
                    QCoreApplication::sendEvent(target, &local);
                }
            }
        }
        delete e;
        return false;
    }
    case QEvent::MouseButtonRelease: {
        // The release of a button whose press went through before the block: delivered, so that
        // the click completes.
        m_events.pop_front();
        auto* m = static_cast<QMouseEvent*>(e);
        if (QWidget* target = QApplication::widgetAt(m->globalPosition().toPoint())) {
            QMouseEvent local(QEvent::MouseButtonRelease, target->mapFromGlobal(m->globalPosition()),
                              m->globalPosition(), m->button(), m->buttons(), m->modifiers());
            QCoreApplication::sendEvent(target, &local);
        }
        delete e;
        return true;
    }
    default:
        m_events.pop_front();
        delete e;
        return true;
    }
}

void TEventBuffer::flush(bool deliver) {
    while (!m_events.empty())
        if (!replayOne(deliver)) break;
}

void TEventBuffer::clear() {
    while (!m_events.empty()) {
        QEvent* e = m_events.front();
        m_events.pop_front();
        delete e;
    }
    // Copies already posted belong to the event loop; they are only forgotten here.
    m_copies->live.clear();
}
