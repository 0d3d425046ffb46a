#pragma once
// What the input buffer needs of the 4GL screens, which live above it: the 4GL application object
// that takes the session's input buffer into 4GL mode and runs the action bound to a key.
#include "remote/messages/event_types.h"

#include <QEvent>
#include <QKeySequence>

class QObject;
class TEventBuffer;

// Sent to the 4GL application object by a replay of the input buffer (delivered at once, one held
// key at a time): run the action bound to the key sequence (type 2009).
class TFlush4GLAccelEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = lfEventType(TEventNumber::Flush4GLAccel);
    explicit TFlush4GLAccelEvent(const QKeySequence& key) : QEvent(kType), m_key(key) {}
    const QKeySequence& key() const { return m_key; }

private:
    QKeySequence m_key;
};

// The 4GL application object. When it is created it calls `attachInputBuffer`, which switches the
// session's buffer to 4GL mode and makes the object the buffer's action window; it handles
// TFlush4GLAccelEvent in its own event().
class T4GLActionWindow {
public:
    virtual ~T4GLActionWindow() = default;
    // Whether one of the current actions is bound to the key sequence.
    virtual bool hasActionFor(const QKeySequence& key) const = 0;

protected:
    // `self` is this object as a Qt object (the buffer keeps it guarded).
    static void attachInputBuffer(TEventBuffer* buffer, QObject* self);
};
