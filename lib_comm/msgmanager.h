#pragma once
// tMsgManager: carries messages between the client and the server over one socket.
//
// Wire format (little-endian):
//   message pack  uint16 object id, uint16 code, the fields
//   data pack     uint16 magic 0xAB21, uint32 length of the whole pack, then entries: uint32 n and
//                 the n bytes of one message pack
//   frame         plain: uint32 L, then the L bytes of the data pack;
//                 compressed (data packs longer than 124 bytes): uint32 (C + 4) | 0x80000000,
//                 uint32 R (uncompressed length), then C bytes of zlib data
//
// The exchange is lockstep. SendMsg queues a message; a message that waits (or carries BIT_COMMIT)
// sends the whole batch in one frame and, unless its code carries BIT_END, reads the server's data
// packs and hands every message in them to Deliver until a message with BIT_END arrives, which is
// left in the inbound stream for the caller. The last message of each received data pack that the
// owner did not answer is acknowledged with 0x413A.
//
// Exchanges nest (a Deliver that waits may send again), so several may wait for their answers at
// once. An answer names the object its request was sent for: one that names an outer waiting
// exchange's object and not the innermost's belongs to that outer exchange (the server answered a
// request it had read before the one sent last). It is kept for it and the innermost exchange
// reads on; the outer one takes it as soon as the nested exchanges above it have ended. An answer
// that names the innermost's object ends the innermost exchange once the rest of its data pack has
// been read: every answer of a pack is read, an outer exchange's behind an inner one's included
// (the message that ended the exchange is then given back in the inbound stream). An answer that
// names no waiting exchange's object (a stray answer, a second answer to a request already
// answered - in the same pack too -, an answer nobody asked for) means the two sides no longer
// agree on the exchange: the socket closes and the out-of-step failure names it, as for a waited
// request that is not the last of its pack. Two answers for the same object cannot be told apart:
// the owner keeps a second request of an object back while one is waiting (Awaits).
//
// Forms: a message may name the form it belongs to (a number the owner gives each form, 0 for
// none). Once the owner has read the form's end (EndForm) nothing of that form is written any more:
// the message is dropped here, whichever path made it, and a waited one comes back as detached
// (LastExchangeDetached), without an answer. A request of the form already on its way (it may have
// crossed the end on the wire) is detached too, wherever the end is read: every exchange of that
// form still waiting stops waiting for an answer that a server done with the form may never send.
// The one whose loop reads the end ends as soon as the end's data pack has been read; one further
// out (the end was read in an exchange nested inside the handling of something its loop took in -
// a dialog the server sent on its own before it read the request) ends when its loop runs again,
// once every exchange nested inside it has ended, and not before. A request of the server's that a
// detached exchange's loop reads after the end takes the detachment back: the server is at work
// inside that exchange and answers it once that work is done. Should a detached request's answer
// come all the same, it is taken without effect - in the exchange's own loop, in a nested one while
// it is still open, or later in any loop (the object of a detached request whose answer has not
// come is kept): it answers a request the client knows, so it is no stray.
//
// Every protocol or socket failure closes the socket and throws tConnnErrorException with code 8,
// once: afterwards every call returns its failure value. Compressed data that does not inflate to
// its announced length raises tAssertException instead (the socket is closed all the same).
// A manager belongs to one thread (the session thread).
#include "lib_base/memstream.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class tSocket;

class tMsgManager {
public:
    static constexpr uint16_t BitCommit = 0x8000;
    static constexpr uint16_t BitEnd = 0x4000;
    static constexpr uint16_t AckCode = 0x413A;     // ZR_ACKL | BIT_END
    static constexpr uint16_t QuitCode = 0x816D;    // ZR_QUIT | BIT_COMMIT
    static constexpr uint16_t ReturnCode = 0xC16E;  // ZR_RETURN | BIT_END | BIT_COMMIT
    static constexpr uint16_t PackMagic = 0xAB21;
    static constexpr uint32_t CompressAbove = 124;  // data packs longer than this go compressed
    static constexpr int8_t SyncError = 8;

    enum Status : int32_t { Opened = 1, Idle = 2, Receiving = 3, Sending = 4, Failed = 6 };

    // Takes the socket (deleted with the manager).
    explicit tMsgManager(tSocket* socket);
    virtual ~tMsgManager();
    tMsgManager(const tMsgManager&) = delete;
    tMsgManager& operator=(const tMsgManager&) = delete;

