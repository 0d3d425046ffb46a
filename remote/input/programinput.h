#pragma once
// The input hold of a 4GL program (owned by its application object): while the program waits for
// the server (a submit is out) the keys the person types - and also what comes while keys are still
// held, so that nothing overtakes them - go into the session's input buffer as the keys pressed; once
// the program asks again they are replayed one at a time, each meaning what it means where it lands
// then, until one of them makes the program wait again. The same rule as a form's window
// (TWindowInput), for the program's screens, which take only keys.
#include "remote/input/inputhold.h"

#include <functional>

class QEvent;
class QObject;
class TEventBuffer;

// The common part (the count, the behind rule, the replay asked for and its retry, a key kept
// through the question) is TInputHold's; what differs from a form's window: only keys are held
// (a click while the program waits is dropped), and the toolkit's shortcut check of a key is
// claimed here (the 4GL application's filter asks), not by the application's event filter.
class TProgramInput : public TInputHold {
public:
    // `target` receives the TFlushEventsEvent that asks for a replay (the application object);
    // `buffer` is the session's.
    TProgramInput(QObject* target, TEventBuffer* buffer);

    // Counts the requests that hold the input; at 0 with keys held a replay is asked for. Answers
    // whether input was held before.
    bool hold(bool on) { return changeHold(on); }
    int holdCount() const { return int(m_count); }
    // Whether a key pressed now is held: the program waits, or keys typed before are still to go.
    bool holdsKeys() const { return held() || behind(); }
    // The toolkit's shortcut check of a key the person pressed in the program's screens: claimed
    // (true) while keys are held, so that the key comes as the key pressed and is held as such -
    // what it means is decided at the replay, not where the focus is while the program waits.
    bool claimsShortcutCheck(const QEvent* event) const;
    // Offers the person's input aimed at the program's screens: true when it is taken (held, or
    // swallowed while the program waits). `asksToEnd` offers a key to the question to end a session
    // whose server has gone silent (Escape): true when the question takes it, and the key is held
    // all the same.
    bool offer(QEvent* event, const std::function<bool(QEvent*)>& asksToEnd);
    // Holds a key the person typed for a box of the program's that the window manager has not made
    // the active window yet (the replay gives it to the box once it is): true when it is held.
    bool holdForBox(QEvent* event);
    // The replay: what is held, one event at a time, until all is delivered or one of them made the
    // program wait again; one that stops without that (no field has the focus yet) is taken up
    // again shortly.
    void replay();
    // The TFlushEventsEvent asked for has come: the replay runs.
    void replayAsked();
};
