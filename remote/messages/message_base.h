#pragma once
// The message base classes. Every protocol message is one heap object of a class named after its
// code: TReceiveMessage for what the server sends (made by the factory, read on the session thread,
// executed on the GUI thread, answered by the session thread), TSendMessage for what the client
// sends (built by a hook or the session thread, written by the connection, and, when the sender
// waits, reading the server's answer).
//
// Two threads update the flags of one message: every flag change is one atomic read-modify-write
// of its byte, so a bit set by one thread is never lost by the other's change of a neighbouring bit.
//
// Nothing but the connection's lists and the garbage collector deletes a message.
#include <atomic>
#include <cstdint>
#include <mutex>

class TConnectionReader;
class TMessageHook;
class TReceiveMessageEvent;
class TSendMessageReturnEvent;

class TMessage {
public:
    // Bits of `flags`.
    enum : uint8_t {
        Done = 0x01,       // processing has finished (needed for any release)
        WaitAnswer = 0x02, // a sent message whose sender waits for the server's answer
        Pending = 0x04,    // execution has not ended; the session thread waits on it to answer
    };

    // Owner null, Pending set, Done and WaitAnswer clear.
    TMessage(uint16_t objectId, uint16_t code);
    TMessage(const TMessage&) = delete;
    TMessage& operator=(const TMessage&) = delete;
    virtual ~TMessage();

    // A received class reads its request fields and writes its answer; a sent class writes its
    // request fields and reads the answer. The base reads and writes nothing.
    virtual void Read(TConnectionReader& reader);
    virtual void Write(TConnectionReader& reader);
    // Whether the connection may hand the message to the garbage collector.
    virtual bool canRelease() const = 0;

    // Binds the message to its owner hook (null: to none). The lock is only tried: after three
    // failed tries, 100 ms apart, the call gives up and changes nothing. A non-null hook also
    // records the message as its pending sent message.
    void SetHook(TMessageHook* hook);
    // The owner hook; null once that hook is destroyed. Read it on the hook's thread, or while
    // holding the lock (TryLock).
    TMessageHook* OwnerHook() const;
    // Puts a guarded copy of the owner into the event, to be relayed to it (false, nothing done,
    // when there is no owner). Call it holding the lock.
    bool RelayOwnerIn(TSendMessageReturnEvent& event) const;
    // The lock that serialises SetHook against the posting of the send-return event. Only tried,
    // never waited for.
    bool TryLock() { return m_lock.try_lock(); }
    void Unlock() { m_lock.unlock(); }

    bool testFlag(uint8_t bits) const { return (flags.load(std::memory_order_acquire) & bits) != 0; }
    void setFlag(uint8_t bits) { flags.fetch_or(bits, std::memory_order_acq_rel); }
    void clearFlag(uint8_t bits) { flags.fetch_and(static_cast<uint8_t>(~bits), std::memory_order_acq_rel); }
    bool isDone() const { return testFlag(Done); }
    bool waitAnswer() const { return testFlag(WaitAnswer); }
    bool isPending() const { return testFlag(Pending); }

    std::atomic<uint8_t> flags{Pending};
    // The server object the message is about: the hook that executes a received message, the hook
    // that sends a sent one (1 is the session hook).
    uint16_t objectId;
    // The code with its flag bits (BIT_COMMIT 0x8000, BIT_END 0x4000).
    uint16_t code;
    // The form the message belongs to, as the session numbers its forms (a number for each form
    // whose creation it reads; 0: none): for a sent message, the form of the hook that sends it,
    // which the session no longer sends once it has read the form's end; for a received message
    // that creates a form or a dialog, the number of that form.
    uint32_t form = 0;
    // The bytes of the message on the wire (a received message's pack): about what its fields hold,
    // since a list entry costs its text (the connection and the collector give memory back by it).
    uint32_t bytes = 0;

private:
    friend class TMessageHook;
    struct Owner;

    std::mutex m_lock;
    // The guarded owner hook; made on the first SetHook with a hook.
    Owner* m_owner = nullptr;
    // The hook that holds this message as its pending sent message (kept in step with the hook,
    // under the hooks' binding lock, so that neither outlives the other's pointer).
    TMessageHook* m_pendingIn = nullptr;
};

class TReceiveMessage : public TMessage {
public:
    // Bits of `answerFlags`.
    enum : uint8_t {
        AnswerCounted = 0x01, // delivery reports an answer to the manager even when none is written
        Answers = 0x02,       // the class answers
        Taken = 0x04,         // a hook took over the modal operation (takeRunningFlag)
    };

    TReceiveMessage(uint16_t objectId, uint16_t code);
    // Unlinks the message from its batch first.
    ~TReceiveMessage() override;

    // True when Done and released are set, and not both WaitAnswer and Pending.
    bool canRelease() const override;

    bool answers() const { return (answerFlags.load(std::memory_order_acquire) & Answers) != 0; }
    bool answerCounted() const { return (answerFlags.load(std::memory_order_acquire) & AnswerCounted) != 0; }
    void setAnswerCounted() { answerFlags.fetch_or(AnswerCounted, std::memory_order_acq_rel); }
    // A hook takes over the modal operation of the message: it ends it later by releasing the
    // running byte returned (null for a message that is not modal). A modal message that no hook
    // took is ended by the session hook, with its default answer, once its execution is over:
    // otherwise its level would stay open and the server and the session would wait on each other.
    std::atomic<uint8_t>* takeRunningFlag()
    {
        if (runningFlag)
            answerFlags.fetch_or(Taken, std::memory_order_acq_rel);
        return runningFlag;
    }
    bool isTaken() const { return (answerFlags.load(std::memory_order_acquire) & Taken) != 0; }
    bool isReleased() const { return released.load(std::memory_order_acquire) != 0; }
    void setReleased() { released.store(1, std::memory_order_release); }
    // The batch that holds the message (null before chaining and after the batch let it go).
    TReceiveMessageEvent* Batch() const;

    std::atomic<uint8_t> answerFlags{0};
    std::atomic<uint8_t> released{0};
    // Modal messages only: a byte that reads 1 while the modal operation runs; null otherwise.
    std::atomic<uint8_t>* runningFlag = nullptr;
    // The next message of the same batch. Written under the batches' lock.
    TReceiveMessage* next = nullptr;
    // Set on the GUI thread as the message starts to run when it is the last of its batch (the one
    // the session thread may be waiting for): how many messages of the session had been parked by
    // then, plus one; 0 until then. What was parked before came from the user's action that was
    // under way, not from carrying this message out (THookConnection::parkedSoFar).
    std::atomic<uint64_t> parkedBeforeRun{0};

protected:
    // Called by an answering class as the last step of its constructor.
    void setAnswers() { answerFlags.fetch_or(Answers, std::memory_order_acq_rel); }

private:
    friend class TReceiveMessageEvent;
    TReceiveMessageEvent* batch = nullptr;
};

class TSendMessage : public TMessage {
public:
    // WaitAnswer is set when wait is not 0. Hooks pass their own object id, the session thread 1.
    TSendMessage(uint16_t objectId, uint16_t code, uint8_t wait);

    // Done.
    bool canRelease() const override;
};

// True for the seven modal codes: ZR_EXECUTEGETFILE, ZR_FORMACTIVATE, ZR_MESSAGEBOX,
// ZR_SHOWHELPDLG, ZR_4GLWAITSUBMIT, ZR_GUICOMMANDRUNAPP and ZR_SETTABFOCUS, each with BIT_COMMIT.
bool isModalMessage(const TMessage& message);
bool isModalCode(uint16_t code);
