#include "remote/messages/message_hook.h"

#include "lib_base/appseam.h"
#include "lib_base/assertion.h"
#include "lib_base/logging.h"
#include "lib_base/qtext.h"
#include "remote/messages/message_base.h"
#include "remote/messages/message_codes.h"
#include "remote/messages/message_event.h"
#include "remote/messages/message_locks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>

#include <algorithm>
#include <array>
#include <string>

// ---- the id table ----

// Object id -> the hooks of that id entered in some child map of the tree, as a list through the
// hooks themselves. 256 pages of 256 heads, a page made when an id of it is first entered.
struct THookIndex {
    using Page = std::array<TMessageHook*, 256>;
    std::array<std::unique_ptr<Page>, 256> pages;
    // Set once the maps stop being a plain tree; the table is then no longer asked.
    bool degraded = false;

    TMessageHook* head(uint16_t id) const
    {
        const Page* page = pages[id >> 8].get();
        return page ? (*page)[id & 0xFF] : nullptr;
    }

    // Hints for a batch walk, which knows the ids it will look up next: the slot of an id, and the
    // part of its first hook a lookup and a call read. Neither changes anything.
    void prefetchSlot(uint16_t id) const
    {
        if (const Page* page = pages[id >> 8].get())
            __builtin_prefetch(&(*page)[id & 0xFF]);
    }

    void prefetchHook(uint16_t id) const
    {
        if (const TMessageHook* hook = head(id)) {
            __builtin_prefetch(hook);
            __builtin_prefetch(&hook->m_sameIdNext);
            __builtin_prefetch(&hook->m_prefetchHints.front());
            __builtin_prefetch(&hook->m_prefetchHints.back());
        }
    }

    // What executing a message on the id's hook reads next (named by the hook's front, asked for
    // earlier).
    void prefetchHints(uint16_t id) const
    {
        if (const TMessageHook* hook = head(id))
            for (const void* address : hook->m_prefetchHints) {
                if (!address)
                    break;
                __builtin_prefetch(address);
            }
    }

    void link(TMessageHook* hook)
    {
        std::unique_ptr<Page>& page = pages[hook->m_id >> 8];
        if (!page) {
            page = std::make_unique<Page>();
            page->fill(nullptr);
        }
        TMessageHook*& first = (*page)[hook->m_id & 0xFF];
        hook->m_sameIdPrev = nullptr;
        hook->m_sameIdNext = first;
        if (first)
            first->m_sameIdPrev = hook;
        first = hook;
        hook->m_linkedIn = this;
    }

    void unlink(TMessageHook* hook)
    {
        if (hook->m_sameIdPrev)
            hook->m_sameIdPrev->m_sameIdNext = hook->m_sameIdNext;
        else
            (*pages[hook->m_id >> 8])[hook->m_id & 0xFF] = hook->m_sameIdNext;
        if (hook->m_sameIdNext)
            hook->m_sameIdNext->m_sameIdPrev = hook->m_sameIdPrev;
        hook->m_sameIdPrev = hook->m_sameIdNext = nullptr;
        hook->m_linkedIn = nullptr;
    }
};

TMessageHook::TMessageHook(QObject* parent) : QObject(parent)
{
}

TMessageHook::TMessageHook(uint16_t id, QObject* parent) : QObject(parent), m_id(id)
{
}

TMessageHook::TMessageHook(uint16_t id, TMessageHook* parentHook)
    : QObject(parentHook), m_id(id), m_parentHook(parentHook)
{
    if (parentHook && id != 1)
        parentHook->enterChild(this);
}

