#include "remote/messages/message_hook.h"

#include "lib_base/appseam.h"
#include "lib_base/assertion.h"
#include "lib_base/logging.h"
#include "lib_base/qtext.h"
#include "remote/messages/message_base.h"
#include "remote/messages/message_codes.h"
#include "remote/messages/message_event.h"
#include "remote/messages/message_locks.h"

#include <QEvent>
#include <QString>

#include <string>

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
        parentHook->m_children[id] = this;
}

TMessageHook::~TMessageHook()
{
    m_children.clear();
    TMessageHook* parent = m_parentHook.data();
    if (parent && !parent->m_children.empty() && m_id != 1)
        parent->m_children.erase(m_id);
    m_parentHook.clear();
    m_lastFound.clear();
    m_lastCreated.clear();
    // Every way a hook goes (ZR_FREE, its parent's end, a deferred deletion) unbinds its pending
    // message under the message's lock, which the session thread holds while it posts the
    // send-return event: no event is posted to a hook that is being destroyed.
    releasePendingWait();
}

// ---- child map and lookup ----

void TMessageHook::registerChildHook(TMessageHook* hook)
{
    if (!hook || hook->m_id == 1)
        return;
    m_children[hook->m_id] = hook;
}

void TMessageHook::unregisterChildHook(TMessageHook* hook)
{
    if (m_children.empty() || !hook || hook->m_id == 1)
        return;
    m_children.erase(hook->m_id);
}

void TMessageHook::setLastCreatedHook(TMessageHook* hook)
{
    if (m_lastCreated.data() != hook)
        m_lastCreated = hook;
}

TMessageHook* TMessageHook::findHook(uint16_t id)
{
    if (id == 0)
        return nullptr;
    if (id == m_id)
        return this;
    if (TMessageHook* h = m_lastFound.data(); h && h->m_id == id)
        return h;
    if (TMessageHook* h = m_lastCreated.data(); h && h->m_id == id)
        return h;
    TMessageHook* found = findChildHook(id);
    if (found && found != m_lastFound.data())
        m_lastFound = found;
    return found;
}

TMessageHook* TMessageHook::findChildHook(uint16_t id)
{
    if (m_children.empty())
        return nullptr;
    auto it = m_children.find(id);
    if (it != m_children.end() && it->second)
        return it->second;
    for (const auto& entry : m_children) {
        if (!entry.second)
            continue;
        if (TMessageHook* found = entry.second->findChildHook(id))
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

bool TMessageHook::executeBatch(QEvent* e)
{
    uint16_t code = 0;
    int position = PosStart;
    bool cleared = false;
    auto* batch = static_cast<TReceiveMessageEvent*>(e);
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
            // Cleared before the last message runs, which may run a nested event loop.
            if (message == batch->last())
                clearPending();
            position = PosExecuting;
            ExecMessage(message);
            if (applicationQuitRequested())
                break;
            message = next;
        }
    } catch (...) {
        clearPending();
        reportCurrentFailure(code, position);
    }
    clearPending();
    return true;
}

bool TMessageHook::event(QEvent* e)
{
    if (e->type() == TReceiveMessageEvent::EventType)
        return executeBatch(e);
    uint16_t code = 0;
    int position = PosOtherEvent;
    try {
        if (e->type() == TSendMessageReturnEvent::EventType) {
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
