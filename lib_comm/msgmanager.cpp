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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <zlib.h>

namespace {

constexpr const char* SourceName = "msgmanager";
// Each receive waits at most this long; an empty wait asks the socket whether the peer is still
// there.
constexpr int PieceTimeoutSeconds = 5;
// Largest single receive straight into a frame's bytes. Such pieces never reach past the frame
// being read; shorter reads go through the read-ahead (tMsgManager::AheadBytes).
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

// The deflate and inflate states of one manager, made on first use and reset for every pack: the
// same bytes as compress2 and uncompress, without making and freeing the states (and their large
// windows) per pack.
//
// A pack whose messages before its last one are long and the same as last time's (a click's
// coordinate report on a form where nothing moved, then the click) starts, from their second
// time on, from the state deflate had after those bytes, kept with the output it had written for
// them: the bytes are those of one deflate of the whole pack, without deflating the same
// kilobytes again per click.
struct tMsgManager::Zlib {
    // Below this many bytes before the last message, deflating them again costs less than keeping
    // and copying a state.
    static constexpr uLong CheckpointFrom = 4096;

    z_stream deflater{};
    z_stream inflater{};
    z_stream checkpoint{};
    bool deflating = false;
    bool inflating = false;
    bool checkpointed = false;
    std::vector<uint8_t> checkpointInput;
    std::vector<uint8_t> checkpointOutput;

    // The blocks zlib asked for, kept for its next ask of the same size: a state copied from the
    // checkpoint takes the blocks of the one it replaces instead of new pages, which here cost far
    // more to touch than the copy.
    struct Block {
        void* address;
        size_t size;
        bool used;
    };
    std::vector<Block> blocks;

    static voidpf allocate(voidpf opaque, uInt items, uInt size) {
        auto& pool = static_cast<Zlib*>(opaque)->blocks;
        const size_t bytes = static_cast<size_t>(items) * size;
        for (Block& b : pool)
            if (!b.used && b.size == bytes) {
                b.used = true;
                return b.address;
            }
        void* address = std::malloc(bytes);
        if (!address) return Z_NULL;
        pool.push_back({address, bytes, true});
        return address;
    }
    static void release(voidpf opaque, voidpf address) {
        for (Block& b : static_cast<Zlib*>(opaque)->blocks)
            if (b.address == address) {
                b.used = false;
                return;
            }
    }

