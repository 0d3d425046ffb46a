#include "remote/messages/message_base.h"

#include "remote/messages/message_event.h"
#include "remote/messages/message_hook.h"
#include "remote/messages/message_locks.h"

#include <QPointer>

#include <chrono>
#include <thread>

namespace messagelocks {
std::recursive_mutex& batches()
{
    static std::recursive_mutex lock;
    return lock;
}

std::mutex& pending()
{
    static std::mutex lock;
    return lock;
}
} // namespace messagelocks

struct TMessage::Owner {
    // Kept as a plain object pointer so that a copy can travel in a relayed send-return event.
    QPointer<QObject> hook;
};

TMessage::TMessage(uint16_t objectId, uint16_t code) : objectId(objectId), code(code)
{
}

TMessage::~TMessage()
{
    {
        std::lock_guard<std::mutex> guard(messagelocks::pending());
        if (m_pendingIn) {
            m_pendingIn->m_pending = nullptr;
            m_pendingIn = nullptr;
        }
    }
    delete m_owner;
}

void TMessage::Read(TConnectionReader&)
{
}

void TMessage::Write(TConnectionReader&)
{
}

void TMessage::SetHook(TMessageHook* hook)
{
    // Three tries, each followed by a 100 ms sleep when it fails; then give up unchanged.
    bool locked = false;
    for (int attempt = 0; attempt < 3 && !locked; ++attempt) {
        locked = m_lock.try_lock();
        if (!locked)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!locked)
        return;
    if (!m_owner && hook)
        m_owner = new Owner;
    if (m_owner && m_owner->hook.data() != hook)
        m_owner->hook = hook;
    if (hook)
        hook->setPendingWait(this);
    m_lock.unlock();
}

TMessageHook* TMessage::OwnerHook() const
{
    return m_owner ? static_cast<TMessageHook*>(m_owner->hook.data()) : nullptr;
}

bool TMessage::RelayOwnerIn(TSendMessageReturnEvent& event) const
{
    if (!m_owner || m_owner->hook.isNull())
        return false;
    // A copy of the guard, not a guard made from the pointer: the hook may be in its destructor on
    // the GUI thread, and only the guard's shared count may be touched from here.
    event.relayVia(m_owner->hook);
    return true;
}

TReceiveMessage::TReceiveMessage(uint16_t objectId, uint16_t code) : TMessage(objectId, code)
{
}

TReceiveMessage::~TReceiveMessage()
{
    std::lock_guard<std::recursive_mutex> guard(messagelocks::batches());
    if (batch)
        batch->removeMessage(this);
}

bool TReceiveMessage::canRelease() const
{
    const uint8_t f = flags.load(std::memory_order_acquire);
    return (f & Done) && isReleased() && !((f & WaitAnswer) && (f & Pending));
}

TReceiveMessageEvent* TReceiveMessage::Batch() const
{
    std::lock_guard<std::recursive_mutex> guard(messagelocks::batches());
    return batch;
}

TSendMessage::TSendMessage(uint16_t objectId, uint16_t code, uint8_t wait) : TMessage(objectId, code)
{
    if (wait != 0)
        setFlag(WaitAnswer);
}

bool TSendMessage::canRelease() const
{
    return isDone();
}

bool isModalCode(uint16_t code)
{
    switch (code) {
    case 0x805E: // ZR_EXECUTEGETFILE | BIT_COMMIT
    case 0x8062: // ZR_FORMACTIVATE | BIT_COMMIT
    case 0x809C: // ZR_MESSAGEBOX | BIT_COMMIT
    case 0x8173: // ZR_SHOWHELPDLG | BIT_COMMIT
    case 0x836E: // ZR_4GLWAITSUBMIT | BIT_COMMIT
    case 0x83D9: // ZR_GUICOMMANDRUNAPP | BIT_COMMIT
    case 0x8478: // ZR_SETTABFOCUS | BIT_COMMIT
        return true;
    default:
        return false;
    }
}

bool isModalMessage(const TMessage& message)
{
    return isModalCode(message.code);
}
