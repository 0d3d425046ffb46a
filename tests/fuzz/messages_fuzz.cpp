// Random packs fed to the message factory and the typed field reader: every received class reads
// bytes chosen by the fuzzer (the first two bytes pick the class), and the wire decoder reads the
// same bytes as frames and as a data pack. A read either succeeds or raises its assertion; the
// sanitizers watch memory, leaks and undefined behaviour.
#include "lib_base/assertion.h"
#include "lib_base/memstream.h"
#include "lib_comm/connection_socket_reader.h"
#include "remote/messages/message_base.h"
#include "remote/messages/message_codes.h"
#include "remote/messages/message_factory.h"
#include "remote/messages/wire_decoder.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::vector<uint16_t>& receivedCodes()
{
    static const std::vector<uint16_t> codes = [] {
        std::vector<uint16_t> out;
        for (const MessageCatalogueEntry& e : messageCatalogue())
            if (e.kind == MessageKind::Receive)
                out.push_back(e.code);
        return out;
    }();
    return codes;
}

void readMessage(uint16_t code, const uint8_t* body, size_t size)
{
    TMsgPack in, out;
    in.WriteZRHandleC(7, 0);
    in.WriteZRMsg(code, 2);
    if (size)
        in.Write(body, static_cast<int>(size), 4);
    in.Seek(0);
    TConnectionSocketReader reader(&in, &out);
    std::unique_ptr<TReceiveMessage> message;
    try {
        message.reset(createAndReadMessage(7, code, reader));
    } catch (const tAssertException&) {
        return;
    }
    if (!message)
        return;
    if (in.Tell() > size)
        std::abort();
    // The answer step: whatever was read, the answer fields can be written.
    message->code = 0xC16E;
    message->Write(reader);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint16_t pick = static_cast<uint16_t>(data[0] | data[1] << 8);
    // Mostly a received class (bit 15 clear picks from the catalogue), sometimes any code at all.
    const uint16_t code = (pick & 0x8000) ? pick : receivedCodes()[pick % receivedCodes().size()];
    readMessage(code, data + 2, size - 2);
    decodeWire(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