    // A received message, with the inbound stream positioned at its first field. The owner sets
    // `handled` when it answered (or will answer) the message itself.
    virtual void Deliver(TMsgPack& inbound, bool& handled) = 0;
    virtual void TraceReceived(uint16_t code, uint16_t objectId);
    virtual void TraceSent(uint16_t code, uint16_t objectId, bool wait);
    virtual int QueuedCount() const { return m_queued; }
    virtual TMsgPack& ScratchStream() { return m_scratch; }
    // Sends (or queues) one message whose fields are the bytes of `fields` after its header (null:
    // none); `fields` is emptied. Returns the inbound stream (after a waited exchange: the message
    // that ended it), or null after a failure.
    // `form`: the form the message belongs to (0: none).
    virtual TMsgPack* SendMsg(uint16_t objectId, uint16_t code, bool wait, TMemoryStream* fields, uint32_t form = 0);
    // The same with the fields' bytes given directly (they may lie in the outbound stream).
    TMsgPack* SendMsgBytes(uint16_t objectId, uint16_t code, bool wait, const void* fields, uint32_t length,
                           uint32_t form = 0);
    // The owner has read the end of form `form` (not 0): nothing of it is written from now on, and
    // every exchange of it still waiting is detached.
    void EndForm(uint32_t form);
    bool FormEnded(uint32_t form) const;
    // Whether the last SendMsg went without an answer because its form had ended: the message was
    // dropped, or its exchange was detached. The inbound stream then holds no answer.
    bool LastExchangeDetached() const { return m_lastDetached; }
    // The requests detached before their answer came (their answers are still taken if they come).
    size_t DetachedUnanswered() const { return m_lateAnswers.size(); }
    // The last message of a received data pack was handled by its owner.
    virtual void PackAnswered();
    // Inside Deliver, before anything nests: whether the message delivered is the last of its pack.
    // An owner that would answer a message with more of its pack behind it refuses it at once
    // (OutOfStep) instead of carrying it out - a modal one would otherwise run, and keep the user
    // busy, before the fault came out.
    bool DeliveringLastOfPack() const { return m_deliveringLast; }
    // Closes the socket and raises the out-of-step failure naming the message (tAssertException).
    [[noreturn]] void OutOfStep(uint16_t code, uint16_t objectId);

    // How many exchanges wait for their answers now (nested exchanges included).
    int AwaitedDepth() const { return m_awaitedDepth; }
    // Whether an exchange for this object id waits for its answer, looking only at the exchanges
    // opened at nesting depth `fromDepth` (0: the outermost) or deeper.
    bool Awaits(uint16_t objectId, int fromDepth = 0) const;

    // The status, moving from Opened to Idle once the socket reports a connection.
    int32_t RefreshStatus();
    int32_t GetStatus() const { return m_status; }
    int8_t LastErrorCode() const { return m_lastErrorCode; }
    uint32_t BytesSent() const { return m_bytesSent; }
    uint32_t BytesReceived() const { return m_bytesReceived; }
    tSocket* Socket() const { return m_socket; }
    TMsgPack& InboundMessage() { return m_inbound; }
    TMsgPack& OutboundMessage() { return m_outbound; }

    // Largest frame (and largest uncompressed data pack) accepted from the peer; a larger one is a
    // sync error. The process-wide default (64 MiB) applies to managers created after it is set.
    static void SetDefaultMaxFrame(uint32_t bytes);
    static uint32_t DefaultMaxFrame();
    void SetMaxFrame(uint32_t bytes) { m_maxFrame = bytes; }
    uint32_t MaxFrame() const { return m_maxFrame; }

protected:
    // Frames and sends the data pack; its length, or -1 (status not idle) / 0 after a failed send.
    int SendDataPack(TDataPack& pack);
    // Receives one data pack and checks its header; its length, or a failure value. Given
    // `inInbound`, a large pack of a single message may leave that message in the inbound stream
    // (positioned at its first field) and the pack empty instead; *inInbound tells which.
    int ReceivePack(TDataPack& pack, bool* inInbound = nullptr);
    // Reads one frame into the data pack (or, as above, its only message into the inbound stream);
    // its length, or -1.
    int ReceiveDataPack(TDataPack& pack, bool* inInbound = nullptr);
    // Whether bytes of the server's are there to read within the time (a closed or failed socket
    // reads as its poll says: the read then reports the failure).
    bool dataWaiting(int milliseconds);
    // Closes the socket and throws tConnnErrorException, unless the status already is Failed.
    void GenError(int8_t code, const char* file, int line);
    // The receive loop of a waited exchange for a message to object `sentTo` of form `form`; true
    // when the exchange was detached (its form ended before its answer was taken).
    bool ReceiveAnswer(uint16_t sentTo, uint32_t form = 0);
    // Whether the owner goes on with work of its own while the exchange for `sentTo`, opened at
    // nesting depth `depth` (0: the outermost), waits with nothing of the server's reply come: then
    // the loop sleeps in SleepWhileWaiting and calls IdleStep whenever the owner has work (which may
    // send, nesting exchanges of its own).
    virtual bool WorksWhileWaiting(uint16_t /*sentTo*/, int /*depth*/) const { return false; }
    virtual void IdleStep() {}
    // What ended a SleepWhileWaiting.
    enum class IdleWake { TimedOut, Work, Data };
    // Sleeps until the socket (descriptor `handle`) has something to read or has failed (Data), the
    // owner has work for IdleStep (Work), or `milliseconds` have passed. The owner wakes it from any
    // thread; this one only looks at the socket.
    virtual IdleWake SleepWhileWaiting(int handle, int milliseconds);
    // The longest sleep of SleepWhileWaiting: the socket's liveness is tested after it, as after
    // a piece of a frame that timed out.
    static constexpr int IdleSleepMs = 5000;

private:
    struct Zlib;
    // A waited exchange whose receive loop runs (nested ones above it), innermost first.
    struct Awaited {
        uint16_t objectId = 0;
        int depth = 0;
        // Its answer came while a nested exchange was reading, or with more of its pack behind it:
        // kept here until its loop has read that pack to its end.
        bool answered = false;
        TMsgPack answer;
        Awaited* outer = nullptr;
        // The form of its request (0: none), and whether that form's end was read meanwhile.
        uint32_t form = 0;
        bool detached = false;
    };
    // The exchange an answer to `objectId` belongs to (see the top of this file).
    // The waiting exchange an answer for `objectId` belongs to; null when none waits for it.
    Awaited* answerOwner(Awaited& innermost, uint16_t objectId) const;
    int receiveExactly(char* buffer, int count, bool* failed);
    // Copies up to `count` bytes of what was read ahead; how many.
    int takeAhead(char* buffer, int count);
    // `direct`: a long field block of a message that goes out at once is not copied into the pack
    // but framed from where it lies (the tail); it must stay put until the pack has gone.
    void queue(uint16_t objectId, uint16_t code, const void* fields, uint32_t length, bool direct = false);
    // Whether the fields of this message are left where they lie (see queue).
    static bool sendsFieldsDirect(uint16_t code, bool wait, uint32_t length) {
        return (wait || (code & BitCommit)) && length > DirectAbove;
    }
    TMsgPack* exchange(uint16_t objectId, uint16_t code, bool wait, uint32_t form);
    // A message of an ended form: not written; the empty inbound stream.
    TMsgPack* dropForEndedForm();
    uint8_t* frameBuffer(size_t bytes);
    void closeSocket();
    [[noreturn]] void inflateError();
    // A message the owner answered before the end of its data pack: closes the socket and raises
    // tAssertException naming the message.
    [[noreturn]] void outOfStepError(uint16_t code, uint16_t objectId);
    [[noreturn]] void strayAnswerError(uint16_t code, uint16_t objectId);
    // Closes the socket and raises the out-of-step failure: `format` takes the code and the object.
    [[noreturn]] void outOfStepFailure(int line, const char* format, uint16_t code, uint16_t objectId);
    static bool soleEntry(const uint8_t* lead, uint32_t length);
    void deliverSpare(TDataPack& pack, bool* inInbound);

