#include "remote/messages/message_hook.h"

#include "remote/messages/message_base.h"
#include "remote/messages/message_locks.h"

TMessageHook::TMessageHook(QObject* parent) : QObject(parent)
{
}

TMessageHook::~TMessageHook()
{
    std::lock_guard<std::mutex> guard(messagelocks::pending());
    if (m_pending) {
        m_pending->m_pendingIn = nullptr;
        m_pending = nullptr;
    }
}

void TMessageHook::setPendingWait(TMessage* message)
{
    std::lock_guard<std::mutex> guard(messagelocks::pending());
    if (m_pending == message)
        return;
    if (m_pending)
        m_pending->m_pendingIn = nullptr;
    if (message && message->m_pendingIn)
        message->m_pendingIn->m_pending = nullptr;
    m_pending = message;
    if (message)
        message->m_pendingIn = this;
}

TMessage* TMessageHook::pendingWait() const
{
    std::lock_guard<std::mutex> guard(messagelocks::pending());
    return m_pending;
}

void TMessageHook::releasePendingWait()
{
    // Held throughout, so that the message cannot be deleted meanwhile (its destructor takes it).
    std::lock_guard<std::mutex> guard(messagelocks::pending());
    TMessage* message = m_pending;
    if (!message)
        return;
    m_pending = nullptr;
    message->m_pendingIn = nullptr;
    if (message->OwnerHook() == this)
        message->SetHook(nullptr);
}
