#pragma once
// TConnection: the per-session object between the message objects and the two threads of a
// session. On the session thread it decides, for every received message, whether it is handled at
// once (quit, file and line-reader requests, flush) or chained into a batch that is posted to the
// session hook on the GUI thread; it hands out the running bytes of modal operations; it owns every
// message object of the session until the garbage collector deletes it; and it tells a hook when
// the message it sent has been answered. TConnectionSocket binds it to the server.
//
// Waiting: whenever the session thread must wait for the GUI thread it runs steps of its own loop
// (TSessionThreadLink::waitForInput). An idle step sleeps on a wake-up word (waitForWork) that is
// woken when a message is parked, a batch reaches its last message or is let go, a modal
// operation ends or the connection closes - so nothing waits for the next idle tick.
//
// Threads: receiveMessage, PostPendingBatch, NotifySent, SendParked and the received list belong to
// the session thread; Send runs on any thread; ClearEventPending and releaseModalSlot run on the
// GUI thread. The parked list, the sent list and the flags are guarded.
#include "remote/messages/message_hook.h"

#include <QEvent>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

class TConnectionReader;
class TMessageCollector;
class TMessageHook;
class TReceiveMessage;
class TSendMessage;
class TSessionThreadLink;
struct TConnectionState;

class TConnection : public THookConnection {
public:
    // Codes the receive path treats itself.
    static constexpr uint16_t QuitCode = 0x816D;       // ZR_QUIT | BIT_COMMIT
    static constexpr uint16_t FlushCode = 0x0485;      // ZR_FLUSHMESSAGES
    static constexpr uint16_t FormActivateCode = 0x8062;
    static constexpr uint16_t RunAppCode = 0x83D9;
    static constexpr int ModalSlots = 128;
    // A list is swept once it holds more than this many messages; the received list at most once
    // in SweepIntervalMs, unless it has grown by SweepBacklog messages since its last sweep (a
    // server that never pauses would otherwise outrun the sweeps).
    static constexpr size_t SweepThreshold = 250;
    static constexpr int64_t SweepIntervalMs = 5000;
    static constexpr size_t SweepBacklog = 2000;
    // The byte rule, whatever the count and the time: a list is swept once the messages in it hold
    // SweepBytes (TMessage::bytes: what a received one carried on the wire and its answer, what a
    // sent one wrote) and either a posted event has let messages go since the last sweep or the list
    // has grown by SweepBytes since. A message that holds much is so given back as soon as it has
    // been carried out: the session thread is woken when its batch goes, and sweeps then.
    static constexpr uint64_t SweepBytes = 1u << 20;
    // A pending batch goes to the GUI thread once it holds this many messages, so that a long run
    // of messages without BIT_COMMIT inside one exchange is executed (and released) as it arrives.
    static constexpr size_t BatchLimit = 250;

    TConnection(int16_t kind, TSessionThreadLink* thread);
    ~TConnection() override;
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    virtual bool Connect(int kind, const char* first, const char* second) = 0;
    virtual bool Disconnect() = 0;
    // Session thread: routes one received message; true when it was chained into a batch.
    virtual bool receiveMessage(TReceiveMessage* message);
    // Puts the message in the sent list; returns 0.
    int Send(TMessageHook* hook, TSendMessage* message) override;
    // Marks the message done when it answers (or is 0x8062); returns 0.
    virtual int Answer(TReceiveMessage* message);
    // Session thread, after a parked message was sent: posts the pending batch, then the
    // send-return event to the sender when it waits, else marks the message done.
    virtual void NotifySent(TSendMessage* message);
    // One step of the session loop: sends the oldest parked message; false when none.
    virtual bool SendParked();
    virtual void NotifyPackAnswered();
    virtual bool IsOpen();
    virtual void PostPendingBatch();
    virtual TConnectionReader* GetReader() = 0;

    int16_t GetKind() const;
    bool IsClosed() const override;
    bool isMainSession() const { return GetKind() == 1; }
    TSessionThreadLink* thread() const;
    // GUI thread: the batch posted last has reached its last message.
    void ClearEventPending() override;
    // GUI thread: the hook is done with an answering message; the session thread answers it now.
    void releaseAnswer(TReceiveMessage* message) override;
    // Guarded like every batch, so that its messages outlive a connection that goes meanwhile.
    void postRest(QObject* receiver, TReceiveMessageEvent* rest) override;
    // A free running byte (set to 1) of the modal table; ERR0033 when all 128 are in use.
    std::atomic<uint8_t>* acquireModalSlot();
    // GUI thread: the modal operation of this running byte ended.
    void releaseModalSlot(std::atomic<uint8_t>* slot);
    // How many modal levels are open now.
    int modalLevelsInUse() const;

    // Appends a received message to the received list (sweeping it first). Session thread.
    void addReceived(TReceiveMessage* message);
    // Session thread, when the session is idle: hands every releasable message of both lists to
    // the collector, however few there are (nothing else would give them back while no message
    // arrives or is sent). The idle wait (waitForWork) runs it after a wait that nothing ended.
    void sweepIdle();
    // Session thread: the byte rule's sweep of the received list, when it is due (any wait of the
    // session loop runs it before and after it sleeps).
    void sweepHeld();
    size_t receivedCount() const;
    size_t sentCount() const;
    size_t parkedCount() const;
    // How many messages have been parked since the connection was made (any thread).
    uint64_t parkedSoFar() const override;

