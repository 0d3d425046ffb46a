#include "remote/windows/windowaccessible.h"

#include "remote/utils/accessible.h"

#include <QWidget>

TAcessibleTWindow::TAcessibleTWindow(QWidget* window, QAccessible::Role role, const QString& className)
    : QAccessibleWidget(window, role, className) {}

QString TAcessibleTWindow::text(QAccessible::Text t) const {
    QWidget* w = widget();
    if (t != QAccessible::Name || !w) return QAccessibleWidget::text(t);
    if (!w->objectName().isEmpty()) return w->objectName();
    QString caption = w->windowTitle();
    caption.remove(QLatin1String("[*]"));
    if (!caption.isEmpty()) return caption;
    // Not the base's name: that is the class name the factory passed.
    return w->accessibleName();
}

void registerWindowAccessibility() {
    auto window = [](QWidget* w, const QString& cls) -> QAccessibleInterface* {
        return new TAcessibleTWindow(w, QAccessible::Window, cls);
    };
    for (const char* name : {"TWindow", "TWorkspaceFolder", "QWorkspace"})
        registerAccessible(QString::fromLatin1(name), window);
    registerAccessible(QStringLiteral("TModalDialog"), [](QWidget* w, const QString& cls) -> QAccessibleInterface* {
        return new TAcessibleTWindow(w, QAccessible::Dialog, cls);
    });
}
