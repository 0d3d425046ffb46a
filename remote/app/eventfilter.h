#pragma once
// What the application's event filter needs of the window and dialog classes, which live above
// the application layer: the window widgets whose hooks hold back user input, the 4GL main windows
// that hold theirs, and the dialogs that join an owner's modal stack; and what the event buffer's
// replay needs of the edit field.
class QEvent;

// A window widget (a form or a server dialog) whose hook may hold its user input back.
class QAbstractButton;

class TInputOwnerWidget {
public:
    virtual ~TInputOwnerWidget() = default;
    // Offers a user-input event aimed at the window or one of its widgets to the window's hook;
    // true when the hook took it (queued or swallowed).
    virtual bool offerInputEvent(QEvent* event) = 0;
    // Server dialogs are not asked while the current program is "VTDEBUG".
    virtual bool isServerDialog() const { return false; }
    // The window holds the person's input now: a key pressed meanwhile is kept as the key pressed,
    // and no shortcut takes it when it is typed (the replay decides what it means).
    virtual bool holdsInput() const { return false; }
    // The server has ended the window's form: nothing more goes into it.
    virtual bool inputLockedForGood() const { return false; }
    // A button of the window was put down by a shortcut (its mnemonic): it clicks when the
    // toolkit's animation ends, and the window holds the person's input until then, as for an
    // answer (what the person did after the key comes after the click).
    virtual void holdInputUntilClicked(QAbstractButton*) {}
};

// A widget whose mouse release clicks it (a label or a push button): that release is user input,
// which a waiting window holds back like the press before it.
class TClickOnRelease {
public:
    virtual ~TClickOnRelease() = default;
    // A push button: the earlier build leaves a push button's release to the button itself.
    virtual bool isPushButton() const = 0;
};

// A widget at which the search for the window that owns an input event stops, finding none: a
// dialog or the workspace, which hold no form's input themselves.
class TInputBoundary {
public:
    virtual ~TInputBoundary() = default;
};

// A 4GL main window: user input aimed at it or its children is offered here first.
class T4GLInputHolder {
public:
    virtual ~T4GLInputHolder() = default;
    // True when the window took the event (it waits for the server); it is then not delivered.
    virtual bool holdInputWhileBusy(QEvent* event) = 0;
};

// An edit field (the line field): a small frameless dialog (a pop-up list or a search band) takes
// type-ahead into one, and into nothing else.
class TTypeAheadField {
public:
    virtual ~TTypeAheadField() = default;
};

// A dialog on an owner's modal stack.
class TStackedDialog {
public:
    virtual ~TStackedDialog() = default;
    // Closes the open lists of the combo boxes inside the dialog (another dialog goes on top).
    virtual void hideComboPopups() = 0;
    // The dialog's activated mark (cleared when it leaves its stack).
    virtual void setActivated(bool on) = 0;
};
