#pragma once
// What a form's window hold (TWindowInput) and a 4GL program's hold (TProgramInput) have in common,
// written once: the count of what holds the input (messages out that wait for the server), the
// behind rule (while the buffer still holds input not replayed yet, what the person does next is
// held behind it: nothing overtakes what was held), the replay asked for from the event loop (once,
// however often it is asked before it runs), the retry of a replay that stopped without the
// window waiting again (no widget to go to yet), and a key kept through the silent-server question
// (Escape, in both modes). Each hold states where it differs: a form's window also holds mouse
// gestures and closes, starts held (until its form has started) and is locked for good once its
// form has ended; a program's hold takes keys only.
#include <QPointer>

class QEvent;
class QObject;
class TEventBuffer;

class TInputHold {
public:
    TEventBuffer* buffer() const { return m_buffer; }
    // Keeps a key of the person's (Escape that brought the silent-server question) behind what is
    // held, to be replayed once the question has gone, whatever its answer short of "Sim".
    void holdKey(const QEvent* event);
    // Asks for a replay from the event loop: a TFlushEventsEvent posted to the target (once,
    // however often it is asked before it has run).
    void postReplay();

protected:
    // `target` receives the TFlushEventsEvent (the window hook, the 4GL application object) and
    // owns the hold; `buffer` is the session's; `count` what holds the input at the start.
    TInputHold(QObject* target, TEventBuffer* buffer, unsigned count);
    ~TInputHold() = default;
    TInputHold(const TInputHold&) = delete;
    TInputHold& operator=(const TInputHold&) = delete;

    // Adds (on) or takes away one level of holding; at 0 with input held a replay is asked for.
    // Answers whether input was held before.
    bool changeHold(bool on);
    // Whether the input is held: a message waits for the server (or the hold is locked for good).
    bool held() const { return m_count > 0 || m_locked; }
    // Whether input not replayed yet is in the buffer: what comes now goes behind it. Nothing is
    // behind a hold locked for good.
    bool behind() const;
    // The TFlushEventsEvent asked for has come (a replay runs now).
    void replayArrived() { m_posted = false; }
    // A replay that stopped with input left and nothing holding it (no widget to go to yet, a box
    // just gone) is asked for again kRetryMs later, once however often this is called meanwhile.
    void retrySoon();

    static constexpr int kRetryMs = 150;

    QPointer<QObject> m_target;
    TEventBuffer* m_buffer;
    unsigned m_count;
    bool m_locked = false;

private:
    bool m_retry = false;
    bool m_posted = false;
};
