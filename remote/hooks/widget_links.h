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

// A container whose controls sit below a band of its own (a dialog's top offset): the control hooks
// move them down by it.
class TTopOffsetLink {
public:
    virtual ~TTopOffsetLink() = default;
    virtual int topOffset() const = 0;
};

// A group box, which a change of its bounds does not show in the accessibility mode.
class TGroupBoxLink {
public:
    virtual ~TGroupBoxLink() = default;
};

// An edit field (the line and the multi-line field) whose value its hook sends to the server before
// a help request leaves.
class TEditFieldLink {
public:
    virtual ~TEditFieldLink() = default;
};

// A hook whose field has a request out that no focus change report may overtake (an edit field's
// F3 request): the window reports no focus change while it is out.
class TFocusReportHoldLink {
public:
    virtual ~TFocusReportHoldLink() = default;
    virtual bool holdsFocusReport() const = 0;
};

// The frame that holds an edit field (its first child) together with the field's side buttons: the
// field's hook has the frame as its widget.
class TEditFrameLink {
public:
    virtual ~TEditFrameLink() = default;
};

// A tool bar: docked at the top, the align layout places it first, across the whole width.
class TDockedBarLink {
public:
    virtual ~TDockedBarLink() = default;
};

// A panel: hidden directly in a form's window, its docked children are laid out once it shows,
// not at each docking.
class TPanelLink {
public:
    virtual ~TPanelLink() = default;
};

// The canvas of a scrolling container, told the alignment code a child of it was given.
class TAlignedCanvasLink {
public:
    virtual ~TAlignedCanvasLink() = default;
    virtual void setAlign(int code) = 0;
};

// Makes (on) or cuts (off) one connection from a signal to a slot, both checked by the compiler. A
// unique connection: making it again while it exists, as the server's flags may, does not double
// the event.
template <class Sender, class Signal, class Receiver, class Slot>
bool setLinked(Sender* sender, Signal signal, Receiver* receiver, Slot slot, bool on) {
    if (!sender || !receiver) return false;
    if (on)
        QObject::connect(sender, signal, receiver, slot, Qt::UniqueConnection);
    else
        QObject::disconnect(sender, signal, receiver, slot);
    return true;
}

// The user events of a widget that its hook passes on when the server asks for them (click,
// double click and right click: ZR_HASSRVCLICK, ZR_HASSRVDBLCLICK, ZR_HASSRVMOUSEDOWN) and the
// keyboard focus its control hook reports to the window. A widget class implements the links of
// the signals it has, each with `setLinked`; the others stay as they are and answer false (the
// widget has no such signal). A button's and a group box's own `clicked` need no link: the hook
// knows those toolkit classes.
class TWidgetEventLinks {
public:
    virtual ~TWidgetEventLinks() = default;
    // clicked() to the hook's click().
    virtual bool linkClick(TObjectHook*, bool) { return false; }
    // dlbclicked() to the hook's dblclick().
    virtual bool linkDoubleClick(TObjectHook*, bool) { return false; }
    // rclicked(x, y) to the hook's rclick, and a right click in absolute coordinates (a browse's
    // rAbsClicked) to its onRAbsClicked.
    virtual bool linkRightClick(TObjectHook*, bool) { return false; }
    // onFocusChanged(in, reason) to the control hook's focusChanged.
    virtual bool linkFocusChange(TControlHook*, bool) { return false; }
};

// An edit field that a bitmap button's clipboard action (its default action COPY, CUT or PASTE)
// works on while the field has the focus: the line and the multi-line edit field.
class TClipboardFieldLink {
public:
    virtual ~TClipboardFieldLink() = default;
    virtual void copyToClipboard() = 0;
    virtual void cutToClipboard() = 0;
    virtual void pasteFromClipboard() = 0;
};
