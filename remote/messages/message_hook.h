#pragma once
// TMessageHook: the base of every object that receives protocol messages on the GUI thread - the
// session hook (object id 1) and its sub-hooks, and every window and control hook. A hook binds one
// 16-bit server object id to the code that executes the messages addressed to it.
//
// Hooks form a tree: a hook made under a parent hook is the parent's Qt child and is entered in the
// parent's child map under its id (id 1 never is), so that an object id resolves to a live hook
// (findHook: the hook itself, two cached hooks, then a depth-first search of the child maps).
// The depth-first search is answered in constant time by an id table shared by the whole tree
// (kept in step with every child map), which names the hooks of an id; a hook found there counts
// when its chain of map parents reaches the hook searched from. Only where the maps stop being a
// plain tree (one hook in two maps, a grown subtree grafted under another tree) or an id is
// reachable twice does the search walk the maps as before. A batch walk asks the processor ahead
// for what the next messages' lookups and handlers will read (the id's slot, the hook, the memory
// the hook names in its prefetch hints); hints only, the walk itself is unchanged.
//
// The hook is also the sending side: SendMessage hands a client-to-server message to the session's
// connection (blocking the window's input first when the sender waits), and the batch event 2004
// executes received messages in order. A handler's failure never leaves the event: it becomes the
// ERR0026 / ERR0025 text that the application shows (TApplicationSeam::reportError), and the rest of
// that batch is not executed by that walk: it follows as a batch of its own, ahead of the next one.
//
// The pending-message pointer and the message's pointer back to the hook are kept in step under
// one lock, so that whichever of the two is destroyed first clears the other's pointer.
#include <QObject>
#include <QPointer>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QEvent;
class TMessage;
class TMessageHook;
class TReceiveMessage;
class TReceiveMessageEvent;
class TSendMessage;
struct THookIndex;

// What a hook needs of its session's connection (the session connection implements it).
class THookConnection {
public:
    virtual ~THookConnection() = default;
    // Links the message to the hook and hands it to the session: parked for the session thread
    // when called on the GUI thread, sent at once on any other thread.
    virtual int Send(TMessageHook* hook, TSendMessage* message) = 0;
    virtual bool IsClosed() const = 0;
    // The batch posted last has reached its last message: the next received message may start a
    // new batch.
    virtual void ClearEventPending() = 0;
    // The handler is done with a message that answers: the session thread may send its answer now,
    // before the batch that holds it is let go.
    virtual void releaseAnswer(TReceiveMessage* message) = 0;
    // Posts the rest of a batch whose walk a failing handler ended to `receiver`, as a batch of
    // its own, without clearing the receive-event-pending flag (that batch's last message does).
    virtual void postRest(QObject* receiver, TReceiveMessageEvent* rest);
    // How many messages have been parked on the connection so far (TReceiveMessage::parkedBeforeRun).
    virtual uint64_t parkedSoFar() const { return 0; }
};

class TMessageHook : public QObject {
public:
    // True while a batch of the server's messages runs on this thread: a control may then leave
    // work that each of its messages would do again (fitting a column to all its rows) to the next
    // pass of the event loop, once for the whole pack.
    static bool batchRunning();
    // Source positions reported with a handler's failure.
    enum SourcePosition : int {
        PosStart = 0,
        PosCheckConnection = 2,
        PosChecked = 3,
        PosExecuting = 4,
        PosOtherEvent = 7,
        PosUnblock = 8,
        PosBaseEvent = 10,
    };

    // Id 0 (names no hook), under a plain Qt parent.
    explicit TMessageHook(QObject* parent = nullptr);
    // A hook under a non-hook object: no parent hook, registered nowhere.
    TMessageHook(uint16_t id, QObject* parent);
    // A hook under a parent hook: its Qt child, and entered in its child map unless the id is 1 (an
    // entry of the same id is replaced).
    TMessageHook(uint16_t id, TMessageHook* parentHook);
    ~TMessageHook() override;

    uint16_t objectId() const { return m_id; }
    TMessageHook* parentHook() const { return m_parentHook.data(); }
    // The session's connection (not owned); null until a subclass sets it. Written by the session
    // thread too (it forgets the connection when the server quits), so it is atomic.
    THookConnection* connection() const { return m_connection.load(std::memory_order_acquire); }
    void setConnection(THookConnection* connection) { m_connection.store(connection, std::memory_order_release); }

    bool event(QEvent* e) override;

    virtual bool isObjectHook() const { return false; }
    // Executes one received message addressed to this hook; codes a hook does not know are ignored.
    virtual void ExecMessage(TReceiveMessage* message);
    // Sends a client-to-server message through the session; the caller gives up the message.
    virtual void SendMessage(TSendMessage* message);
    // Lets the answer of a received message go now (when it has one), and traces the message.
    virtual void sendAnswer(TReceiveMessage* message);
    // Lookup by object id: 0 gives null; the hook itself; the last found and the last created hook;
    // then findChildHook (a hit becomes the last found hook).
    virtual TMessageHook* findHook(uint16_t id);
    // Here nothing; a control hook forwards it, a window hook counts and holds input.
    virtual bool blockInput(bool block, const char* reason);
    // Here false (not taken); a window hook queues user input while blocked.
    virtual bool queueInputEvent(QEvent* event);
    // The child map's entry, else a depth-first search of the children in ascending id order.
    virtual TMessageHook* findChildHook(uint16_t id);

