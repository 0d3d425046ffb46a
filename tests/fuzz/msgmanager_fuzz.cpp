// Random bytes as what the server sends: frame words, data packs (plain or zlib-compressed) and
// their entries, read by the message manager's receive loop over a real socket. Every input ends in
// an answer, a connection error or the inflate assertion; none may read outside a buffer, hang, or
// leave the socket open after a failure.
#include "lib_base/assertion.h"
#include "lib_comm/connerror.h"
#include "lib_comm/msgmanager.h"
#include "lib_comm/sockets.h"

#include <cstdint>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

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
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
    size_t written = 0;
    while (written < size) {
        ssize_t n = ::write(sv[1], data + written, size - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    ::shutdown(sv[1], SHUT_WR);

    auto* socket = new tSocket();
    socket->SetHandle(sv[0]);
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
    ::close(sv[1]);
    return 0;
}
