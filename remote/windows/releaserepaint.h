#pragma once
// The toolkit repaints a released button at once, before it reports the click, and that repaint
// first paints every control lying under the button: on a crowded form (docked controls under a
// placed one) it held the click back from the server for most of a millisecond. The server's
// buttons pass their events through handleReleaseRepaintingLater: over a release of the pressed
// button (mouse, or a key not repeated) the button's updates are off until `released`, which
// comes just before `clicked`, so the repaint comes with the next paint pass, after the click has
// been handed on; a handler that opens a dialog finds the button painting again.
#include <QAbstractButton>
#include <QKeyEvent>
#include <QPointer>

#include <memory>

// `handle` is the button's own handling of `e` (its base class's event()); its result is returned.
template <class Handle>
bool handleReleaseRepaintingLater(QAbstractButton* button, QEvent* e, Handle handle) {
    const bool release = e->type() == QEvent::MouseButtonRelease ||
                         (e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(e)->isAutoRepeat());
    if (!release || !button->isDown() || !button->updatesEnabled()) return handle();
    QPointer<QAbstractButton> self(button);
    auto held = std::make_shared<bool>(true);
    auto repaintNow = [self, held] {
        if (!*held || !self) return;
        *held = false;
        self->setUpdatesEnabled(true);  // and schedules the repaint
    };
    button->setUpdatesEnabled(false);
    const QMetaObject::Connection released = QObject::connect(button, &QAbstractButton::released, button, repaintNow);
    const bool taken = handle();
    if (self) QObject::disconnect(released);
    repaintNow();
    return taken;
}
