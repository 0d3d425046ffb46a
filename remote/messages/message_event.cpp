#include "remote/messages/message_event.h"

#include "lib_base/appseam.h"
#include "lib_base/assertion.h"
#include "remote/messages/message_base.h"
#include "remote/messages/message_locks.h"

#include <QCoreApplication>

TReceiveMessageEvent::TReceiveMessageEvent() : QEvent(kType)
{
}

TReceiveMessageEvent::~TReceiveMessageEvent()
{
    std::lock_guard<std::recursive_mutex> guard(messagelocks::batches());
    m_closing = 1;
    TReceiveMessage* message = m_first;
    while (message) {
        if (applicationQuitting())
            break;
        TReceiveMessage* following = message->next;
        const bool running = message->runningFlag && message->runningFlag->load(std::memory_order_acquire) != 0;
        if (running || message->answers())
            message->clearFlag(TMessage::Pending);
        else if (isModalMessage(*message))
            message->clearFlag(TMessage::Pending);
        else
            message->setFlag(TMessage::Done);
        message->batch = nullptr;
        message->setReleased();
        message = following;
    }
    // While quitting the messages not walked keep their state, but none may keep pointing at this
    // batch: a later deletion of the message would otherwise reach it.
    for (; message; message = message->next)
        message->batch = nullptr;
    m_first = nullptr;
    m_last = nullptr;
}

void TReceiveMessageEvent::appendMessage(TReceiveMessage* message)
{
    std::lock_guard<std::recursive_mutex> guard(messagelocks::batches());
    if (!message || message->batch || m_closing)
        ThrowAssert("messages", __LINE__, "TReceiveMessageEvent::appendMessage");
    message->next = nullptr;
    if (m_last)
        m_last->next = message;
    else
        m_first = message;
    m_last = message;
    message->batch = this;
}

void TReceiveMessageEvent::removeMessage(TReceiveMessage* message)
{
    std::lock_guard<std::recursive_mutex> guard(messagelocks::batches());
    if (m_closing)
        return;
    TReceiveMessage* previous = nullptr;
    for (TReceiveMessage* m = m_first; m; previous = m, m = m->next) {
        if (m != message)
            continue;
        if (m == m_first)
            m_first = m->next;
        if (m == m_last)
            m_last = previous;
        if (previous)
            previous->next = m->next;
        // The message no longer belongs here; it must not find this batch again.
        if (m->batch == this)
            m->batch = nullptr;
        return;
    }
}

int TReceiveMessageEvent::count() const
{
    std::lock_guard<std::recursive_mutex> guard(messagelocks::batches());
    int n = 0;
    for (TReceiveMessage* m = m_first; m; m = m->next)
        ++n;
    return n;
}

TSendMessageReturnEvent::TSendMessageReturnEvent(TSendMessage* message) : QEvent(kType), m_message(message)
{
}

TSendMessageReturnEvent::~TSendMessageReturnEvent()
{
    if (m_message)
        m_message->setFlag(TMessage::Done);
}

void TSendMessageReturnEvent::relayVia(const QPointer<QObject>& owner)
{
    m_owner = owner;
    m_relayed = true;
}

bool TSendMessageReturnEvent::deliverRelayed(QObject* target, QEvent* e)
{
    if (e->type() != kType)
        return false;
    auto* r = static_cast<TSendMessageReturnEvent*>(e);
    if (!r->m_relayed)
        return false;
    QObject* owner = r->m_owner.data();
    if (owner == target) {
        r->m_relayed = false;
        return false;
    }
    // Sent on to the owner as it stands, relayed no more (an owner that is itself an event target
    // takes it as its own); an owner that went meanwhile never sees it.
    r->m_relayed = false;
    if (owner)
        QCoreApplication::sendEvent(owner, e);
    return true;
}
