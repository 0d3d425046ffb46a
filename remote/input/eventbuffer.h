#pragma once
// The session's input buffer: copies of the key presses, committed text, shortcuts and mouse
// gestures (a click held whole: press, moves, release) that the person made while a window held its
// input back (a synchronous message was out, or the form had not started yet), and the person's
// closes of windows (THeldCloseEvent), replayed in order, as they were made, once the wait is over:
// a held click clicks where it was made if its widget still lies there (a replayed press on a push
// button leaves the button's click as the next step), a held close is carried out once. The
// states and the close rule: README.md beside this file.
//
// One buffer per session, owned by the session hook. Buffered events are owned by the buffer until a
// replay delivers them (sent, never posted: each is delivered before the next is looked at). A
// replayed key press is a TEventBufferKeyEvent: while such a copy is alive (being delivered) the
// window hook lets it through its hold.
//
// In 4GL mode (the 4GL application object has taken the buffer, see fourgl.h) only key presses and
// shortcuts are kept. A held key is kept as the key pressed, and what it means is decided when it is
// replayed, where it lands then, as if pressed then: a character or key of the field that has the
// focus, or the shortcut of an action or menu option, which runs in its place. A held shortcut bound
// to one of the application's actions runs it through a TFlush4GLAccelEvent. The replay works by the
// same rule in both modes: one event at a time, delivered at once, until one of them makes the
// program wait for the server again; nothing held is dropped.
#include "remote/messages/event_types.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class QKeyEvent;
class QWidget;
class TEventBuffer;

// Posted to a window hook: replay what its input buffer holds (type 2002, no data).
class TFlushEventsEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = lfEventType(TEventNumber::FlushEvents);
    TFlushEventsEvent() : QEvent(kType) {}
};

// The live replay copies of one buffer. Copies keep it alive through a shared pointer, so that a copy
// still queued in the event loop when its buffer is gone finds the record and not freed memory.
struct TEventBufferCopies {
    std::vector<const QEvent*> live;
};

// A close the person made of a form's window while the window waited - whatever the door: the
// window's title bar or the window manager (Alt+F4), the wait box over it, its sub-window's title
// bar, its workspace's tab, the workspace folder. It is kept in the buffer in its place among what
// was held, and the replay carries it out once when it reaches it: after the wait and after the
// input held before it. `carryOut` does what the close does with nothing waiting; it checks itself
// that its form is still there and not ended.
//
// `waits` answers whether the form still waits: a window of its own may be at work meanwhile (a
// dialog of the form's workspace, which the form's request waits for), and its replay leaves the
// close where it is and goes on with what follows, aimed at that window; the form's own replay at
// the end of its wait carries the close out.
class THeldCloseEvent : public QEvent {
public:
    static QEvent::Type heldCloseType();
    THeldCloseEvent(const QObject* form, std::function<void()> carryOut, std::function<bool()> waits = {});
    const QObject* form() const { return m_form; }
    void carryOut() const {
        if (m_carryOut) m_carryOut();
    }
    bool formWaits() const { return m_waits && m_waits(); }

private:
    const QObject* m_form;
    std::function<void()> m_carryOut;
    std::function<bool()> m_waits;
};

// A key press (or shortcut key) copied by the input buffer.
class TEventBufferKeyEvent : public QKeyEvent {
public:
    TEventBufferKeyEvent(TEventBuffer* buffer, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                         const QString& text, bool autoRepeat, quint16 count);
    ~TEventBufferKeyEvent() override;

private:
    std::shared_ptr<TEventBufferCopies> m_copies;
};

class TEventBuffer {
public:
    TEventBuffer();
    ~TEventBuffer();
    TEventBuffer(const TEventBuffer&) = delete;
    TEventBuffer& operator=(const TEventBuffer&) = delete;

    enum Mode { WindowMode = 0, FourGLMode = 1 };

