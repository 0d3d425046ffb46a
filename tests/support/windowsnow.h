#pragma once
// What the application's windows are doing, for a failure's message of a desktop test: the active
// window, the modal widget and window, the focus, the grabbers, and each top-level window shown or
// made (hidden, modal, its X window id).
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <string>

inline std::string windowsNow() {
    const auto name = [](const QObject* o) {
        return o ? std::string(o->metaObject()->className()) + " \"" + o->objectName().toStdString() + "\"" : std::string("none");
    };
    std::string out = "active window: " + name(QApplication::activeWindow()) +
                      "; modal widget: " + name(QApplication::activeModalWidget()) +
                      "; modal window: " + name(QGuiApplication::modalWindow()) +
                      "; focus: " + name(QApplication::focusWidget()) +
                      "; keyboard grabber: " + name(QWidget::keyboardGrabber()) +
                      "; mouse grabber: " + name(QWidget::mouseGrabber()) + "; top-level windows:";
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() || w->testAttribute(Qt::WA_WState_Created))
            out += " " + name(w) + (w->isVisible() ? "" : " (hidden)") + (w->isModal() ? " (modal)" : "") +
                   (w->testAttribute(Qt::WA_WState_Created) ? " " + std::to_string(w->winId()) : std::string());
    return out;
}
