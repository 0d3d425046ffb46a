#include "lib_comm/msgmanager.h"

#include "lib_base/assertion.h"
#include "lib_base/logging.h"
#include "lib_base/memory.h"
#include "lib_comm/connerror.h"
#include "lib_comm/sockets.h"
#include "platform/net.h"
#include "platform/thread.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <zlib.h>

namespace {

constexpr const char* SourceName = "msgmanager";
// Each receive waits at most this long; an empty wait asks the socket whether the peer is still
// there.
constexpr int PieceTimeoutSeconds = 5;
// Largest single receive. Pieces never reach past the frame being read.
constexpr int PieceBytes = 64 * 1024;

std::atomic<uint32_t> g_defaultMaxFrame{64u << 20};

uint32_t readLE32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void writeLE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

} // namespace

void tMsgManager::SetDefaultMaxFrame(uint32_t bytes) { g_defaultMaxFrame = bytes; }
uint32_t tMsgManager::DefaultMaxFrame() { return g_defaultMaxFrame; }

tMsgManager::tMsgManager(tSocket* socket) : m_socket(socket), m_maxFrame(g_defaultMaxFrame) {}

tMsgManager::~tMsgManager() { delete m_socket; }

void tMsgManager::TraceReceived(uint16_t, uint16_t) {}
void tMsgManager::TraceSent(uint16_t, uint16_t, bool) {}
void tMsgManager::PackAnswered() {}

int32_t tMsgManager::RefreshStatus() {
    if (m_status == Opened && m_socket && m_socket->IsConnected(false)) m_status = Idle;
    return m_status;
}

// --- sending ---------------------------------------------------------------------------------------

TMsgPack* tMsgManager::SendMsg(uint16_t objectId, uint16_t code, bool wait, TMemoryStream* fields) {
    if (RefreshStatus() == Failed) {
        if (fields && fields != &m_outbound) fields->Clear();
        return nullptr;
    }
    m_outbound.WriteZRHandleC(objectId, 0);
    m_outbound.WriteZRMsg(code, 2);
    m_outbound.Clear();
    if (fields && fields != &m_outbound) {
        const uint32_t header = fields->HeaderSize();
        if (fields->Size() > header)
            m_outbound.Write(fields->Data() + header, static_cast<int>(fields->Size() - header));
        fields->Clear();
    }
    TraceSent(code, objectId, wait);

    m_inbound.Clear();
    if (code != 0) {
        ++m_queued;
        m_outgoing.WriteStream(&m_outbound);
    }
    if (!wait && !(code & BitCommit)) return &m_inbound;

    m_queued = 0;
    if (m_outgoing.Size() > TDataPack::HeaderBytes) {
        int sent = SendDataPack(m_outgoing);
        m_outgoing.Clear();
        // A pack that could not go out (the socket never connected, or failed) is a sync error,
        // not a success without an answer.
        if (sent <= 0) {
            GenError(SyncError, SourceName, 651);
            return nullptr;
        }
    }
    if (code != QuitCode && !(code & BitEnd)) ReceiveAnswer();

    if (RefreshStatus() == Failed) {
        GenError(SyncError, SourceName, 750);
        return nullptr;
    }
    return &m_inbound;
}

int tMsgManager::SendDataPack(TDataPack& pack) {
    if (RefreshStatus() != Idle) return -1;
    m_status = Sending;
    const uint32_t length = pack.Size();
    pack.WriteZRMsg(PackMagic, 0);
    pack.WriteZRUint(length, 2);

    std::unique_ptr<uint8_t[]> frame;
    uint32_t frameSize = 0;
    if (length > CompressAbove) {
        const uLong bound = std::max<uLong>((length + 4) / 1000 + (length + 4) + 20, compressBound(length));
        frame.reset(new uint8_t[8 + bound]);
        uLongf compressed = bound;
        if (compress2(frame.get() + 8, &compressed, pack.Data(), length, Z_DEFAULT_COMPRESSION) == Z_OK) {
            writeLE32(frame.get(), static_cast<uint32_t>(compressed + 4) | 0x80000000u);
            writeLE32(frame.get() + 4, length);
            frameSize = static_cast<uint32_t>(compressed) + 8;
        }
    }
    if (frameSize == 0) {
        frame.reset(new uint8_t[4 + length]);
        writeLE32(frame.get(), length);
        std::memcpy(frame.get() + 4, pack.Data(), length);
        frameSize = length + 4;
    }
    int sent = m_socket->Send(frame.get(), static_cast<int>(frameSize), 0);
    if (sent <= 0 || static_cast<uint32_t>(sent) != frameSize) {
        GenError(SyncError, SourceName, 651);
        return sent > 0 ? 0 : sent;
    }
    m_bytesSent += length;
    m_status = Idle;
    return static_cast<int>(length);
}

