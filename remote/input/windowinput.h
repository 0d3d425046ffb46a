#pragma once
// The input hold of a form's window hook: while the session waits for the server (a message with
// the wait flag is out) or before the form has started, the user's keys and mouse gestures aimed at
// the window go into the session's input buffer, and so does what comes while the buffer still
// holds some (nothing overtakes what is held); when the block count returns to 0 they are replayed
// in order, one at a time, until one of them makes the window wait again. Once the form has ended
// the window's input stays locked.
//
// A close the person makes while the window waits is one more held gesture (holdClose), kept by the
// close rule (closerule.h, README.md).
//
// The window hook owns one and forwards blockInput, queueInputEvent, its closes, the
// TFlushEventsEvent and the session hook's flushInputBuffer to it.
//
// The common part (the count, the behind rule, the replay asked for and its retry, a key kept
// through the question) is TInputHold's; what differs from a 4GL program's hold: mouse gestures
// and closes are held too, the window starts held (its form has not started yet), is locked for
// good once its form has ended, and holds its input until a shortcut's animated click has come.
#include "remote/input/inputhold.h"

#include <QElapsedTimer>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QEvent;
class QObject;
class TEventBuffer;

class TWindowInput : public TInputHold {
public:
    // `target` receives the TFlushEventsEvent (the window hook); `buffer` is the session's.
    TWindowInput(QObject* target, TEventBuffer* buffer);

    // Adds (block) or takes away one level of blocking; at 0 with buffered input a replay is posted.
    // Answers whether input was blocked before the call.
    bool blockInput(bool block, const char* reason);
    // Offers a user-input event; true when it is taken (queued or swallowed). Without an event,
    // answers whether input is blocked.
    bool queueInputEvent(QEvent* event);
    // The replay asked for by a TFlushEventsEvent: nothing while input is held; afterwards
    // everything held is delivered in order, clicks included.
    void replay();
    // The session hook's replay after a round trip: everything is delivered, once the window waits
    // for nothing (while it waits, the end of the wait replays); a user event that came in
    // meanwhile makes it end with a pause of 250 ms.
    void flushInputBuffer();
    // Whether the window waits: it is blocked, or the buffer still holds input not replayed yet
    // (nothing the person does now may overtake it). An ended form waits for nothing.
    bool waits() const;
    // The person's close of the window (`form`, its hook), from whatever door. While the window
    // waits it is kept in the buffer behind the input held before it and carried out once, by the
    // replay (`carryOut`: what the close does with nothing waiting), and true. False when nothing
    // waits: the caller carries it out now. An ended form takes no close (true, nothing kept).
    // With `replaySoon` false the replay is left to whoever ends the wait (the question to end a
    // silent session replays what was held once it goes).
    bool holdClose(const QObject* form, std::function<void()> carryOut, bool replaySoon = true);
    // (holdKey, TInputHold's: a key of the person's (Escape) kept behind what is held, to be
    // replayed by whoever ends the wait, though the window itself waits for nothing - the session
    // does: the server is silent.)
    // Window activation changed: buffered input is replayed.
    void activationChanged();
    // One level of blocking until the button's animated click has come (its release), at most
    // kClickHoldMs: a shortcut put it down, and what the person did after the key waits for the
    // click, as typed slowly.
    void holdUntilClicked(QAbstractButton* button);

    // The form has ended: input is locked for good.
    void lockForGood() { m_locked = true; }
    bool isLocked() const { return m_locked; }
    bool isBlocked() const { return held(); }
    unsigned blockCount() const { return m_count; }
    // How many times the block count has risen from 0: a block that began and ended between two
    // looks at blockCount still shows here.
    unsigned holdsStarted() const { return m_holds; }
    // Milliseconds since the block count last rose from 0 (0 while not blocked).
    qint64 blockedForMs() const { return m_count > 0 && m_since.isValid() ? m_since.elapsed() : 0; }
    // Whether the hook is the session's main hook (only then does a running replay let input through).
    void setIsMainHook(bool on) { m_isMainHook = on; }

private:
    // Replays the buffer until it is empty or a replayed event makes the window wait again.
    void replayUntilWaiting();
    // The longest an animated click holds the window's input (the toolkit's animation is 100 ms;
    // a click that never comes - its button gone - lets the input go after this).
    static constexpr int kClickHoldMs = 1000;

    unsigned m_holds = 0;
    QElapsedTimer m_since;
    int m_replayDepth = 0;
    bool m_pause = false;
    bool m_isMainHook = true;
};
