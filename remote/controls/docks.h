#pragma once
// The dockable layout of a server window: a main dock (ZR_CREATEMAINDOCK), a main window that lives
// as an ordinary child widget, with a central widget and window docks (ZR_CREATEWINDOWDOCK) that the
// user may move to its edges, float, stack as tabs or close. A window dock tells the server when it
// floats or docks again and when it is closed.
#include "remote/hooks/controlhook.h"

#include <QDockWidget>
#include <QMainWindow>

class TMainDock : public QMainWindow {
    Q_OBJECT
public:
    // Made without a parent (a main window is top-level), then placed in the parent as a child.
    explicit TMainDock(QWidget* parent);
};

class tWindowDock : public QDockWidget {
    Q_OBJECT
public:
    explicit tWindowDock(QWidget* parent);

signals:
    void wnd_change_signal(zrboolean floating);
    void wnd_end_signal();

public slots:
    void _topLevelChanged(bool floating) { emit wnd_change_signal(floating); }

protected:
    // The server hears of the close before the dock goes.
    void closeEvent(QCloseEvent* e) override;
};

class TMainDockHook : public TControlHook {
    Q_OBJECT
public:
    TMainDockHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;

    TMainDock* mainDock() const { return qobject_cast<TMainDock*>(widget()); }
    // The dock area of a server area number: 1 and 2 left, 3 right, 4 top, 5 bottom; none otherwise.
    static Qt::DockWidgetArea areaOf(int number);
};

class tWindowDockHook : public TControlHook {
    Q_OBJECT
public:
    tWindowDockHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    void connectSignals() override;

    tWindowDock* dock() const { return qobject_cast<tWindowDock*>(widget()); }
    // The allowed areas of a server number: 1 all, 2 left, 3 right, 4 top, 5 bottom; none otherwise.
    static Qt::DockWidgetAreas allowedAreasOf(int number);
    // The features text ("1;0;1": closable, movable, floatable at positions 0, 2 and 4) applied to
    // the features; a position the text does not reach leaves its feature as it is.
    static QDockWidget::DockWidgetFeatures featuresOf(const QString& text, QDockWidget::DockWidgetFeatures now);

public slots:
    void wnd_change_slot(zrboolean floating);
    void wnd_end_slot();
};

// The widget of the hook of that id among the descendants of the hook's parent hook (the session's
// hooks for a hook without parent); null for an unknown id, a hook without widget, the hook's own
// widget or a widget that holds it.
QWidget* dockPartWidget(TObjectHook* hook, uint16_t id);

// Enters TMainDockHook and tWindowDockHook in the component factory's table.
void registerDockHooks();
