#pragma once
// Widgets that pass their hooks' events on themselves. A hook watches its widget's events (keys,
// focus, close) with an event filter; a filter costs every widget a block of filter bookkeeping,
// which matters for a form of thousands of push buttons. A widget class that declares
// Q_CLASSINFO("lfHookEvents", "forwarded") gets no filter from its hook and instead calls
// forwardHookEvent first in its event(): the hooks linked to it (TObjectHook::setWidget) see the
// event at the very point their filter would have, after every filter installed on the widget and
// before the widget's own handling, and a hook that keeps the event keeps it from the widget. A
// subclass of such a widget that overrides event() hands every event to its base class first.
class QEvent;
class QObject;

// True when the object's class passes its hooks' events on itself (the class info above).
bool forwardsHookEvents(const QObject* object);
// The event filter of every hook linked to the object, as its installed filter would have been
// called; true when one of them kept the event.
bool forwardHookEvent(QObject* object, QEvent* event);
