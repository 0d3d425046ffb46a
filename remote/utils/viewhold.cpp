#include "remote/utils/viewhold.h"

#include "remote/utils/toolkitprivate.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QScrollBar>

TViewHold::TViewHold(QAbstractItemView* view, std::function<void()> settled)
    : m_view(view), m_settled(std::move(settled)) {}

TViewHold::~TViewHold() = default;

void TViewHold::watch() {
    for (QObject* o : {static_cast<QObject*>(m_view), static_cast<QObject*>(m_view->viewport()),
                       static_cast<QObject*>(m_view->verticalScrollBar()),
                       static_cast<QObject*>(m_view->horizontalScrollBar())})
        if (o) o->installEventFilter(this);
}

void TViewHold::noteAdd() {
    if (!m_view->isVisible()) return;
    if (m_settle.holdStarts()) m_view->setUpdatesEnabled(false);
    m_settle.noteAdd();
}

void TViewHold::keepPosted() {
    if (m_settle.held()) toolkit::keepLayoutPosted(m_view);
}

void TViewHold::settle() {
    if (!m_settle.release()) return;
    toolkit::layOutPosted(m_view);
    if (m_settled) m_settled();
    m_view->setUpdatesEnabled(true);
    m_view->viewport()->update();
}

bool TViewHold::eventFilter(QObject* watched, QEvent* event) {
    if (m_settle.held()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::ContextMenu:
        case QEvent::Hide:
            settle();
            break;
        case QEvent::Resize:
            // the view's own (its viewport's follow its scroll bars, which its layout shows)
            if (watched == m_view) settle();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
