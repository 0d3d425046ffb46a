#pragma once
// THotkeysHook: the session's hot-key list, a sub-hook of the session hook. ZR_SETKEY registers or
// removes a (object id, key code) pair; the object hooks ask `contains` before they send a pressed
// key to the server. The pairs a session receives carry id 1: they are session-wide.
#include "remote/messages/message_hook.h"

#include <cstdint>
#include <vector>

class TTerminalMessageHook;

class THotkeysHook : public TMessageHook {
public:
    explicit THotkeysHook(TTerminalMessageHook& session);

    // ZR_SETKEY; every other code is ignored.
    void ExecMessage(TReceiveMessage* message) override;
    bool contains(uint16_t objectId, uint16_t keyCode) const;
    // On: appended unless registered; off: removed when registered.
    void setKey(uint16_t objectId, uint16_t keyCode, bool on);
    size_t count() const { return m_keys.size(); }

private:
    struct THotkey {
        uint16_t keyCode;
        uint16_t objectId;
    };
    std::vector<THotkey> m_keys;
};
