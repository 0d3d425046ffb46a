#pragma once
// TAcessibleTWindow: the accessibility interface of the client's windows - a form ("TWindow"), the
// workspace folder ("TWorkspaceFolder", and "QWorkspace" as the factory's table names it) with the
// window role, a server dialog ("TModalDialog") with the dialog role. The window's name is its
// object name (the server's accessible name for it); a window the server did not name is called by
// its caption, so that a reader never meets an unnamed form. Every other text is the toolkit's.
#include <QAccessibleWidget>

class TAcessibleTWindow : public QAccessibleWidget {
public:
    TAcessibleTWindow(QWidget* window, QAccessible::Role role, const QString& className);
    QString text(QAccessible::Text t) const override;
};

// Registers the window classes' interfaces with the client's accessibility factory.
void registerWindowAccessibility();