    // Buffers a copy of a key press, shortcut, or of a mouse gesture's events (press, double click,
    // the moves of a held button, release), or the text an input method
    // committed (kept as a key press with that text and no key code); false for null and for events
    // that are not kept. A message sent with the wait flag does not stop the GUI thread: what the
    // user does meanwhile comes in while the window is blocked, and is kept as it was made - the
    // double click the window system made of a second press stays one, a drag keeps its moves.
    // `receiver` is the widget the event was aimed at; without one, the widget whose input the
    // application's event filter is offering. A mouse event is replayed only onto that widget.
    // In 4GL mode only key presses, committed text and shortcuts are kept.
    bool add(const QEvent* event, QWidget* receiver = nullptr);
    // Replays the buffered events, oldest first, until the buffer is empty or a replay must wait
    // (nothing while the replay is held, holdReplay). Events go one at a time, each delivered before
    // the next is looked at; `mustWait`, asked before each one, stops the replay when what was
    // replayed made the window wait for the server again (a Tab or a full field moved the focus,
    // a click asked the server): the rest follows that answer, so nothing typed after it reaches
    // a field before it. A mouse press goes with the rest of its gesture (its double click, the
    // moves of the held button, its release), which is never split by a stop.
    // Without `deliver` held-back shortcuts and mouse presses are dropped; key presses always go to
    // the widget that has the focus. A held key means what it means where it lands at the replay, in
    // both modes: the focus widget may claim it, else a shortcut bound to it runs, else it goes to
    // the focus widget. A held Delete goes only where the focus widget takes it as its own edit key
    // (or nothing claims it at all); where it would run a shortcut it is not performed, and what
    // was held behind it goes on. A held close is carried out when the replay reaches it, and the
    // replay stops there (the close makes the window wait). A left press on a push button gives the
    // focus as the press did (its report may make the window wait); the button's click - the whole
    // click: its release goes with it - is the next step of the replay, where the button still lies
    // under the press, so that nothing held behind it overtakes it. A press whose release has not
    // come yet (the button still held down) goes to the button as a press: its release, when it
    // comes, makes the one click. No replay waits for a toolkit
    // animation: a held mnemonic that puts a button down makes the window's own hold wait for the
    // click (TWindowInput::holdUntilClicked).
    void flush(bool deliver, const std::function<bool()>& mustWait = {});
    // Hands the key presses held at the front that `takes` accepts to `give`, oldest first, each
    // taken from the buffer, until `give` answers false (that key ended what took them), what is
    // held next is no key press or `takes` refuses it. A box of a 4GL program's that comes while
    // keys typed ahead of it are held takes them before it shows: the person answered it before
    // it came.
    void giveHeldKeys(const std::function<bool(const QKeyEvent&)>& takes, const std::function<bool(QKeyEvent*)>& give);
    // Keeps the person's close of `form` behind what is held (THeldCloseEvent). One per form: a
    // second close of a form whose close is already kept adds nothing (the close is carried out
    // once) - unless `each` is set: a close that ends nothing (the 4GL program's refusal) is kept
    // in its place every time it is made, as a key is.
    void addClose(const QObject* form, std::function<void()> carryOut, std::function<bool()> waits = {},
                  bool each = false);
    // Whether a close of `form` is kept.
    bool holdsCloseOf(const QObject* form) const;
    // Whether a close of any form is kept.
    bool holdsClose() const;
    // Drops what was typed and clicked ahead (a box that must not take it has come) and keeps the
    // held closes: a close is carried out whatever comes meanwhile.
    void dropTypedAhead();
    // Drops every buffered event and forgets the replay copies still on their way (those belong to
    // the event loop now and are deleted by it).
    void clear();

    // While a question of the client's own is up over the session's windows (the one to end a
    // session whose server has stopped answering), nothing is replayed: the replay would deliver
    // the held input into the question, where a held Return answers it. Counted; whoever takes
    // the last hold away asks for the replay again. A combo box's list open when the question
    // came (the question's activation closes it) is opened again when the replay goes on, should
    // input be held for it and its combo box still have the focus: what was held behind it was made
    // with the list open (a Down and Return chose in it).
    void holdReplay(bool on);
    bool replayHeld() const { return m_replayHolds > 0; }

    bool isEmpty() const { return m_events.empty(); }
    std::size_t size() const { return m_events.size(); }
    // Whether replay copies made by this buffer are still alive.
    bool hasReplayCopies() const { return !m_copies->live.empty(); }
    // Whether the event is one of this buffer's live replay copies.
    bool isReplayCopy(const QEvent* event) const;
    // Whether a 4GL replay is delivering a held key now: what the key sets off on its way (the
    // shortcut event of the action it runs) belongs to it, not to the person typing on.
    bool delivering() const { return *m_delivering > 0; }

    int mode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    // The 4GL application object whose actions a 4GL replay looks up (a T4GLActionWindow).
    QObject* actionWindow() const { return m_actionWindow.data(); }
    void setActionWindow(QObject* window) { m_actionWindow = window; }

private:
    friend class TEventBufferKeyEvent;
    // One replay step of the oldest event, by its kind; false when the replay stops.
    bool replayOne(bool deliver);
    bool replayOne4GL();
    bool replayKey();
    bool replayShortcut(bool deliver);
    bool replayPress(bool deliver);
    bool replayDoubleClick(bool deliver);
    // The moves and release of a gesture whose press went through before the hold.
    bool replayGestureRest(bool deliver);
    // The click of a push button whose replayed press gave it the focus.
    bool replayHeldClick(bool deliver);
    // Carries out the held close at the front; the replay stops.
    bool replayClose();
    // Opens again the list the question closed (holdReplay), once its combo box has the focus back.
    void reopenListClosedByHold();

    struct Entry {
        std::unique_ptr<QEvent> event;
        QPointer<QWidget> receiver;   // mouse events: the widget that received the event
    };
    // The oldest entry, taken from the list.
    Entry takeFront();
    // The rest of the gesture whose press was just taken from the list: the double click, moves
    // and release of `button` aimed at the same widget that follow it, up to its release.
    std::vector<Entry> takeGestureRest(const QWidget* receiver, Qt::MouseButton button);

    std::shared_ptr<TEventBufferCopies> m_copies;
    std::shared_ptr<bool> m_gone;  // set when the buffer is destroyed (a replay in progress looks)
    std::shared_ptr<int> m_delivering = std::make_shared<int>(0);
    std::deque<Entry> m_events;
    int m_mode = WindowMode;
    int m_replayHolds = 0;
    // The combo box whose list the question closed, to be opened again by the replay.
    QPointer<QWidget> m_listClosedByHold;
    QPointer<QObject> m_actionWindow;
};
