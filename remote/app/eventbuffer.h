#pragma once
// The session's input buffer: copies of the key presses, shortcuts and mouse presses that the user
// made while a window held its input back (a synchronous message was out, or the form had not
// started yet), replayed in order once the wait is over.
//
// One buffer per session, owned by the session hook. Buffered events are owned by the buffer until a
// replay posts or sends them. A replayed key press is a TEventBufferKeyEvent: while such a copy is
// alive (posted, not yet delivered) the window hook keeps later input behind it, so that the order
// typed is the order delivered.
//
// In 4GL mode (the 4GL application object has taken the buffer, see fourgl.h) only key presses and
// shortcuts are kept; a replayed key bound to one of the application's actions stops the replay
// and is dropped, a bound shortcut runs its action through a TFlush4GLAccelEvent.
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

#include <deque>
#include <memory>
#include <vector>

class QObject;
class QWidget;
class TEventBuffer;

// Posted to a window hook: replay what its input buffer holds (type 2002, no data).
class TFlushEventsEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(2002);
    TFlushEventsEvent() : QEvent(kType) {}
};

// The live replay copies of one buffer. Copies keep it alive through a shared pointer, so that a copy
// still queued in the event loop when its buffer is gone finds the record and not freed memory.
struct TEventBufferCopies {
    std::vector<const QEvent*> live;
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

    // Buffers a copy of a key press, shortcut, mouse press or release (Delete keys are not kept),
    // or the text an input method committed (kept as a key press with that text and no key code);
    // false for null and for events that are not kept. A release is kept because a message sent
    // with the wait flag does not stop the GUI thread: the release of a button pressed just before
    // comes in while the window is blocked, and the click would otherwise be lost.
    // `receiver` is the widget the event was aimed at; without one, the widget whose input the
    // application's event filter is offering. A mouse event is replayed only onto that widget.
    // In 4GL mode only key presses, committed text and shortcuts are kept.
    bool add(const QEvent* event, QWidget* receiver = nullptr);
    // Replays the buffered events, oldest first, until the buffer is empty or a replay must wait
    // (nothing while the replay is held, holdReplay).
    // Without `deliver` held-back shortcuts and mouse presses are dropped; key presses always go to
    // the widget that has the focus, mouse releases to the widget under them. A replayed press
    // stops the replay; the release that the user made with it, when it was held too and comes
    // next, goes with it (delivered right after it, or dropped when the press was replayed as a
    // button's animated click, which is the whole click).
    void flush(bool deliver);
    // Drops every buffered event and forgets the replay copies still on their way (those belong to
    // the event loop now and are deleted by it).
    void clear();

    // While a question of the client's own is up over the session's windows (the one to end a
    // session whose server has stopped answering), nothing is replayed: the replay would deliver
    // the held input into the question, where a held Return answers it. Counted; whoever takes
    // the last hold away asks for the replay again.
    void holdReplay(bool on) { m_replayHolds += on ? 1 : (m_replayHolds > 0 ? -1 : 0); }
    bool replayHeld() const { return m_replayHolds > 0; }

    bool isEmpty() const { return m_events.empty(); }
    std::size_t size() const { return m_events.size(); }
    // Whether replay copies made by this buffer are still alive.
    bool hasReplayCopies() const { return !m_copies->live.empty(); }
    // Whether the event is one of this buffer's live replay copies.
    bool isReplayCopy(const QEvent* event) const;
    // Whether the buffer holds a press of the button aimed at the widget whose release it does not
    // hold yet: the release the user makes next belongs behind it.
    bool holdsPressOf(const QWidget* receiver, Qt::MouseButton button) const;
    // The same question asked of every session's buffer (the application's event filter, which
    // does not know the session of a widget).
    static bool anyHoldsPressOf(const QWidget* receiver, Qt::MouseButton button);

    int mode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    // The 4GL application object whose actions a 4GL replay looks up (a T4GLActionWindow).
    QObject* actionWindow() const { return m_actionWindow.data(); }
    void setActionWindow(QObject* window) { m_actionWindow = window; }

private:
    friend class TEventBufferKeyEvent;
    // One replay step of the oldest event; false when the replay stops.
    bool replayOne(bool deliver);
    bool replayOne4GL();

    struct Entry {
        QEvent* event;
        QPointer<QWidget> receiver;   // mouse events: the widget that received the event
    };

    std::shared_ptr<TEventBufferCopies> m_copies;
    std::deque<Entry> m_events;
    int m_mode = WindowMode;
    int m_replayHolds = 0;
    QPointer<QObject> m_actionWindow;
};