TMessageHook::~TMessageHook()
{
    while (!m_children.empty())
        eraseChild(m_children.begin());
    TMessageHook* parent = m_parentHook.data();
    if (parent && !parent->m_children.empty() && m_id != 1) {
        auto it = parent->m_children.find(m_id);
        if (it != parent->m_children.end())
            parent->eraseChild(it);
    }
    leaveMaps();
    m_parentHook.clear();
    setCached(m_lastFound, nullptr);
    setCached(m_lastCreated, nullptr);
    // Hooks whose caches name this one forget it.
    auto forget = [this](TMessageHook* holder) {
        if (holder->m_lastFound == this)
            holder->m_lastFound = nullptr;
        if (holder->m_lastCreated == this)
            holder->m_lastCreated = nullptr;
    };
    if (m_cacheHolder)
        forget(m_cacheHolder);
    if (m_moreCacheHolders)
        for (TMessageHook* holder : *m_moreCacheHolders)
            forget(holder);
    m_cacheHolder = nullptr;
    m_moreCacheHolders.reset();
    // Every way a hook goes (ZR_FREE, its parent's end, a deferred deletion) unbinds its pending
    // message under the message's lock, which the session thread holds while it posts the
    // send-return event: no event is posted to a hook that is being destroyed.
    releasePendingWait();
}

// ---- child map and lookup ----

void TMessageHook::enterChild(TMessageHook* hook)
{
    auto [it, added] = m_children.try_emplace(hook->m_id, hook);
    if (!added) {
        if (it->second == hook)
            return;
        eraseChild(it);
        m_children.emplace(hook->m_id, hook);
    }
    if (!m_index)
        m_index = std::make_shared<THookIndex>();
    if (hook->m_mapParent) {
        // One hook in two maps: its place in the tree is no longer one chain of parents.
        m_index->degraded = true;
        if (hook->m_linkedIn)
            hook->m_linkedIn->degraded = true;
        if (!hook->m_moreMapParents)
            hook->m_moreMapParents = std::make_unique<std::vector<TMessageHook*>>();
        hook->m_moreMapParents->push_back(this);
        return;
    }
    // A hook in its own map makes a loop of map parents.
    if (hook == this)
        m_index->degraded = true;
    if (hook->m_index != m_index) {
        // A hook that already has children brings hooks the table does not list.
        if (!hook->m_children.empty() || (hook->m_index && hook->m_index->degraded))
            m_index->degraded = true;
        hook->m_index = m_index;
    }
    hook->m_mapParent = this;
    m_index->link(hook);
}

void TMessageHook::eraseChild(std::map<uint16_t, TMessageHook*>::iterator entry)
{
    TMessageHook* hook = entry->second;
    m_children.erase(entry);
    if (!hook)
        return;
    std::vector<TMessageHook*>* more = hook->m_moreMapParents.get();
    if (hook->m_mapParent == this) {
        if (more && !more->empty()) {
            hook->m_mapParent = more->back();
            more->pop_back();
        } else {
            hook->m_mapParent = nullptr;
            if (hook->m_linkedIn)
                hook->m_linkedIn->unlink(hook);
        }
    } else if (more) {
        auto it = std::find(more->begin(), more->end(), this);
        if (it != more->end())
            more->erase(it);
    }
}

void TMessageHook::leaveMaps()
{
    // Every map still holding this hook (one its owner did not clear) drops the entry rather than
    // keep a pointer to freed memory.
    while (TMessageHook* holder = m_mapParent) {
        auto it = holder->m_children.find(m_id);
        if (it == holder->m_children.end() || it->second != this)
            break;
        holder->eraseChild(it);
    }
    if (m_moreMapParents) {
        for (TMessageHook* holder : *m_moreMapParents) {
            auto it = holder->m_children.find(m_id);
            if (it != holder->m_children.end() && it->second == this)
                holder->m_children.erase(it);
        }
        m_moreMapParents.reset();
    }
    if (m_linkedIn)
        m_linkedIn->unlink(this);
    m_mapParent = nullptr;
}

void TMessageHook::addPrefetchHint(const void* address)
{
    if (!address)
        return;
    for (const void*& slot : m_prefetchHints)
        if (!slot) {
            slot = address;
            return;
        }
}

void TMessageHook::registerChildHook(TMessageHook* hook)
{
    if (!hook || hook->m_id == 1)
        return;
    enterChild(hook);
}

void TMessageHook::unregisterChildHook(TMessageHook* hook)
{
    if (m_children.empty() || !hook || hook->m_id == 1)
        return;
    auto it = m_children.find(hook->m_id);
    if (it != m_children.end())
        eraseChild(it);
}

void TMessageHook::setLastCreatedHook(TMessageHook* hook)
{
    if (m_lastCreated != hook)
        setCached(m_lastCreated, hook);
}