// --- receiving -------------------------------------------------------------------------------------

void tMsgManager::ReceiveAnswer() {
    TDataPack pack;
    for (;;) {
        while (pack.Remaining() == 0) {
            if (ReceivePack(pack) <= 0 || m_status == Failed) return;
        }
        // One entry: its length must cover a message header and stay inside the pack.
        const uint32_t at = TDataPack::HeaderBytes + pack.Tell();
        const uint32_t entry = pack.Remaining() >= 4 ? pack.ReadZRUint(static_cast<int>(at)) : 0;
        if (pack.Remaining() < 4 || entry < TMsgPack::HeaderBytes || entry > pack.Remaining() - 4) {
            GenError(SyncError, SourceName, 467);
            return;
        }
        pack.ReadStream(&m_inbound);
        if (pack.ReadZRMsg(0) != PackMagic || pack.ReadZRUint(2) != pack.Size()) {
            GenError(SyncError, SourceName, 467);
            return;
        }

        // Kept here: a nested exchange inside Deliver reuses the inbound stream.
        const uint16_t objectId = m_inbound.ObjectId();
        const uint16_t code = m_inbound.MsgCode();
        TraceReceived(code, objectId);
        if (code & BitEnd) return;

        const bool last = pack.Remaining() == 0;
        bool handled = false;
        Deliver(m_inbound, handled);
        if (m_status == Failed) return;
        if (handled) {
            if (!last) ThrowAssert(SourceName, 545, nullptr);
            PackAnswered();
        } else if (last) {
            TraceSent(code, objectId, true);
            if (!SendMsg(objectId, AckCode, true, nullptr)) return;
        }
    }
}

int tMsgManager::ReceivePack(TDataPack& pack) {
    if (m_status == Failed) {
        GenError(SyncError, SourceName, 386);
        return -1;
    }
    m_status = Receiving;
    pack.Clear();
    pack.Write(nullptr, static_cast<int>(TDataPack::HeaderBytes), 0);  // no stale header
    const int length = ReceiveDataPack(pack);
    if (length < 0) {
        GenError(SyncError, SourceName, 415);
        return -1;
    }
    if (length == 0) {
        GenError(SyncError, SourceName, 420);
        return 0;
    }
    if (m_status != Receiving) {
        GenError(SyncError, SourceName, 410);
        return -1;
    }
    if (pack.ReadZRMsg(0) != PackMagic || pack.ReadZRUint(2) != static_cast<uint32_t>(length) ||
        pack.Size() != static_cast<uint32_t>(length)) {
        GenError(SyncError, SourceName, 425);
        return -1;
    }
    m_status = Idle;
    m_bytesReceived += static_cast<uint32_t>(length);
    return length;
}

// Reads exactly `count` bytes (in pieces that never go past them). A piece that times out is
// followed by a connection test: a peer that is still there is waited for again.
int tMsgManager::receiveExactly(char* buffer, int count, bool* failed) {
    int got = 0;
    while (got < count) {
        const int want = std::min(count - got, PieceBytes);
        const int n = m_socket->Receive(buffer + got, want, 0, PieceTimeoutSeconds);
        if (n < 0) {
            *failed = true;
            return -1;
        }
        if (n == 0) {
            if (!m_socket->IsConnected(false)) {
                *failed = true;
                return -1;
            }
            continue;
        }
        got += n;
        if (got < count) m_socket->SetSRMode(tSocketBase::SRReceiveAgain);
    }
    return got;
}

