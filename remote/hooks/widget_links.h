#pragma once
// What the hook layer calls in widgets and hooks of the layers above it. The classes up there
// implement these interfaces; a hook finds one with dynamic_cast, so a call that no longer fits
// fails to compile instead of failing quietly at run time.
#include "remote/hooks/controlhook.h"

class QString;
class QWidget;
class TObjectHook;

// A layout that docks a widget itself at an alignment code (the align layout).
class TDockingLayoutLink {
public:
    virtual ~TDockingLayoutLink() = default;
    virtual void setAlign(QWidget* widget, int alignment) = 0;
};

// A widget whose pages follow its size once it has been docked (the folder).
class TPageFitLink {
public:
    virtual ~TPageFitLink() = default;
    virtual void refitPages() = 0;
};

// A browse that applies a row count the server sent while it had no focus.
class TDeferredRowsLink {
public:
    virtual ~TDeferredRowsLink() = default;
    virtual void applyDeferredRowCount() = 0;
};

// The window hook as its controls report the keyboard focus to it.
class TControlFocusLink {
public:
    virtual ~TControlFocusLink() = default;
    virtual void ControlEnter(TObjectHook* control, TFocusEventReason reason) = 0;
    virtual void ControlExit(TObjectHook* control) = 0;
};

// The 4GL application as ZR_4GLENDMAINWINDOW reaches it.
class T4GLApplicationLink {
public:
    virtual ~T4GLApplicationLink() = default;
    virtual void closeCurrentMainWindow() = 0;
};

// A folder that adds a session's page as a tab itself (the workspace folder: program name, close
// button). Answers the new tab's index.
class TTabHostLink {
public:
    virtual ~TTabHostLink() = default;
    virtual int addHostedTab(QWidget* widget, const QString& caption) = 0;
};

// A scrolling container that places controls on its canvas and scrolls one into view (the scroll
// box); edit fields and their side buttons use it.
class TScrollBoxLink {
public:
    virtual ~TScrollBoxLink() = default;
    virtual void addControl(QWidget* control) = 0;
    virtual void ensureControlVisible(QWidget* control) = 0;
};

// The canvas of a scrolling container, told the alignment code a child of it was given.
class TAlignedCanvasLink {
public:
    virtual ~TAlignedCanvasLink() = default;
    virtual void setAlign(int code) = 0;
};