void TMessageHook::setCached(TMessageHook*& slot, TMessageHook* hook)
{
    if (slot)
        slot->removeCacheHolder(this);
    slot = hook;
    if (hook)
        hook->addCacheHolder(this);
}

void TMessageHook::addCacheHolder(TMessageHook* holder)
{
    if (!m_cacheHolder) {
        m_cacheHolder = holder;
        return;
    }
    if (!m_moreCacheHolders)
        m_moreCacheHolders = std::make_unique<std::vector<TMessageHook*>>();
    m_moreCacheHolders->push_back(holder);
}

void TMessageHook::removeCacheHolder(TMessageHook* holder)
{
    if (m_cacheHolder == holder) {
        m_cacheHolder = nullptr;
        if (m_moreCacheHolders && !m_moreCacheHolders->empty()) {
            m_cacheHolder = m_moreCacheHolders->back();
            m_moreCacheHolders->pop_back();
        }
        return;
    }
    if (!m_moreCacheHolders)
        return;
    auto it = std::find(m_moreCacheHolders->begin(), m_moreCacheHolders->end(), holder);
    if (it != m_moreCacheHolders->end())
        m_moreCacheHolders->erase(it);
}

TMessageHook* TMessageHook::findHook(uint16_t id)
{
    if (id == 0)
        return nullptr;
    if (id == m_id)
        return this;
    if (TMessageHook* h = m_lastFound; h && h->m_id == id)
        return h;
    if (TMessageHook* h = m_lastCreated; h && h->m_id == id)
        return h;
    TMessageHook* found = findChildHook(id);
    if (found && found != m_lastFound)
        setCached(m_lastFound, found);
    return found;
}

TMessageHook* TMessageHook::findChildHook(uint16_t id)
{
    if (m_children.empty())
        return nullptr;
    const THookIndex* index = m_index.get();
    if (!index || index->degraded)
        return searchChildMaps(id);
    // The hooks of the id that hang below this one; the maps' own order decides only between two.
    TMessageHook* found = nullptr;
    for (TMessageHook* hook = index->head(id); hook; hook = hook->m_sameIdNext) {
        const TMessageHook* up = hook->m_mapParent;
        while (up && up != this)
            up = up->m_mapParent;
        if (!up)
            continue;
        if (found)
            return searchChildMaps(id);
        found = hook;
    }
    return found;
}

int TMessageHook::isBelow(const TMessageHook* root) const
{
    if (!root || root->m_children.empty())
        return 0;
    if (!root->m_index || root->m_index->degraded)
        return -1;
    for (const TMessageHook* up = m_mapParent; up; up = up->m_mapParent)
        if (up == root)
            return 1;
    return 0;
}

TMessageHook* TMessageHook::searchChildMaps(uint16_t id)
{
    if (m_children.empty())
        return nullptr;
    auto it = m_children.find(id);
    if (it != m_children.end() && it->second)
        return it->second;
    for (const auto& entry : m_children) {
        if (!entry.second)
            continue;
        if (TMessageHook* found = entry.second->searchChildMaps(id))
            return found;
    }
    return nullptr;
}

bool TMessageHook::blockInput(bool, const char*)
{
    return false;
}

bool TMessageHook::queueInputEvent(QEvent*)
{
    return false;
}

void TMessageHook::ExecMessage(TReceiveMessage*)
{
}

// ---- sending ----

void TMessageHook::SendMessage(TSendMessage* message)
{
    if (!message)
        return;
    if (message->waitAnswer())
        blockInput(true, "TMessageHook::SendMessage");
    if (THookConnection* c = connection()) {
        // Traced first: once handed over, the message belongs to the connection and its threads.
        logSentMessage(*message, false);
        c->Send(this, message);
        return;
    }
    writeLocalLog("[WARNING] TMessageHook::SendMessage WITHOUT CONNECTION\n", true);
    // Nobody will send it: it is released here rather than left to leak.
    delete message;
}

void TMessageHook::sendAnswer(TReceiveMessage* message)
{
    if (!message)
        return;
    // Read first: once released, the session thread answers and rewrites the code.
    const uint16_t code = message->code;
    THookConnection* c = connection();
    if (c && message->answers())
        c->releaseAnswer(message);
    logProtocolMessage(code, false);
}