int tMsgManager::ReceiveDataPack(TDataPack& pack) {
    if (m_status != Receiving) {
        logPrintf("logmsg", 16, 3, -1, nullptr, nullptr,
                  "\n[ERROR][SERVER] [Thread %u] ReceiveDataPack - Status not reading - %i\n",
                  platform::currentThreadId(), m_status);
        return -1;
    }
    bool failed = false;
    // The frame word is read whole even when it arrives in several pieces.
    char head[4];
    if (receiveExactly(head, 4, &failed) < 0) return -1;
    const uint32_t word = readLE32(head);
    const bool compressed = (word & 0x80000000u) != 0;
    const uint32_t frameLength = word & 0x7FFFFFFFu;
    if (frameLength > m_maxFrame) return -1;

    if (!compressed) {
        pack.SetCapacity(frameLength, true);  // one block, not a growth per piece
        std::unique_ptr<char[]> piece(new char[std::min<uint32_t>(frameLength, PieceBytes) + 1]);
        uint32_t done = 0;
        while (done < frameLength) {
            const int n = std::min<int>(static_cast<int>(frameLength - done), PieceBytes);
            if (receiveExactly(piece.get(), n, &failed) < 0) return -1;
            pack.Write(piece.get(), n, static_cast<int>(done));
            done += static_cast<uint32_t>(n);
            if (done < frameLength) m_socket->SetSRMode(tSocketBase::SRReceiveAgain);
        }
        return static_cast<int>(frameLength);
    }

    // Compressed: R, then C = L - 4 bytes of zlib data.
    if (frameLength < 4) return -1;
    char rawLength[4];
    if (receiveExactly(rawLength, 4, &failed) < 0) return -1;
    const uint32_t length = readLE32(rawLength);
    if (length > m_maxFrame) return -1;
    const uint32_t dataBytes = frameLength - 4;
    AutoChar data(static_cast<int>(dataBytes) + 1, SourceName, __LINE__);
    if (dataBytes > 0 && receiveExactly(data.data(), static_cast<int>(dataBytes), &failed) < 0) return -1;

    AutoChar plain(static_cast<int>(length) + 1, SourceName, __LINE__);
    uLongf inflated = length;
    const int rc = uncompress(reinterpret_cast<Bytef*>(plain.data()), &inflated,
                              reinterpret_cast<const Bytef*>(data.data()), dataBytes);
    if (rc != Z_OK || inflated != length) inflateError();
    pack.SetCapacity(length, true);
    pack.Write(plain.data(), static_cast<int>(length), 0);
    return static_cast<int>(length);
}

// --- failures --------------------------------------------------------------------------------------

void tMsgManager::closeSocket() {
    if (!m_socket) return;
    m_socket->ShutDown(platform::net::ShutSend);
    platform::net::Linger linger{1, 30};
    m_socket->SetSockOpt(platform::net::opt::LevelSocket, platform::net::opt::Linger, &linger, sizeof linger);
    m_socket->Close();
}

void tMsgManager::inflateError() {
    m_lastErrorCode = SyncError;
    m_status = Failed;
    closeSocket();
    ThrowAssert(SourceName, 360, "[tMsgManager::ReceiveDataPack] Uncompress protocol buffer error.");
}

void tMsgManager::GenError(int8_t code, const char* file, int line) {
    if (RefreshStatus() == Failed) return;
    if (m_socket && m_socket->GetTrace())
        logPrintf("logmsg", 16, 3, -1, nullptr, nullptr,
                  "\n[ERROR][SERVER] [Thread %u] tMsgManager::GenError %i ( Last Status %i ) on %s:%i\n",
                  platform::currentThreadId(), code, m_status, file ? file : "NULL", line);
    m_lastErrorCode = code;
    m_status = Failed;
    closeSocket();
    throw tConnnErrorException(code, file, line);
}

// --- client ----------------------------------------------------------------------------------------

tMsgManCli::tMsgManCli(uint16_t connectionId, tSocket* socket, const char* host, int port)
    : tMsgManager(socket), m_id(connectionId), m_host(host ? host : ""), m_port(port) {}
