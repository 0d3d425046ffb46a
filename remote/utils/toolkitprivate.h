#pragma once
// The few places where the client reaches into the toolkit's own machinery, behind one small
// interface. Everything here is built in toolkitprivate.cpp alone, the only source of the client
// that includes the toolkit's private headers or declares its unexported functions; that file
// checks at compile time that the toolkit is one of the versions it was written against.
//
// - The toolkit's first step with a pressed key: the focus object may claim the key (its
//   ShortcutOverride); otherwise the shortcut bound to it runs. The replay of held keys uses it, so
//   that a held key means what it means where it lands at the replay.
// - The window system's events before the toolkit drops them: a handler that sees a window's close,
//   a key or a mouse button before the toolkit's modal blocking does (the wait box lets the person's
//   closes through), and whether a window is blocked by a modal one.
// - The window system's mouse buttons and keys given to a window that has gone since (a pop-up's
//   hold of the pointer and the keyboard took them in the instant it was up): sent on to the window
//   under their point, and to the window with the keyboard.
// - The window system's queue: whether events are still queued, and delivering them now (composed
//   text is kept in its place among the keys).
// - An item view's posted layout: kept posted without its timer, and carried out.
// - A pointer event's point records: a copy kept for later owns its own (the toolkit shares one
//   record per device with the last event made for it).
#include <QEvent>
#include <QPointF>
#include <QPointer>
#include <QWindow>

class QAbstractItemView;
class QKeyEvent;
class QMenu;
class QObject;
class QPointerEvent;

namespace toolkit {

// Offers the key to the toolkit as a key pressed now on `focus`: the focus object may claim it
// (then false: the caller delivers the key press itself); otherwise the shortcut bound to it runs
// (true: the shortcut took the key, nothing more is to be done with it).
bool runShortcutOf(QObject* focus, const QKeyEvent& key);

// Whether the focus object claims the key (its ShortcutOverride is accepted), without running any
// shortcut: the key would be the object's own (a field's edit key).
bool claimsKey(QObject* focus, const QKeyEvent& key);

// Whether a shortcut bound to the key would run now (enabled, and in its context with the focus and
// the active window as they are), without running it.
bool hasShortcutFor(const QKeyEvent& key);

// A mouse button's event as the window system gives it, before the toolkit looks at it.
struct RawMouse {
    QWindow* window = nullptr;
    QEvent::Type type = QEvent::None;  // MouseButtonPress, MouseButtonRelease (others: None)
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    QPointF localPos;
    QPointF globalPos;
};

// A key as the window system gives it.
struct RawKey {
    QWindow* window = nullptr;  // null: the window with the keyboard
    QEvent::Type type = QEvent::None;  // KeyPress or KeyRelease
    int key = 0;
    Qt::KeyboardModifiers modifiers;
};

// Sees the window system's events before the toolkit: each function answers true when it took the
// event (the toolkit then never sees it).
class WindowSystemFilter {
public:
    virtual ~WindowSystemFilter() = default;
    virtual bool windowClose(QWindow* window) = 0;
    virtual bool mouseButton(const RawMouse& mouse) = 0;
    virtual bool key(const RawKey& key) = 0;
};

// Installs the filter in front of the toolkit (one at a time: a second install replaces none and
// answers false); removing a filter that is not installed does nothing.
bool installWindowSystemFilter(WindowSystemFilter* filter);
void removeWindowSystemFilter(WindowSystemFilter* filter);

// A pop-up holds the pointer and the keyboard at the X server until the client's ungrab reaches it:
// a press, release or key made in that moment is the pop-up's there, and reaches the client after
// the pop-up has closed (a menu a held press opened and the next held press closed at the replay,
// up for an instant the person never saw). From `keepInputOfGoneWindowsOn` until
// `keepInputOfGoneWindowsOff`: a press or release given to a window of the client's whose native
// window is gone goes to the client's window under its point. A key given to a window that is no
// longer shown, or gone (a box the key before it answered, read in the same pass), goes to the
// shown window nearest it among the windows it stands over (its transient parents); with none, to
// the shown window with the keyboard; with none, to the latest shown window that had the keyboard
// (the window manager has yet to give it back after the box), as if typed there. With none shown it
// is left to the toolkit, which drops it. Input to a shown window is untouched; a filter installed
// meanwhile sees the key with the window it goes to.
void keepInputOfGoneWindowsOn();
void keepInputOfGoneWindowsOff();

// A modal window the window manager has not given the keyboard yet: a key the person typed at the
// window under it (the window with the keyboard at the X server until then) reaches the client
// after the modal window has come up - typed ahead in a burst, read once the client is free again -
// and the toolkit drops a key aimed at a blocked window. While `modal` is set (until it is set to
// null, or the window goes), a key given to a window that it blocks goes to it instead, as typed
// there. One window at a time: setting another replaces it; answers the one set before.
QWindow* sendKeysOfBlockedWindowsTo(QWindow* modal);

// Whether the toolkit blocks the window's input because a modal window stands over it.
bool isWindowBlocked(QWindow* window);

// Gives the event's points records of their own. The toolkit keeps one record of a pointing device's
// point and shares it with the last event made for that device: the next event made for the device
// rewrites the record's screen and scene places (not the place on the widget). An event kept for
// later (a held click's copy) takes its own, or it takes on the screen place of the next one.
void ownPoints(QPointerEvent& event);

// Whether a press outside an open pop-up, which closes the pop-up, goes on to the widget under the
// point once the pop-up has closed (the platform's choice: not on X11, where that press ends with
// the pop-up).
bool replaysPressOutsidePopup();

// Whether the menu runs its own event loop (opened by `exec`: a context menu, a button's menu), or
// was opened from one that does (its submenu). A menu bar's menu, and its submenus, run none: they
// are pop-ups like a combo box's list.
bool menuRunsItsOwnLoop(const QMenu* menu);

// Whether the window system has events queued that the toolkit has not delivered yet.
bool windowSystemEventsQueued();
// Delivers the queued window system events now.
void flushWindowSystemEvents();

// An item view lays all its rows out again in the first pass of the event loop after its rows
// changed (a layout posted with a timer). `keepLayoutPosted` stops that timer and leaves the layout
// posted: no pass lays the rows out, while whatever reads their places (a paint, the row under a
// click, a row's rectangle, a scroll to a row, a column's size) still lays them out first, as the
// view always does with a posted layout. `layOutPosted` carries a posted layout out now (nothing
// when none is posted).
void keepLayoutPosted(QAbstractItemView* view);
void layOutPosted(QAbstractItemView* view);

}  // namespace toolkit