    // Whether the depth-first search of `root`'s child maps reaches this hook: 1 yes, 0 no, -1 when
    // the id table cannot tell (the maps below `root` are not a plain tree); constant time.
    int isBelow(const TMessageHook* root) const;

    void registerChildHook(TMessageHook* hook);
    void unregisterChildHook(TMessageHook* hook);
    void setLastCreatedHook(TMessageHook* hook);
    TMessageHook* lastCreatedHook() const { return m_lastCreated; }
    TMessageHook* lastFoundHook() const { return m_lastFound; }
    const std::map<uint16_t, TMessageHook*>& childHooks() const { return m_children; }

    // Stores the message as the pending sent message (one pointer; a later message replaces an
    // earlier one; null forgets it).
    void setPendingWait(TMessage* message);
    // The pending sent message, or null (also after the message was deleted).
    TMessage* pendingWait() const;
    // For a hook that is going away or a window whose form closes: when the pending message still
    // names this hook as its owner, unbinds it (SetHook(null)) so that no send-return event is
    // posted here. The pending pointer is forgotten in any case.
    void releasePendingWait();

protected:
    // Memory that executing a message here reads first besides the hook's own front: the object
    // the hook drives and its private data. A batch walk asks for it before the message comes up,
    // so that on a large form the chain of cache misses overlaps the messages before. The addresses are only
    // ever prefetched, never read through: one that went stale costs nothing.
    static constexpr int PrefetchHintCount = 6;
    void clearPrefetchHints() { m_prefetchHints.fill(nullptr); }
    // Adds one address (nothing when null or when the list is full).
    void addPrefetchHint(const void* address);

    // Executes a batch event (type 2004); a failure is shown to the user (see the .cpp).
    bool executeBatch(QEvent* e);

    // Moves the messages from `from` to the end of `batch` into a new batch (null when there is
    // nothing to move or the session can no longer run them).
    TReceiveMessageEvent* detachRest(TReceiveMessageEvent* batch, TReceiveMessage* from);

private:
    friend class TMessage;
    friend struct THookIndex;
    // The child map's writes, kept in step with the id table.
    void enterChild(TMessageHook* hook);
    void eraseChild(std::map<uint16_t, TMessageHook*>::iterator entry);
    TMessageHook* searchChildMaps(uint16_t id);

    uint16_t m_id = 0;
    // What a lookup reads and writes first, beside the id, so that a lookup touches one line of the
    // hook: the hook whose child map holds this one (the first, when several do), the next hook of
    // the same id in the id table, and the hook whose cache names this one (a hit becomes the last
    // found hook, and the old last found one lets go: see the caches below).
    TMessageHook* m_mapParent = nullptr;
    TMessageHook* m_sameIdNext = nullptr;
    TMessageHook* m_cacheHolder = nullptr;
    std::unique_ptr<std::vector<TMessageHook*>> m_moreCacheHolders;
    // The previous hook of the same id in the id table.
    TMessageHook* m_sameIdPrev = nullptr;
    // Read by a batch walk with the fields above (null ends the list).
    std::array<const void*, PrefetchHintCount> m_prefetchHints{};
    std::atomic<THookConnection*> m_connection{nullptr};
    TMessage* m_pending = nullptr;
    std::map<uint16_t, TMessageHook*> m_children;
    QPointer<TMessageHook> m_parentHook;
    // The two cached hooks. Plain pointers, cleared by the cached hook when it goes: every hook
    // knows the hooks whose caches name it (as a rule one, the session hook: m_cacheHolder, then
    // m_moreCacheHolders).
    TMessageHook* m_lastFound = nullptr;
    TMessageHook* m_lastCreated = nullptr;
    void setCached(TMessageHook*& slot, TMessageHook* hook);
    void addCacheHolder(TMessageHook* holder);
    void removeCacheHolder(TMessageHook* holder);
    // The id table this hook's children are entered in (shared by the tree; made on first use).
    std::shared_ptr<THookIndex> m_index;
    // The id table this hook is listed in (the one its map parent's tree shares).
    THookIndex* m_linkedIn = nullptr;
    // Further hooks whose child maps hold this one (rare: the tree is then no longer plain).
    std::unique_ptr<std::vector<TMessageHook*>> m_moreMapParents;
    void leaveMaps();
};

// The client log's trace of a received message: " RCV (<name>)" with phase false (marks the time),
// the time elapsed since the mark with phase true.
void logProtocolMessage(const TMessage& message, bool phase);
// The same by code, for a message the session thread may already be answering (an answer rewrites
// the message's code).
void logProtocolMessage(uint16_t code, bool phase);
// The same for a sent message (" SND (<name>)").
void logSentMessage(const TMessage& message, bool phase);
