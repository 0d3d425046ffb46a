#pragma once
// The input hold of a 4GL program (owned by its application object): while the program waits for
// the server (a submit is out) the keys the person types - and also what comes while keys are still
// held, so that nothing overtakes them - go into the session's input buffer as the keys pressed; once
// the program asks again they are replayed one at a time, each meaning what it means where it lands
// then, until one of them makes the program wait again. The same rule as a form's window
// (TWindowInput), for the program's screens, which take only keys.
#include <QPointer>

#include <functional>

class QEvent;
class QObject;
class TEventBuffer;

class TProgramInput {
public:
    // `target` receives the TFlushEventsEvent that asks for a replay (the application object);
    // `buffer` is the session's.
    TProgramInput(QObject* target, TEventBuffer* buffer);

    // Counts the requests that hold the input; at 0 with keys held a replay is asked for. Answers
    // whether input was held before.
    bool hold(bool on);
    int holdCount() const { return m_count; }
    // Whether a key pressed now is held: the program waits, or keys typed before are still to go.
    bool holdsKeys() const;
    // The toolkit's shortcut check of a key the person pressed in the program's screens: claimed
    // (true) while keys are held, so that the key comes as the key pressed and is held as such -
    // what it means is decided at the replay, not where the focus is while the program waits.
    bool claimsShortcutCheck(const QEvent* event) const;
    // Offers the person's input aimed at the program's screens: true when it is taken (held, or
    // swallowed while the program waits). `asksToEnd` offers a key to the question to end a session
    // whose server has gone silent (Escape): true when the question takes it.
    bool offer(QEvent* event, const std::function<bool(QEvent*)>& asksToEnd);
    // Asks for a replay from the event loop (once, however often it is asked before it runs).
    void postReplay();
    // The replay: what is held, one event at a time, until all is delivered or one of them made the
    // program wait again; one that stops without that (no field has the focus yet) is taken up
    // again shortly.
    void replay();
    // The TFlushEventsEvent asked for has come: the replay runs.
    void replayAsked();
    TEventBuffer* buffer() const { return m_buffer; }

private:
    // A replay that found no field to go to is tried again this much later.
    static constexpr int kRetryMs = 150;

    QPointer<QObject> m_target;
    TEventBuffer* m_buffer;
    int m_count = 0;
    bool m_retry = false;
    bool m_posted = false;
};
