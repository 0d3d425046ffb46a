#pragma once
// Helpers shared by the message checks: message packs from bytes and back, the answer step, and
// the test server's codec over the message catalogue.
#include "lib_base/memstream.h"
#include "lib_comm/connection_socket_reader.h"
#include "remote/messages/message.h"
#include "tests/server/codec.h"
#include "tests/support/wirecodes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace msgtest {

inline std::string bytesOf(const TMemoryStream& s)
{
    return std::string(reinterpret_cast<const char*>(s.Data()), s.Size());
}

// The message written into a message pack: header (object id, code), then its Write fields.
inline std::string written(TMessage& m)
{
    TMsgPack pack;
    TConnectionSocketReader rw(nullptr, &pack);
    rw.WriteZRHandleC(m.objectId, 0);
    rw.WriteZRMsg(m.code, 2);
    m.Write(rw);
    return bytesOf(pack);
}

// The answer step of a received message: its own object id, ZR_RETURN | BIT_END | BIT_COMMIT, then
// the answer fields its Write writes.
inline std::string answerOf(TMessage& m)
{
    m.code = wire::ZR_RETURN;
    return written(m);
}

// A message pack holding the bytes (header included), positioned after its header.
inline void fill(TMsgPack& pack, const std::string& bytes)
{
    pack.Write(bytes.data(), static_cast<int>(bytes.size()), 0);
    pack.Seek(0);
}

// The test server's message table, read from the catalogue of the source tree.
inline const ts::MessageTable& serverTable()
{
    static ts::MessageTable table = [] {
        ts::MessageTable t;
        const char* root = std::getenv("LF_SOURCE_DIR");
        std::string error;
        if (!root || !t.loadCatalogue(std::string(root) + "/remote/messages/catalogue", &error))
            ADD_FAILURE() << "catalogue: " << error;
        return t;
    }();
    return table;
}

// Fields as one line of text, so that a difference shows field by field.
inline std::string fieldsText(const std::vector<ts::Field>& fields)
{
    std::string out;
    for (const ts::Field& f : fields)
        out += ts::toString(f) + "; ";
    return out;
}

} // namespace msgtest