// ---- pending sent message ----

void TMessageHook::setPendingWait(TMessage* message)
{
    std::lock_guard<std::mutex> guard(messagelocks::pending());
    if (m_pending == message)
        return;
    if (m_pending)
        m_pending->m_pendingIn = nullptr;
    if (message && message->m_pendingIn)
        message->m_pendingIn->m_pending = nullptr;
    m_pending = message;
    if (message)
        message->m_pendingIn = this;
}

TMessage* TMessageHook::pendingWait() const
{
    std::lock_guard<std::mutex> guard(messagelocks::pending());
    return m_pending;
}

void TMessageHook::releasePendingWait()
{
    // Held throughout, so that the message cannot be deleted meanwhile (its destructor takes it).
    std::lock_guard<std::mutex> guard(messagelocks::pending());
    TMessage* message = m_pending;
    if (!message)
        return;
    m_pending = nullptr;
    message->m_pendingIn = nullptr;
    if (message->OwnerHook() == this)
        message->SetHook(nullptr);
}

void THookConnection::postRest(QObject* receiver, TReceiveMessageEvent* rest)
{
    postMarked(receiver, rest);
}

// ---- events ----

namespace {

// The user's text of the failure being handled (ERR0026 for an assertion, ERR0025 for anything
// else; a remote exception keeps its own), with its source file and line.
struct Failure {
    std::string text;
    std::string file;
    int line = 0;
};

Failure currentFailure(uint16_t code, int position)
{
    try {
        throw;
    } catch (const TRemoteException& e) {
        return {e.text() ? e.text() : "", e.file() ? e.file() : "", e.line()};
    } catch (const tAssertException& e) {
        const QString text = QStringLiteral("ERR0026: %1\n%2\nSource position %3")
                                 .arg(QString::fromUtf8(messageName(code)))
                                 .arg(QString::fromUtf8(e.text() ? e.text() : ""))
                                 .arg(position);
        return {text.toUtf8().toStdString(), e.file() ? e.file() : "", e.line()};
    } catch (...) {
        std::string text = brandedText("ERR0025: Falha indeterminada na execução do Velmoran Derazu. Contate o "
                                       "administrador do sistema.\nSource Position %1\n");
        const size_t at = text.find("%1");
        if (at != std::string::npos)
            text.replace(at, 2, std::to_string(position));
        text += messageName(code);
        return {text, "", 0};
    }
}

// Qt does not let an exception pass through its event loop (the program would end, taking every
// session with it): the failure is shown here and the event counts as handled. The session whose
// handler failed goes on with its next batch.
void reportCurrentFailure(uint16_t code, int position)
{
    const Failure f = currentFailure(code, position);
    if (TApplicationSeam* app = appSeam())
        app->reportError(f.text, f.file.empty() ? nullptr : f.file.c_str(), f.line);
}

} // namespace

namespace {
thread_local int t_batchDepth = 0;  // the batches running on this thread (a nested loop may run one inside another)
}  // namespace

bool TMessageHook::batchRunning() { return t_batchDepth > 0; }

