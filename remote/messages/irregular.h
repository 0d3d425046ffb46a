#pragma once
// The message classes written by hand: their fields are not a straight sequence that the generator
// can write.
#include "remote/messages/message.h"
#include "remote/messages/message_codes.h"

#include <cstdint>

// A menu-items message whose second field is a memory stream. A stream field carries no length, so
// it is the rest of the message: Read takes it whole, and the pack's later messages are read as
// usual. No hook executes this message; it answers nothing.
class MESSAGE_ZR_PTMENUITEMS final : public TReceiveMessage {
public:
    static constexpr uint16_t Code = ZR_PTMENUITEMS | BIT_COMMIT;
    static constexpr bool Answers = false;

    explicit MESSAGE_ZR_PTMENUITEMS(uint16_t objectId);
    void Read(TConnectionReader& reader) override;

    // request fields, wire order
    int32_t value = 0;
    TMemoryStream items;
};