    // The idle wait of the session loop: returns at once when something happened since the last
    // wait (a message parked, a batch taken or let go, a modal operation ended, the connection
    // closed), else waits up to `limit` for it. True when woken, false on time-out (then the lists
    // are swept: sweepIdle). Session thread.
    bool waitForWork(std::chrono::milliseconds limit);
    // Wakes the session thread's idle wait (any thread).
    void wake();
    // What ended waitForWorkOrSocket.
    enum class IdleWake { TimedOut, Work, Socket };
    // The idle wait of a session thread that waits for its server with nothing else open (the
    // announcement's exchange): it sleeps until something happened as for waitForWork (Work), the
    // socket `fd` has something to read or has failed (Socket), or `limit` has passed (TimedOut;
    // the lists are then swept as after an idle wait). No tick: the thread is woken by what wakes
    // waitForWork, through the socket's poll. Session thread.
    IdleWake waitForWorkOrSocket(int fd, std::chrono::milliseconds limit);

    // For the receivers of the events a connection posts (the session hook's batches, a sender's
    // send-return event): called first in their event handler, it makes what the session thread
    // wrote before posting visible to the checker of the thread build (LF_TSAN) as well.
    static void acquirePostedEvents();

    // Milliseconds of a steady clock; the sweeps measure with it.
    virtual int64_t nowMs() const;

    // Any thread: how long the session thread has been waiting for the server without a word from
    // it (the reply of an exchange it sent, or the next message of the server's pack); 0 while it
    // does not wait for the server (idle, or the server has spoken and waits for the client).
    int64_t serverSilentForMs() const;
    // Whether the server's silence in the announcement's exchange counts (set before it is sent).
    // A 4GL program waits for its user only in its requests (ZR_4GLWAITSUBMIT), so outside them its
    // server is at work for the client; a program of forms waits for its user's events with no
    // request open, in the announcement's exchange, and there it is not silent.
    void setAnnouncementSilenceCounts(bool counts) { m_announcementSilenceCounts = counts; }
    bool announcementSilenceCounts() const { return m_announcementSilenceCounts; }

protected:
    // Session thread, after a message's fields were written: a sent message in the sent list holds
    // `bytes`, an answered one in the received list holds its answer's bytes as well (the byte rule).
    void noteWritten(TMessage* message, uint32_t bytes);
    // Appends to the parked list (GUI thread).
    void park(TSendMessage* message);
    // The oldest parked message, taken off the list; null when none.
    TSendMessage* takeParked();
    // Whether a parked message must wait before it goes; `number` is its place in the order of
    // parking (parkedSoFar).
    using MustWait = bool (*)(TConnection& connection, const TSendMessage& message, uint64_t number);
    // The oldest parked message that may go now, taken off the list; null when none. A message
    // that `mustWait` keeps back stays, in order, before everything parked later, and so does
    // every later message of its object; messages of other objects go meanwhile. Session thread.
    TSendMessage* takeSendable(MustWait mustWait);
    // Posts a batch or send-return event (given its guard, which keeps the messages alive until
    // the event is gone and then wakes the session thread) to the receiver on the GUI thread.
    void postEvent(QObject* receiver, QEvent* event);
    void setClosed();
    // Session thread: an exchange with the server begins (the client now waits for its reply), or
    // the server has spoken (a message of its reply is being delivered).
    // A server is silent only while it keeps the client waiting for the answer to a request of the
    // client's own (`counted`). The announcement's exchange is answered only when the session ends:
    // in a program of forms a server that says nothing in it waits for its user, and so does one
    // that has spoken in it and has nothing more to say (see setAnnouncementSilenceCounts).
    class ServerWait {
    public:
        explicit ServerWait(TConnection& c, bool counted = true);
        ~ServerWait();
        ServerWait(const ServerWait&) = delete;
        ServerWait& operator=(const ServerWait&) = delete;

    private:
        TConnection& m_c;
        int64_t m_before;
        bool m_countedBefore;
    };
    class ServerSpoke {
    public:
        explicit ServerSpoke(TConnection& c);
        ~ServerSpoke();
        ServerSpoke(const ServerSpoke&) = delete;
        ServerSpoke& operator=(const ServerSpoke&) = delete;

    private:
        TConnection& m_c;
    };

    TConnectionState* d;

private:
    // When the session thread began waiting for the server with nothing heard since (nowMs), 0
    // when it does not wait for it.
    std::atomic<int64_t> m_silentSince{0};
    // Whether the exchange the session thread is in counts its server's silence (session thread).
    bool m_waitCounted = false;
    bool m_announcementSilenceCounts = false;
    // PostPendingBatch; with onlyFull (the batch has reached BatchLimit, nothing in it is urgent)
    // the wait for the GUI thread ends without posting while a message of the GUI thread is parked.
    void postBatch(bool onlyFull);
    bool heldBytesDue() const;
    // Sweeps the received list (the caller holds the collector's move state) and ends the move.
    void sweepReceived(TMessageCollector* collector);
    void completeOnSessionThread(TReceiveMessage* message);
    void quit(TReceiveMessage* message);
};

// True on the application's GUI thread (the thread of the Qt application object).
bool isGuiThread();