    Zlib() {
        for (z_stream* z : {&deflater, &inflater, &checkpoint}) {
            z->zalloc = &Zlib::allocate;
            z->zfree = &Zlib::release;
            z->opaque = this;
        }
    }
    ~Zlib() {
        if (deflating) deflateEnd(&deflater);
        if (inflating) inflateEnd(&inflater);
        if (checkpointed) deflateEnd(&checkpoint);
        for (Block& b : blocks) std::free(b.address);
    }
    bool freshDeflate() {
        if (!deflating) {
            if (deflateInit(&deflater, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
            deflating = true;
            return true;
        }
        return deflateReset(&deflater) == Z_OK;
    }
    // Puts in[0, at) behind the deflater, writing into out: from the kept state and output when
    // those bytes are the ones it was kept for, else deflated from a fresh state. The state is kept
    // only for bytes that came a second time: a pack whose leading bytes differ from the last
    // one's costs a comparison and a copy of them, not a copy of the state.
    bool fromCheckpoint(uint8_t* out, uLongf outLength, const uint8_t* in, uLong at) {
        const bool again = checkpointInput.size() == at && std::memcmp(checkpointInput.data(), in, at) == 0;
        if (again && checkpointed && checkpointOutput.size() <= outLength) {
            if (deflating) deflateEnd(&deflater);
            deflating = deflateCopy(&deflater, &checkpoint) == Z_OK;
            if (deflating) {
                std::memcpy(out, checkpointOutput.data(), checkpointOutput.size());
                deflater.next_out = out + checkpointOutput.size();
                deflater.avail_out = static_cast<uInt>(outLength - checkpointOutput.size());
                return true;
            }
            // No memory for the copy: deflated again below, from a new state.
        }
        if (!again) {
            if (checkpointed) deflateEnd(&checkpoint);
            checkpointed = false;
            checkpointInput.assign(in, in + at);
        }
        if (!freshDeflate()) return false;
        deflater.next_in = const_cast<Bytef*>(in);
        deflater.avail_in = static_cast<uInt>(at);
        deflater.next_out = out;
        deflater.avail_out = static_cast<uInt>(outLength);
        // The output space holds the whole bound, so the bytes are taken in one call.
        if (deflate(&deflater, Z_NO_FLUSH) != Z_OK || deflater.avail_in != 0) return false;
        if (again && !checkpointed) {
            checkpointed = deflateCopy(&checkpoint, &deflater) == Z_OK;
            if (checkpointed) checkpointOutput.assign(out, out + deflater.total_out);
        }
        return true;
    }
    // compress2(out, &outLength, in, length, Z_DEFAULT_COMPRESSION) of `in` followed by `tail`
    // (tailLength bytes): deflate's output does not depend on how its input is cut, so the two
    // pieces give the bytes that one piece holding both would. `lastMessage` is where the pack's
    // last message starts in `in` (0 when unknown).
    bool compress(uint8_t* out, uLongf& outLength, const uint8_t* in, uLong length, const uint8_t* tail = nullptr,
                  uLong tailLength = 0, uLong lastMessage = 0) {
        uLong done = 0;
        if (lastMessage >= CheckpointFrom && lastMessage < length) {
            if (!fromCheckpoint(out, outLength, in, lastMessage)) return false;
            done = lastMessage;
        } else {
            if (!freshDeflate()) return false;
            deflater.next_out = out;
            deflater.avail_out = static_cast<uInt>(outLength);
        }
        deflater.next_in = const_cast<Bytef*>(in + done);
        deflater.avail_in = static_cast<uInt>(length - done);
        if (tailLength > 0) {
            if (deflate(&deflater, Z_NO_FLUSH) != Z_OK || deflater.avail_in != 0) return false;
            deflater.next_in = const_cast<Bytef*>(tail);
            deflater.avail_in = static_cast<uInt>(tailLength);
        }
        if (deflate(&deflater, Z_FINISH) != Z_STREAM_END) return false;
        outLength = deflater.total_out;
        return true;
    }
    // uncompress(out, &outLength, in, length) == Z_OK and the whole of out filled is inflateFrom(in,
    // length), then inflateLast(out, outLength, outLength). The output may also go in two parts to
    // two places, with the same outcome for any input: inflateNext of the first, inflateLast of the
    // rest.
    bool inflateFrom(const uint8_t* in, uLong length) {
        if (!inflating) {
            if (inflateInit(&inflater) != Z_OK) return false;
            inflating = true;
        } else if (inflateReset(&inflater) != Z_OK) {
            return false;
        }
        inflater.next_in = const_cast<Bytef*>(in);
        inflater.avail_in = static_cast<uInt>(length);
        return true;
    }
    // Fills all of out, the stream going on past it.
    bool inflateNext(uint8_t* out, uLong outLength) {
        inflater.next_out = out;
        inflater.avail_out = static_cast<uInt>(outLength);
        return inflate(&inflater, Z_NO_FLUSH) == Z_OK && inflater.avail_out == 0;
    }
    // Fills all of out, the stream ending there with `total` bytes inflated in all. uncompress gives
    // up too when the data ends before the stream or the space is full.
    bool inflateLast(uint8_t* out, uLong outLength, uLong total) {
        inflater.next_out = out;
        inflater.avail_out = static_cast<uInt>(outLength);
        return inflate(&inflater, Z_FINISH) == Z_STREAM_END && inflater.total_out == total;
    }
};

tMsgManager::tMsgManager(tSocket* socket)
    : m_socket(socket), m_maxFrame(g_defaultMaxFrame), m_zlib(std::make_unique<Zlib>()) {}

tMsgManager::~tMsgManager() { delete m_socket; }

void tMsgManager::TraceReceived(uint16_t, uint16_t) {}
void tMsgManager::TraceSent(uint16_t, uint16_t, bool) {}
void tMsgManager::PackAnswered() {}

int32_t tMsgManager::RefreshStatus() {
    if (m_status == Opened && m_socket && m_socket->IsConnected(false)) m_status = Idle;
    return m_status;
}

uint8_t* tMsgManager::frameBuffer(size_t bytes) {
    if (m_frameCapacity < bytes) {
        // Grown by half again, so that a run of growing packs does not reallocate each time.
        const size_t grown = std::max(bytes, m_frameCapacity + m_frameCapacity / 2);
        m_frame.reset(new uint8_t[grown]);
        adviseLargeBlock(m_frame.get(), grown);
        m_frameCapacity = grown;
    }
    return m_frame.get();
}

// --- sending ---------------------------------------------------------------------------------------

TMsgPack* tMsgManager::SendMsg(uint16_t objectId, uint16_t code, bool wait, TMemoryStream* fields, uint32_t form) {
    if (RefreshStatus() == Failed) {
        if (fields && fields != &m_outbound) fields->Clear();
        return nullptr;
    }
    if (form != 0 && FormEnded(form)) {
        if (fields && fields != &m_outbound) fields->Clear();
        return dropForEndedForm();
    }
    // Fields written into the outbound stream itself are not sent (the stream is emptied first).
    if (fields && fields != &m_outbound) {
        const uint32_t header = fields->HeaderSize();
        const uint32_t length = fields->Size() > header ? fields->Size() - header : 0;
        const bool direct = sendsFieldsDirect(code, wait, length);
        queue(objectId, code, fields->Data() + header, length, direct);
        if (!direct) {
            fields->Clear();
            return exchange(objectId, code, wait, form);
        }
        // Framed from the caller's stream: emptied once the pack has gone (or failed).
        struct Empty {
            TMemoryStream* stream;
            ~Empty() { stream->Clear(); }
        } empty{fields};
        return exchange(objectId, code, wait, form);
    }
    queue(objectId, code, nullptr, 0);
    return exchange(objectId, code, wait, form);
}

TMsgPack* tMsgManager::SendMsgBytes(uint16_t objectId, uint16_t code, bool wait, const void* fields, uint32_t length,
                                     uint32_t form) {
    if (RefreshStatus() == Failed) return nullptr;
    if (form != 0 && FormEnded(form)) return dropForEndedForm();
    queue(objectId, code, fields, length, fields && sendsFieldsDirect(code, wait, length));
    return exchange(objectId, code, wait, form);
}

// The one place where a message of a form is let go or not: whatever made it (held input replayed,
// a value sent as a field is left, a focus report, a control's event, the timer's tick), once the
// form's end has been read it is not written.
TMsgPack* tMsgManager::dropForEndedForm() {
    m_outbound.Clear();
    m_inbound.Clear();
    m_lastDetached = true;
    return &m_inbound;
}

bool tMsgManager::FormEnded(uint32_t form) const { return form != 0 && m_endedForms.count(form) != 0; }

void tMsgManager::EndForm(uint32_t form) {
    if (form == 0) return;
    m_endedForms.insert(form);
    // Every request of the form still waiting may have crossed the end on the wire - the one whose
    // exchange read the end, and one further out whose loop took in a request of the server's that
    // the server had sent before it read it (its timer's dialog, a meter) and inside whose handling
    // a nested exchange read the end: a server done with the form may leave them unanswered, so
    // they are no longer waited for (ReceiveAnswer). An outer one ends only once its loop runs again,
    // when the exchanges nested inside it have ended. One the server is at work inside says so by a
    // request of its own that its loop reads after the end, and is waited for again.
    for (Awaited* a = m_awaited; a; a = a->outer)
        if (a->form == form && !a->answered) a->detached = true;
}

void tMsgManager::queue(uint16_t objectId, uint16_t code, const void* fields, uint32_t length, bool direct) {
    m_outbound.WriteZRHandleC(objectId, 0);
    m_outbound.WriteZRMsg(code, 2);
    if (code != 0) {
        ++m_queued;
        m_lastEntry = m_outgoing.Size();
        // The entry of the data pack - its length, the message header, the fields - written once,
        // straight into the pack (the fields may lie in the outbound stream: it is emptied after).
        m_outgoing.WriteZRUint(length + TMsgPack::HeaderBytes);
        m_outgoing.Write(m_outbound.Data(), static_cast<int>(TMsgPack::HeaderBytes));
        if (length && direct) {
            // Left where they lie (perhaps the outbound stream itself, which keeps its bytes until
            // it is written again): the frame is made from the pack and then from them.
            m_tail = static_cast<const uint8_t*>(fields);
            m_tailLength = length;
        } else if (length) {
            m_outgoing.Write(fields, static_cast<int>(length));
        }
    }
    m_outbound.Clear();
}

TMsgPack* tMsgManager::exchange(uint16_t objectId, uint16_t code, bool wait, uint32_t form) {
    TraceSent(code, objectId, wait);
    m_inbound.Clear();
    m_lastDetached = false;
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
    // (Nested exchanges inside the loop set the outcome of their own: this one's is set after.)
    const bool detached = code != QuitCode && !(code & BitEnd) && ReceiveAnswer(objectId, form);

    if (RefreshStatus() == Failed) {
        GenError(SyncError, SourceName, 750);
        return nullptr;
    }
    m_lastDetached = detached;
    return &m_inbound;
}

int tMsgManager::SendDataPack(TDataPack& pack) {
    // The last message's fields may follow the pack from where they lie (queue, direct); taken
    // here whatever comes, so that they never reach a later pack.
    const uint8_t* tail = &pack == &m_outgoing ? m_tail : nullptr;
    const uint32_t tailLength = tail ? m_tailLength : 0;
    const uint32_t lastEntry = &pack == &m_outgoing ? m_lastEntry : 0;
    if (&pack == &m_outgoing) {
        m_tail = nullptr;
        m_tailLength = 0;
        m_lastEntry = 0;
    }
    if (RefreshStatus() != Idle) return -1;
    m_status = Sending;
    const uint32_t head = pack.Size();
    const uint32_t length = head + tailLength;
    pack.WriteZRMsg(PackMagic, 0);
    pack.WriteZRUint(length, 2);

    uint8_t* frame = nullptr;
    uint32_t frameSize = 0;
    if (length > CompressAbove) {
        const uLong bound = std::max<uLong>((length + 4) / 1000 + (length + 4) + 20, compressBound(length));
        frame = frameBuffer(8 + bound);
        uLongf compressed = bound;
        if (m_zlib->compress(frame + 8, compressed, pack.Data(), head, tail, tailLength, lastEntry)) {
            writeLE32(frame, static_cast<uint32_t>(compressed + 4) | 0x80000000u);
            writeLE32(frame + 4, length);
            frameSize = static_cast<uint32_t>(compressed) + 8;
        }
    }
    if (frameSize == 0) {
        frame = frameBuffer(4 + static_cast<size_t>(length));
        writeLE32(frame, length);
        std::memcpy(frame + 4, pack.Data(), head);
        if (tailLength) std::memcpy(frame + 4 + head, tail, tailLength);
        frameSize = length + 4;
    }
    int sent = m_socket->Send(frame, static_cast<int>(frameSize), 0);
    if (sent <= 0 || static_cast<uint32_t>(sent) != frameSize) {
        GenError(SyncError, SourceName, 651);
        return sent > 0 ? 0 : sent;
    }
    m_bytesSent += length;
    m_status = Idle;
    return static_cast<int>(length);
}

// --- receiving -------------------------------------------------------------------------------------

bool tMsgManager::Awaits(uint16_t objectId, int fromDepth) const {
    for (const Awaited* a = m_awaited; a && a->depth >= fromDepth; a = a->outer)
        if (!a->answered && a->objectId == objectId) return true;
    return false;
}

tMsgManager::Awaited* tMsgManager::answerOwner(Awaited& innermost, uint16_t objectId) const {
    for (Awaited* a = &innermost; a; a = a->outer)
        if (!a->answered && a->objectId == objectId) return a;
    return nullptr;
}

bool tMsgManager::ReceiveAnswer(uint16_t sentTo, uint32_t form) {
    // The outermost exchange keeps its data pack (and its block) from one exchange to the next; a
    // nested exchange (inside Deliver) needs its own, since the outer pack still holds entries.
    std::unique_ptr<TDataPack> nested;
    TDataPack* current = &m_incoming;
    if (m_receiving) {
        nested = std::make_unique<TDataPack>();
        current = nested.get();
    }
    struct Depth {
        bool& flag;
        bool was;
        explicit Depth(bool& f) : flag(f), was(f) { flag = true; }
        ~Depth() { flag = was; }
    } depth(m_receiving);
    // This exchange among the waiting ones, for as long as its loop runs.
    Awaited self;
    self.objectId = sentTo;
    self.depth = m_awaitedDepth;
    self.outer = m_awaited;
    self.form = form;
    struct Waiting {
        tMsgManager& m;
        explicit Waiting(tMsgManager& manager, Awaited& a) : m(manager) {
            m.m_awaited = &a;
            ++m.m_awaitedDepth;
        }
        ~Waiting() {
            m.m_awaited = m.m_awaited->outer;
            --m.m_awaitedDepth;
        }
    } waiting(*this, self);
    TDataPack& pack = *current;
    pack.Clear();
    bool stepped = false;  // the idle step before the next sleep has been taken
    for (;;) {
        // Set when the pack's only message went straight into the inbound stream (already checked).
        bool inInbound = false;
        while (pack.Remaining() == 0 && !inInbound) {
            // The answer came while a nested exchange was reading, or before the end of this pack:
            // nothing more is ours to read.
            if (self.answered) {
                m_inbound.SwapBlocks(self.answer);
                // The answer of a request whose form ended meanwhile: taken, and nothing more.
                if (self.detached) m_inbound.Clear();
                return self.detached;
            }
            // Its form has ended and its answer has not come: nothing waits for it any more. Should
            // it come, a later loop takes it.
            if (self.detached) {
                m_lateAnswers.push_back(self.objectId);
                m_inbound.Clear();
                return true;
            }
            // An owner with work of its own meanwhile does it while nothing of the server's comes
            // (nothing of a frame has been read yet: its work may nest exchanges of its own). It
            // sleeps until the socket or the owner has something: no tick wakes an idle session.
            if (WorksWhileWaiting(sentTo, self.depth) && !dataWaiting(0)) {
                // One step before every sleep: what was parked before it began goes now. Its
                // wake-up may have been taken by another wait of the thread (the one before the
                // connection stood, one inside a nested exchange), and nothing would wake this one.
                if (!stepped) {
                    stepped = true;
                    IdleStep();
                    if (m_status == Failed) return false;
                    continue;
                }
                stepped = false;
                const IdleWake woke = SleepWhileWaiting(m_socket->GetHandle(), IdleSleepMs);
                if (woke == IdleWake::Work) continue;
                // Nothing for a while: a peer that is still there is waited for again.
                if (woke == IdleWake::TimedOut && m_socket->IsConnected(false)) continue;
            }
            if (ReceivePack(pack, &inInbound) <= 0 || m_status == Failed) return false;
        }
        if (!inInbound) {
            // One entry: its length must cover a message header and stay inside the pack.
            const uint32_t at = TDataPack::HeaderBytes + pack.Tell();
            const uint32_t entry = pack.Remaining() >= 4 ? pack.ReadZRUint(static_cast<int>(at)) : 0;
            if (pack.Remaining() < 4 || entry < TMsgPack::HeaderBytes || entry > pack.Remaining() - 4) {
                GenError(SyncError, SourceName, 467);
                return false;
            }
            pack.ReadStream(&m_inbound);
            if (pack.ReadZRMsg(0) != PackMagic || pack.ReadZRUint(2) != pack.Size()) {
                GenError(SyncError, SourceName, 467);
                return false;
            }
        }

        // Kept here: a nested exchange inside Deliver reuses the inbound stream.
        const uint16_t objectId = m_inbound.ObjectId();
        const uint16_t code = m_inbound.MsgCode();
        TraceReceived(code, objectId);
        if (code & BitEnd) {
            Awaited* owner = answerOwner(self, objectId);
            if (!owner) {
                // The late answer of a request detached at its form's end: taken without effect.
                auto late = std::find(m_lateAnswers.begin(), m_lateAnswers.end(), objectId);
                if (late != m_lateAnswers.end()) {
                    m_lateAnswers.erase(late);
                    continue;
                }
                // An answer no exchange waits for: taken as the innermost's, every later answer
                // would go to the request before it and the session run one answer apart.
                strayAnswerError(code, objectId);
            }
            if (owner == &self && pack.Remaining() == 0) {
                if (self.detached) m_inbound.Clear();
                return self.detached;
            }
            // Kept for the exchange it answers, and the rest of the pack is read all the same: the
            // server may answer an outer request (or send more) behind this one. A nested exchange
            // that ended at its own answer left the entries behind it in a pack nobody read again:
            // the outer exchange waited for an answer it had been sent, and a stray went unseen.
            owner->answer.SwapBlocks(m_inbound);
            owner->answered = true;
            continue;
        }

        const bool last = pack.Remaining() == 0;
        bool handled = false;
        m_deliveringLast = last;
        // Detached before this message came: a request of the server's now is work inside it.
        const bool detachedBefore = self.detached;
        Deliver(m_inbound, handled);
        if (m_status == Failed) return false;
        if (handled) {
            // The server waits for this answer, yet more of its pack follows: the two sides no
            // longer agree on the exchange. The socket goes at once, and the text says why.
            if (!last) outOfStepError(code, objectId);
            PackAnswered();
            // A request of the server's behind the end of the form of this exchange: the server is
            // at work inside it after all, and it answers it once that work is done. (One read
            // before the end - the end came inside its handling - says nothing of the kind.)
            if (detachedBefore) self.detached = false;
        } else if (last) {
            TraceSent(code, objectId, true);
            if (!SendMsg(objectId, AckCode, true, nullptr)) return false;
        }
    }
}

bool tMsgManager::dataWaiting(int milliseconds) {
    if (m_ahead && m_aheadAt < m_aheadEnd) return true;
    // (A TLS socket answers from the bytes it has decrypted already, without a system call.)
    return m_socket->WaitForReceive(milliseconds / 1000, (milliseconds % 1000) * 1000);
}

tMsgManager::IdleWake tMsgManager::SleepWhileWaiting(int, int milliseconds) {
    return dataWaiting(milliseconds) ? IdleWake::Data : IdleWake::TimedOut;
}

int tMsgManager::ReceivePack(TDataPack& pack, bool* inInbound) {
    if (m_status == Failed) {
        GenError(SyncError, SourceName, 386);
        return -1;
    }
    m_status = Receiving;
    pack.Clear();
    pack.Write(nullptr, static_cast<int>(TDataPack::HeaderBytes), 0);  // no stale header
    if (inInbound) *inInbound = false;
    const int length = ReceiveDataPack(pack, inInbound);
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
    // A pack whose message went straight into the inbound stream passed these checks on its lead.
    const bool whole = !inInbound || !*inInbound;
    if (whole && (pack.ReadZRMsg(0) != PackMagic || pack.ReadZRUint(2) != static_cast<uint32_t>(length) ||
                  pack.Size() != static_cast<uint32_t>(length))) {
        GenError(SyncError, SourceName, 425);
        return -1;
    }
    m_status = Idle;
    m_bytesReceived += static_cast<uint32_t>(length);
    return length;
}

// Reads exactly `count` bytes. What was read ahead comes first; a short rest is read together
// with whatever is there after it (a frame's word with its body, often a next frame), so a small
// frame costs one system call, not two; a long rest goes straight into the buffer, in pieces that
// never go past it. A piece that times out is followed by a connection test: a peer that is still
// there is waited for again. The manager owns its socket, and nothing else reads from it.
int tMsgManager::receiveExactly(char* buffer, int count, bool* failed) {
    int got = takeAhead(buffer, count);
    while (got < count) {
        const int rest = count - got;
        const bool ahead = rest < AheadBytes;
        if (ahead && !m_ahead) m_ahead = std::make_unique<char[]>(AheadBytes);
        char* into = ahead ? m_ahead.get() : buffer + got;
        const int n = m_socket->Receive(into, ahead ? AheadBytes : std::min(rest, PieceBytes), 0, PieceTimeoutSeconds);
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
        if (ahead) {
            m_aheadAt = 0;
            m_aheadEnd = n;
            got += takeAhead(buffer + got, rest);
        } else {
            got += n;
        }
        if (got < count) m_socket->SetSRMode(tSocketBase::SRReceiveAgain);
    }
    return got;
}

int tMsgManager::takeAhead(char* buffer, int count) {
    const int n = std::min(count, m_aheadEnd - m_aheadAt);
    if (n <= 0) return 0;
    std::memcpy(buffer, m_ahead.get() + m_aheadAt, static_cast<size_t>(n));
    m_aheadAt += n;
    return n;
}

// A pack that holds a single message whose bytes are those after the lead - the pack's header and
// the entry's length word, all checked here as the receive loop would check them - so that the
// message can go straight into the inbound stream.
bool tMsgManager::soleEntry(const uint8_t* lead, uint32_t length) {
    const uint32_t entry = readLE32(reinterpret_cast<const char*>(lead) + TDataPack::HeaderBytes);
    return (lead[0] | lead[1] << 8) == PackMagic && readLE32(reinterpret_cast<const char*>(lead) + 2) == length &&
           entry == length - LeadBytes && entry >= TMsgPack::HeaderBytes;
}

// The spare stream, holding the whole message, becomes the inbound stream; the pack is left empty.
void tMsgManager::deliverSpare(TDataPack& pack, bool* inInbound) {
    m_inbound.SwapBlocks(m_spare);
    pack.Clear();
    *inInbound = true;
}

int tMsgManager::ReceiveDataPack(TDataPack& pack, bool* inInbound) {
    if (m_status != Receiving) {
        logPrintf("logmsg", 16, 3, -1, nullptr, nullptr,
                  "\n[ERROR][SERVER] [Thread %u] ReceiveDataPack - Status not reading - %i\n",
                  platform::currentThreadId(), m_status);
        return -1;
    }
    bool failed = false;
    // A new frame: unless it was read ahead, the socket is waited on before it is read.
    if (m_aheadAt == m_aheadEnd) m_socket->SetSRMode(tSocketBase::SRReceived);
    // The frame word is read whole even when it arrives in several pieces.
    char head[4];
    if (receiveExactly(head, 4, &failed) < 0) return -1;
    // The frame's bytes follow its word, nearly always in the same segment.
    m_socket->SetSRMode(tSocketBase::SRReceiveAgain);
    const uint32_t word = readLE32(head);
    const bool compressed = (word & 0x80000000u) != 0;
    const uint32_t frameLength = word & 0x7FFFFFFFu;
    if (frameLength > m_maxFrame) return -1;
    // A large pack of one message (a long list, a file) is not copied from the pack into the
    // inbound stream: its lead comes first, then the message goes straight into the spare stream.
    // Smaller ones cost less to copy than to split.
    const auto direct = [&](uint32_t length) { return inInbound && length > DirectAbove; };

    if (!compressed) {
        if (frameLength >= TDataPack::HeaderBytes) {
            // Straight into the pack's own block (or the spare stream), in pieces that never pass
            // the frame's end.
            uint32_t done = 0;
            if (direct(frameLength)) {
                uint8_t* lead = pack.WritableBlock(LeadBytes);
                if (receiveExactly(reinterpret_cast<char*>(lead), static_cast<int>(LeadBytes), &failed) < 0)
                    return -1;
                m_socket->SetSRMode(tSocketBase::SRReceiveAgain);
                done = LeadBytes;
                if (soleEntry(lead, frameLength)) {
                    const uint32_t entry = frameLength - LeadBytes;
                    auto* message = reinterpret_cast<char*>(m_spare.WritableBlock(entry));
                    if (receiveExactly(message, static_cast<int>(entry), &failed) < 0) return -1;
                    deliverSpare(pack, inInbound);
                    return static_cast<int>(frameLength);
                }
            }
            // Keeps the lead already read.
            char* block = reinterpret_cast<char*>(pack.WritableBlock(frameLength));
            if (receiveExactly(block + done, static_cast<int>(frameLength - done), &failed) < 0) return -1;
            return static_cast<int>(frameLength);
        }
        // Shorter than a pack header: written over the zeroed header, which keeps its size.
        char tiny[TDataPack::HeaderBytes];
        if (frameLength > 0 && receiveExactly(tiny, static_cast<int>(frameLength), &failed) < 0) return -1;
        pack.Write(tiny, static_cast<int>(frameLength), 0);
        return static_cast<int>(frameLength);
    }

    // Compressed: R, then C = L - 4 bytes of zlib data.
    if (frameLength < 4) return -1;
    char rawLength[4];
    if (receiveExactly(rawLength, 4, &failed) < 0) return -1;
    const uint32_t length = readLE32(rawLength);
    if (length > m_maxFrame) return -1;
    const uint32_t dataBytes = frameLength - 4;
    auto* data = reinterpret_cast<char*>(frameBuffer(static_cast<size_t>(dataBytes) + 1));
    if (dataBytes > 0 && receiveExactly(data, static_cast<int>(dataBytes), &failed) < 0) return -1;

    if (length >= TDataPack::HeaderBytes) {
        // Inflated straight into the pack's block (or the spare stream) by the kept inflate state.
        if (!m_zlib->inflateFrom(reinterpret_cast<const uint8_t*>(data), dataBytes)) {
            pack.Clear();
            inflateError();
        }
        uint32_t done = 0;
        if (direct(length)) {
            uint8_t* lead = pack.WritableBlock(LeadBytes);
            if (!m_zlib->inflateNext(lead, LeadBytes)) {
                pack.Clear();
                inflateError();
            }
            done = LeadBytes;
            if (soleEntry(lead, length)) {
                const uint32_t entry = length - LeadBytes;
                if (!m_zlib->inflateLast(m_spare.WritableBlock(entry), entry, length)) {
                    pack.Clear();
                    inflateError();
                }
                deliverSpare(pack, inInbound);
                return static_cast<int>(length);
            }
        }
        // Keeps the lead already inflated.
        uint8_t* block = pack.WritableBlock(length);
        if (!m_zlib->inflateLast(block + done, length - done, length)) {
            pack.Clear();
            inflateError();
        }
        return static_cast<int>(length);
    }
    // Shorter than a pack header: zlib's own one-shot call, written over the zeroed header.
    char plain[TDataPack::HeaderBytes + 1];
    uLongf inflated = length;
    const int rc = uncompress(reinterpret_cast<Bytef*>(plain), &inflated, reinterpret_cast<const Bytef*>(data),
                              dataBytes);
    if (rc != Z_OK || inflated != length) inflateError();
    pack.Write(plain, static_cast<int>(length), 0);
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

void tMsgManager::OutOfStep(uint16_t code, uint16_t objectId) { outOfStepError(code, objectId); }

void tMsgManager::outOfStepError(uint16_t code, uint16_t objectId) {
    outOfStepFailure(545, "[tMsgManager::ReceiveAnswer] Message 0x%04X for object %u waits for its answer but is not "
                          "the last of its pack.",
                     code, objectId);
}

void tMsgManager::strayAnswerError(uint16_t code, uint16_t objectId) {
    outOfStepFailure(451, "[tMsgManager::ReceiveAnswer] Answer 0x%04X for object %u answers no request that waits for one.",
                     code, objectId);
}

void tMsgManager::outOfStepFailure(int line, const char* format, uint16_t code, uint16_t objectId) {
    m_lastErrorCode = SyncError;
    m_status = Failed;
    closeSocket();
    char text[160];
    std::snprintf(text, sizeof text, format, code, static_cast<unsigned>(objectId));
    ThrowAssert(SourceName, line, text);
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