    // The pack's header and its first entry's length word.
    static constexpr uint32_t LeadBytes = 6 + 4;
    // Packs of one message up to this long are copied from the pack into the inbound stream.
    static constexpr uint32_t DirectAbove = 64 * 1024;

    int32_t m_queued = 0;
    TMsgPack m_scratch;
    TMsgPack m_inbound;
    TMsgPack m_outbound;
    TDataPack m_outgoing;
    // The fields of the pack's last message when they were not copied into it (queue, direct).
    const uint8_t* m_tail = nullptr;
    uint32_t m_tailLength = 0;
    // Where the pack's last entry starts (0: none yet): the bytes before it may be those of the
    // last pack, whose deflate is then not done again.
    uint32_t m_lastEntry = 0;
    uint32_t m_bytesSent = 0;
    uint32_t m_bytesReceived = 0;
    int32_t m_status = Opened;
    int8_t m_lastErrorCode = 0;
    tSocket* m_socket;
    uint32_t m_maxFrame;
    // Kept across exchanges: the deflate and inflate states (reset, not made anew, per pack), the
    // frame being sent and the compressed bytes being received, the receive loop's data pack.
    std::unique_ptr<Zlib> m_zlib;
    std::unique_ptr<uint8_t[]> m_frame;
    size_t m_frameCapacity = 0;
    TDataPack m_incoming;
    // Receives a large pack's only message; then trades blocks with the inbound stream.
    TMsgPack m_spare;
    bool m_receiving = false;
    bool m_deliveringLast = true;
    Awaited* m_awaited = nullptr;
    int m_awaitedDepth = 0;
    // The forms whose end was read, the objects of detached requests whose answers have not come
    // (one entry per request), and the outcome of the last SendMsg.
    std::unordered_set<uint32_t> m_endedForms;
    std::vector<uint16_t> m_lateAnswers;
    bool m_lastDetached = false;
    // Bytes read from the socket past what was asked for, handed out first by the next reads.
    static constexpr int AheadBytes = 4096;
    std::unique_ptr<char[]> m_ahead;
    int m_aheadAt = 0;
    int m_aheadEnd = 0;
};

// The client side of a connection made by the broker handshake.
class tMsgManCli : public tMsgManager {
public:
    tMsgManCli(uint16_t connectionId, tSocket* socket, const char* host, int port);

    uint16_t ConnectionId() const { return m_id; }
    const tString& Host() const { return m_host; }
    int Port() const { return m_port; }
    // Whether the connection may be used; no check is installed in this system.
    virtual bool Check() { return true; }

private:
    uint16_t m_id;
    tString m_host;
    int m_port;
};
