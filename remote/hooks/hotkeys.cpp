#include "remote/hooks/hotkeys.h"

#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

#include <algorithm>

THotkeysHook::THotkeysHook(TTerminalMessageHook& session) : TMessageHook(1, static_cast<TMessageHook*>(&session)) {
    setConnection(session.connection());
}

void THotkeysHook::ExecMessage(TReceiveMessage* message) {
    if (!message || message->code != MESSAGE_ZR_SETKEY::Code) return;
    auto* m = static_cast<MESSAGE_ZR_SETKEY*>(message);
    setKey(m->objectId, m->key, m->on);
}

bool THotkeysHook::contains(uint16_t objectId, uint16_t keyCode) const {
    return std::any_of(m_keys.begin(), m_keys.end(),
                       [&](const THotkey& k) { return k.objectId == objectId && k.keyCode == keyCode; });
}

void THotkeysHook::setKey(uint16_t objectId, uint16_t keyCode, bool on) {
    auto it = std::find_if(m_keys.begin(), m_keys.end(),
                           [&](const THotkey& k) { return k.objectId == objectId && k.keyCode == keyCode; });
    if (on && it == m_keys.end()) m_keys.push_back({keyCode, objectId});
    else if (!on && it != m_keys.end()) m_keys.erase(it);
}
