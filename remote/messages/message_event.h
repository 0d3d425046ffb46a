#pragma once
// The events that carry messages between the session thread and the GUI thread.
//
// TReceiveMessageEvent (type 2004) is a batch of received messages, chained through their `next`
// pointers. It does not own them. Its destructor lets every chained message go: a message that
// answers or runs modally loses Pending (so that the session thread answers it), any other gets
// Done; all get `released` and lose their batch.
//
// All batches share one lock for their chains and the messages' batch pointers, so that a message
// deleted on one thread while its batch is destroyed on another never reaches a batch that is gone,
// and a batch never walks a message that is gone.
#include "remote/messages/event_types.h"

#include <QEvent>
#include <QPointer>

#include <cstdint>
#include <memory>

class TReceiveMessage;
class TSendMessage;

// Held by an event and destroyed right after it, once the event's own destructor has let its
// messages go: the sender learns that the event is gone without posting a second event behind it
// (each post is a wake-up write to the GUI thread's event loop).
class TEventGuard {
public:
    virtual ~TEventGuard() = default;
};

class TReceiveMessageEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = lfEventType(TEventNumber::ReceiveMessage);

    TReceiveMessageEvent();
    ~TReceiveMessageEvent() override;

    // Appends the message to the chain (`last`'s next, then `last`, then the message's batch). A
    // message already in a batch is an assertion.
    void appendMessage(TReceiveMessage* message);
    // Unlinks one message; nothing while the destructor runs or when the message is not chained.
    // The message's own batch and next are left as they are.
    void removeMessage(TReceiveMessage* message);

    // The chain, for the hook that executes it (follow `next`).
    TReceiveMessage* first() const { return m_first; }
    TReceiveMessage* last() const { return m_last; }
    bool isClosing() const { return m_closing != 0; }
    int count() const;
    void setGuard(std::unique_ptr<TEventGuard> guard) { m_guard = std::move(guard); }

private:
    std::unique_ptr<TEventGuard> m_guard;  // first member: destroyed last
    TReceiveMessage* m_first = nullptr;
    TReceiveMessage* m_last = nullptr;
    uint8_t m_closing = 0;
};

// Delivered to the hook that sent a waiting message once its answer is in (type 2005). Its
// destruction marks the message Done, whether or not the event was delivered.
//
// The session thread does not post it to that hook: the hook may be destroyed on the GUI thread
// between the moment its pointer is read and the post, and an event posted after the hook's
// destructor has cleared its queue would be delivered to freed memory. It posts it to the
// session's event target instead, with the owner guarded (`relayVia`); the target hands it on
// with `deliverRelayed`, on the GUI thread, where the guard cannot change under it.
class TSendMessageReturnEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = lfEventType(TEventNumber::SendMessageReturn);

    explicit TSendMessageReturnEvent(TSendMessage* message);
    ~TSendMessageReturnEvent() override;

    TSendMessage* message() const { return m_message; }
    void setGuard(std::unique_ptr<TEventGuard> guard) { m_guard = std::move(guard); }

    // Marks the event as relayed to the message's owner, guarded. Call it holding the message's
    // lock (the owner is only changed under it).
    void relayVia(const QPointer<QObject>& owner);
    // For the session's event target: a relayed event is handed to its owner, or dropped when the
    // owner is gone; true when the event was dealt with so. False (nothing done) for an event that
    // is not relayed or whose owner is `target` itself.
    static bool deliverRelayed(QObject* target, QEvent* e);

private:
    std::unique_ptr<TEventGuard> m_guard;  // first member: destroyed last
    TSendMessage* m_message;
    QPointer<QObject> m_owner;
    bool m_relayed = false;
};
