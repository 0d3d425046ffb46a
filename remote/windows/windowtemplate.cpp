#include "remote/windows/windowtemplate.h"

#include <QCoreApplication>
#include <QExposeEvent>
#include <QWindow>

TExposeHold::TExposeHold(QWidget* window) : QObject(window) {
    if (QWindow* handle = window ? window->windowHandle() : nullptr) {
        m_handle = handle;
        handle->installEventFilter(this);
    }
}

void TExposeHold::release() {
    if (auto* handle = qobject_cast<QWindow*>(m_handle.data())) {
        handle->removeEventFilter(this);
        // The exposure is whole (it comes with the show); one for a window hidden since then would
        // only unmap it again.
        if (m_held && handle->isExposed())
            QCoreApplication::postEvent(handle, new QExposeEvent(QRegion(QRect(QPoint(), handle->size()))));
    }
    deleteLater();
}

bool TExposeHold::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::Expose || watched != m_handle.data()) return false;
    // An exposure that ends (the window hidden) goes on and drops any held one.
    m_held = static_cast<QWindow*>(watched)->isExposed();
    return m_held;
}
