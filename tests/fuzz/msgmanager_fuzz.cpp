// Random bytes as what the server sends: frame words, data packs (plain or zlib-compressed) and
// their entries, read by the message manager's receive loop over a real socket. Every input ends in
// an answer, a connection error or the inflate assertion; none may read outside a buffer, hang, or
// leave the socket open after a failure.
#include "lib_base/assertion.h"
#include "lib_comm/connerror.h"
#include "lib_comm/msgmanager.h"
#include "lib_comm/sockets.h"
#include "tests/fuzz/socket_input.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

class FuzzManager : public tMsgManager {
public:
    using tMsgManager::tMsgManager;
    int delivered = 0;
    void Deliver(TMsgPack& in, bool& handled) override {
        ++delivered;
        check(in.Size() >= TMsgPack::HeaderBytes);
        // Some codes are answered by the owner (an assertion when not the last of their pack).
        if (in.MsgCode() & 0x2000) {
            handled = true;
            SendMsg(in.ObjectId(), ReturnCode, false, nullptr);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // What the client sends back (a request and acknowledgements) must fit in the socket buffer,
    // since nobody reads it.
    if (size > 32 * 1024) return 0;
    SocketInput input(data, size);
    if (!input.ok()) return 0;

    auto* socket = new tSocket();
    socket->SetHandle(input.take());
    {
        FuzzManager manager(socket);
        manager.SetMaxFrame(1u << 20);
        bool failed = false;
        for (int exchange = 0; exchange < 64 && !failed; ++exchange) {
            try {
                if (!manager.SendMsg(1, 0x8020, true, nullptr)) failed = true;
            } catch (const tConnnErrorException& e) {
                check(e.code() == tMsgManager::SyncError);
                failed = true;
            } catch (const tAssertException&) {
                // the inflate assertion closes the socket; a message answered out of turn does not
                failed = manager.GetStatus() == tMsgManager::Failed;
                if (!failed) break;
            }
        }
        if (failed) check(socket->GetHandle() < 0 && manager.GetStatus() == tMsgManager::Failed);
    }  // deletes the socket
    return 0;
}