bool TMessageHook::executeBatch(QEvent* e)
{
    struct Running {
        Running() { ++t_batchDepth; }
        ~Running() { --t_batchDepth; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    } running;
    uint16_t code = 0;
    int position = PosStart;
    bool cleared = false;
    bool handedOn = false;
    auto* batch = static_cast<TReceiveMessageEvent*>(e);
    TReceiveMessage* following = nullptr;  // the message behind the one executing
    // However the walk ends (the last message, a quit, a failure in the middle), the session thread
    // must be able to post its next batch.
    auto clearPending = [&] {
        if (cleared)
            return;
        cleared = true;
        if (THookConnection* c = connection())
            c->ClearEventPending();
    };
    try {
        if (TApplicationSeam* app = appSeam())
            app->checkFreeMemory();
        for (TReceiveMessage* message = batch->first(); message;) {
            code = message->code;
            position = PosCheckConnection;
            THookConnection* c = connection();
            if (!c || c->IsClosed())
                break;
            position = PosChecked;
            TReceiveMessage* next = message->next;
            // Cleared before the last message runs, which may run a nested event loop. The session
            // thread may wait for it: what was parked until now is marked as parked before it.
            if (message == batch->last()) {
                message->parkedBeforeRun.store(c->parkedSoFar() + 1, std::memory_order_release);
                clearPending();
            }
            // On a large form each message misses the caches one step after the other: the id's
            // slot, its hook, the object the hook drives. Those steps are asked for ahead, each
            // two messages before the step that reads it, so that they arrive while the messages
            // before execute. Hints only: nothing is changed, and nothing read is kept across the
            // execution.
            if (const THookIndex* index = m_index.get(); index && !index->degraded) {
                constexpr int HintsAhead = 2, HookAhead = 4, SlotAhead = 6;
                const TReceiveMessage* ahead = next;
                for (int k = 1; ahead && k <= SlotAhead; ++k, ahead = ahead->next) {
                    if (k == HintsAhead)
                        index->prefetchHints(ahead->objectId);
                    else if (k == HookAhead)
                        index->prefetchHook(ahead->objectId);
                    else if (k == SlotAhead)
                        index->prefetchSlot(ahead->objectId);
                }
            }
            position = PosExecuting;
            following = next;
            ExecMessage(message);
            following = nullptr;
            if (applicationQuitRequested())
                break;
            message = next;
        }
    } catch (...) {
        // The failing handler has ended; the messages behind it are not executed by this walk.
        // They go on as a batch of their own, still ahead of the next batch (the pending flag
        // stays set until it reaches its last message): left out, they would never run, a request
        // the server waits for would be answered with its defaults, and a modal one - whose level
        // nothing would ever end - would stall the session for good.
        TReceiveMessageEvent* rest = position == PosExecuting ? detachRest(batch, following) : nullptr;
        if (!rest)
            clearPending();
        reportCurrentFailure(code, position);
        if (rest) {
            THookConnection* c = connection();
            if (c && !c->IsClosed()) {
                c->postRest(this, rest);
                handedOn = true;
            } else {
                delete rest;  // the session is over: its messages are let go like any batch
            }
        }
    }
    if (!handedOn)
        clearPending();
    return true;
}

TReceiveMessageEvent* TMessageHook::detachRest(TReceiveMessageEvent* batch, TReceiveMessage* from)
{
    THookConnection* c = connection();
    if (!from || !c || c->IsClosed() || applicationQuitRequested())
        return nullptr;
    // The failing handler may have taken messages out of the batch (a freed one leaves it).
    TReceiveMessage* m = batch->first();
    while (m && m != from)
        m = m->next;
    if (!m)
        return nullptr;
    auto* rest = new TReceiveMessageEvent;
    while (m) {
        TReceiveMessage* next = m->next;
        batch->removeMessage(m);
        rest->appendMessage(m);
        m = next;
    }
    return rest;
}

bool TMessageHook::event(QEvent* e)
{
    if (e->type() == TReceiveMessageEvent::kType)
        return executeBatch(e);
    uint16_t code = 0;
    int position = PosOtherEvent;
    try {
        if (e->type() == TSendMessageReturnEvent::kType) {
            if (TSendMessage* m = static_cast<TSendMessageReturnEvent*>(e)->message())
                code = m->code;
            position = PosUnblock;
            blockInput(false, "TSendMessageReturnEvent::EventID");
            return true;
        }
        if (e->type() == QEvent::DeferredDelete)
            releasePendingWait();
        position = PosBaseEvent;
        return QObject::event(e);
    } catch (...) {
        reportCurrentFailure(code, position);
        return true;
    }
}

// ---- trace ----

void logProtocolMessage(const TMessage& message, bool phase)
{
    logProtocolMessage(message.code, phase);
}

void logProtocolMessage(uint16_t code, bool phase)
{
    if (TApplicationSeam* app = appSeam())
        if (TLogFile* log = app->clientLog())
            log->LogReceive(messageName(code), phase);
}

void logSentMessage(const TMessage& message, bool phase)
{
    if (TApplicationSeam* app = appSeam())
        if (TLogFile* log = app->clientLog())
            log->LogSend(messageName(message.code), phase);
}
