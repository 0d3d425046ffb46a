#pragma once
// The controls' reports to the server: each waits for the answer (the message's wait flag) and
// shows the wait cursor while it is built and sent.
#include "remote/hooks/objecthook.h"
#include "remote/messages/message_base.h"

#include <QApplication>

inline void sendWaiting(TObjectHook* hook, TSendMessage* message) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    hook->SendMessage(message);
    QApplication::restoreOverrideCursor();
}
