#pragma once
// The tests that send what a faulty server may send close at once whatever a message opens (a menu,
// a dialog, a box), as a user would close it, so that the next message can go. What a person does
// with those windows is tested on a desktop of its own with real input.
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTimer>
#include <QWidget>

// Closes the open popup, the modal window, and the dialogs and menus that wait in a loop of their
// own without being modal (the open/save dialog).
inline void closeWhatOpened() {
    if (QWidget* w = QApplication::activePopupWidget()) w->close();
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (qobject_cast<QDialog*>(w) || qobject_cast<QMenu*>(w))) w->close();
}

// closeWhatOpened every `intervalMs` while it lives.
class TClosesWhatOpens {
public:
    explicit TClosesWhatOpens(int intervalMs) {
        QObject::connect(&m_timer, &QTimer::timeout, [] { closeWhatOpened(); });
        m_timer.start(intervalMs);
    }

private:
    QTimer m_timer;
};
