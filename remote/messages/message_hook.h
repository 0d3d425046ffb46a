#pragma once
// TMessageHook: the part of the hook base that the messages need - a Qt object (so that a message
// can hold a guarded pointer to the hook that owns it) that remembers its pending sent message.
//
// The pending-message pointer and the message's pointer back to the hook are kept in step under
// one lock, so that whichever of the two is destroyed first clears the other's pointer.
#include <QObject>

class TMessage;

class TMessageHook : public QObject {
public:
    explicit TMessageHook(QObject* parent = nullptr);
    ~TMessageHook() override;

    // Stores the message as the pending sent message (one pointer; a later message replaces an
    // earlier one; null forgets it).
    void setPendingWait(TMessage* message);
    // The pending sent message, or null (also after the message was deleted).
    TMessage* pendingWait() const;
    // For a hook that is going away or a window whose form closes: when the pending message still
    // names this hook as its owner, unbinds it (SetHook(null)) so that no send-return event is
    // posted here. The pending pointer is forgotten in any case.
    void releasePendingWait();

private:
    friend class TMessage;
    TMessage* m_pending = nullptr;
};
