#include "remote/session/connection_socket.h"

#include "cliconn/cliconnmanager.h"
#include "lib_base/appseam.h"
#include "lib_base/assertion.h"
#include "lib_base/logging.h"
#include "lib_base/memstream.h"
#include "lib_comm/connection_socket_reader.h"
#include "lib_comm/connerror.h"
#include "lib_comm/msgmanager.h"
#include "lib_comm/protocol_trace.h"
#include "lib_comm/sockets.h"
#include "platform/net.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message.h"
#include "remote/messages/message_codes.h"
#include "remote/messages/message_factory.h"
#include "remote/messages/servercoords.h"
#include "remote/session/session_links.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

// The session's one message manager: delivers through its owner and writes the protocol trace.
class TConnectionSocketManCli : public tMsgManCli {
public:
    TConnectionSocketManCli(uint16_t id, tSocket* socket, TConnectionSocket* owner, const tString& host,
                            uint16_t port)
        : tMsgManCli(id, socket, host.c_str(), port), m_owner(owner) {}

    void Deliver(TMsgPack& inbound, bool& handled) override {
        handled = false;
        if (m_owner) m_owner->deliver(inbound, handled);
    }
    void TraceReceived(uint16_t code, uint16_t objectId) override { m_trace.TraceReceived(code, objectId); }
    void TraceSent(uint16_t code, uint16_t objectId, bool wait) override { m_trace.TraceSent(code, objectId, wait); }
    void PackAnswered() override {
        if (m_owner) m_owner->NotifyPackAnswered();
    }
    bool WorksWhileWaiting(uint16_t sentTo, int depth) const override {
        return depth == 0 && sentTo == 1 && m_owner && m_owner->waitsInAnnouncement();
    }
    void IdleStep() override {
        if (m_owner) m_owner->idleStep();
    }
    IdleWake SleepWhileWaiting(int handle, int milliseconds) override {
        if (!m_owner) return tMsgManCli::SleepWhileWaiting(handle, milliseconds);
        switch (m_owner->waitForWorkOrSocket(handle, std::chrono::milliseconds(milliseconds))) {
        case TConnection::IdleWake::Work: return IdleWake::Work;
        case TConnection::IdleWake::Socket: return IdleWake::Data;
        case TConnection::IdleWake::TimedOut: break;
        }
        return IdleWake::TimedOut;
    }

private:
    TConnectionSocket* m_owner;
    TProtocolTrace m_trace;
};

// The connection manager of one session: connection id 1, one client.
class TConnectionSocketManager : public tCliConnManager {
public:
    explicit TConnectionSocketManager(TConnectionSocket* owner) : m_owner(owner) {}

    uint16_t NextId() override { return 1; }
    tMsgManCli* FindClient(uint16_t) override { return m_clients.empty() ? nullptr : m_clients.back().get(); }
    tMsgManCli* CreateClient(uint16_t id, tSocket* socket, void*, const tString& host, uint16_t port) override {
        if (traceEnabled()) socket->SetTrace(true);
        return new TConnectionSocketManCli(id, socket, m_owner, host, port);
    }
    tMsgManCli* client() { return FindClient(1); }

private:
    TConnectionSocket* m_owner;
};

TConnectionSocket::TConnectionSocket(int16_t kind, TSessionThreadLink* thread)
    : TConnection(kind, thread), m_manager(std::make_unique<TConnectionSocketManager>(this)) {
    setTraceMessageNames(&messageName);
    // A session that is stopped while the server keeps it waiting leaves the exchange with the
    // connection error instead of waiting for the server without end.
    m_manager->setStopCheck([this] {
        TSessionThreadLink* t = this->thread();
        return t && t->state() != TSessionThreadLink::Running;
    });
    m_manager->setSocketWatcher([this](tSocket* socket) {
        std::lock_guard<std::mutex> lock(m_liveLock);
        m_live = socket;
        if (socket && m_stopping) socket->Interrupt();
    });
}

TConnectionSocket::~TConnectionSocket() {
    Disconnect();
    m_reader.reset();
    m_manager.reset();
}

void TConnectionSocket::SetServer(const QString& server, int port, bool useSsl) {
    m_server = server;
    m_port = port;
    m_useSsl = useSsl;
}

void TConnectionSocket::setReplyTimeout(int seconds) { m_manager->setReplyTimeout(seconds); }

bool TConnectionSocket::Connect(int kind, const char* first, const char* second) {
    if (m_server.isEmpty() || m_port == 0) return false;
    if (m_useSsl) kind |= 0x1000;
    uint8_t status = 0;
    const QByteArray host = m_server.toUtf8();
    m_connectionId = m_manager->connectToBroker(kind, host.constData(), static_cast<uint16_t>(m_port), nullptr,
                                                &status, first, second);
    m_server = QString::fromUtf8(m_manager->Host().c_str());
    m_port = m_manager->Port();
    m_connectFailure = m_manager->lastFailure();
    if (status != 0) throw tConnnErrorException(static_cast<int8_t>(status), "tconnectionsocket", 136);
    if (m_connectionId != 0) {
        tMsgManCli* client = m_manager->client();
        if (tSocket* socket = client->Socket())
            if (socket->GetHandle() >= 0 &&
                platform::net::setKeepAlive(socket->GetHandle(), m_keepAlive.idleSeconds, m_keepAlive.intervalSeconds,
                                            m_keepAlive.count) != 0)
                logPrintf("logmsg", 16, 4, -1, nullptr, nullptr, "\n[WARN ][SERVER] keep-alive not set: %i\n",
                          platform::net::socketError());
        m_reader = std::make_unique<TConnectionSocketReader>(&client->InboundMessage(), &client->OutboundMessage());
    }
    return m_connectionId != 0;
}

QString TConnectionSocket::tlsFailure() const { return QString::fromStdString(m_manager->TlsFailure()); }

int TConnectionSocket::connectError() const { return m_manager->ConnectError(); }

bool TConnectionSocket::Disconnect() {
    if (m_connectionId == 0) return false;
    {
        std::lock_guard<std::mutex> lock(m_liveLock);
        m_live = nullptr;
    }
    const bool removed = m_manager->RemoveClient(m_connectionId);
    m_connectionId = 0;
    return removed;
}

void TConnectionSocket::shutdownForStop() {
    setClosed();
    std::lock_guard<std::mutex> lock(m_liveLock);
    m_stopping = true;
    if (m_live) m_live->Interrupt();
}

bool TConnectionSocket::peerFailed() const {
    const tSocket* socket = m_live;
    if (!socket || socket->GetHandle() < 0) return false;
    // Between exchanges the server has nothing to say: a close of its side (its process ended,
    // its host closed the connection) is the end of the session, as is an error on the socket.
    return platform::net::peerClosed(socket->GetHandle()) || platform::net::pendingError(socket->GetHandle()) != 0;
}

int TConnectionSocket::liveHandle() const {
    const tSocket* socket = m_live;
    return socket ? socket->GetHandle() : -1;
}

bool TConnectionSocket::IsOpen() { return m_connectionId != 0; }

TConnectionReader* TConnectionSocket::GetReader() { return m_reader.get(); }

int TConnectionSocket::Send(TMessageHook* hook, TSendMessage* message) {
    TConnection::Send(hook, message);
    message->SetHook(hook);
    if (isGuiThread())
        park(message);
    else
        SendMessage(message);
    return m_lastStatus.load();
}

void TConnectionSocket::SendMessage(TMessage* message, bool ofItsForm) {
    tMsgManCli* client = m_manager->client();
    const uint32_t form = ofItsForm ? message->form : 0;
    if (!client || !m_reader) throw tConnnErrorException(static_cast<int8_t>(m_lastStatus.load()), "tconnectionsocket", 246);
    TMsgPack& out = client->OutboundMessage();
    if (auto* coords = dynamic_cast<TServerCoordsMessage*>(message)) {
        // Each record is an entry of its own, written straight into the pack being built.
        for (const TServerCoordsMessage::Record& record : coords->records) {
            out.Clear();
            TServerCoordsMessage::WriteRecord(record, *m_reader);
            const int result = m_manager->SendToClient(m_connectionId, record.objectId, message->code,
                                                       out.Data() + TMsgPack::HeaderBytes,
                                                       static_cast<int>(out.Size() - TMsgPack::HeaderBytes), false,
                                                       form);
            m_lastStatus = m_manager->ClientStatus(m_connectionId);
            if (result < 0) throw tConnnErrorException(static_cast<int8_t>(m_lastStatus.load()), "tconnectionsocket", 246);
        }
        coords->releaseRecords();
        return;
    }
    out.Clear();
    message->Write(*m_reader);
    noteWritten(message, out.Size());
    // A message that makes an exchange waits for the server's reply: how long the server stays
    // silent meanwhile is what the user's way out of a session measures - except in the
    // announcement's exchange of a program of forms, whose server speaks when its program has
    // something to show and otherwise waits for the user.
    const bool exchange = (message->waitAnswer() || (message->code & tMsgManager::BitCommit)) &&
                          !(message->code & tMsgManager::BitEnd);
    const bool announcement = message->code == (ZR_REMOTESTARTED | BIT_COMMIT);
    std::optional<ServerWait> waiting;
    if (exchange) waiting.emplace(*this, !announcement || announcementSilenceCounts());
    struct Announcing {
        bool& flag;
        const bool was;
        Announcing(bool& f, bool on) : flag(f), was(f) { flag = flag || on; }
        ~Announcing() { flag = was; }
    } announcing(m_inAnnouncement, announcement);
    const int result = m_manager->SendToClient(m_connectionId, message->objectId, message->code,
                                               out.Data() + TMsgPack::HeaderBytes,
                                               static_cast<int>(out.Size() - TMsgPack::HeaderBytes),
                                               message->waitAnswer(), form);
    m_lastStatus = m_manager->ClientStatus(m_connectionId);
    if (result < 0) throw tConnnErrorException(static_cast<int8_t>(m_lastStatus.load()), "tconnectionsocket", 246);
    // A message of an ended form went nowhere, or its request was detached at the form's end: it
    // keeps the answer it was made with, and its sender is told as for any answer.
    if (message->waitAnswer() && !client->LastExchangeDetached()) {
        client->InboundMessage().Seek(0);
        message->Read(*m_reader);
    }
}

int TConnectionSocket::Answer(TReceiveMessage* message) {
    if (!IsClosed() && message->answers()) {
        message->code = AnswerCode;
        message->clearFlag(TMessage::WaitAnswer);
        // Owed to the server whatever has ended since: an ended form's activation is answered.
        SendMessage(message, false);
    }
    if (!IsClosed()) TConnection::Answer(message);
    return m_lastStatus.load();
}

namespace {

bool makesExchange(const TSendMessage& message) {
    return message.waitAnswer() || (message.code & tMsgManager::BitCommit);
}

} // namespace

bool TConnectionSocket::awaitsAnswer(uint16_t objectId) const {
    tMsgManCli* client = m_manager->client();
    return client && client->Awaits(objectId, m_modalDepths.empty() ? 0 : m_modalDepths.back());
}

bool TConnectionSocket::mustWait(const TSendMessage& message, uint64_t number) const {
    if (!makesExchange(message) || m_waitingFor.empty()) return false;
    // Not yet begun on the GUI thread: everything parked so far came before it.
    const TReceiveMessage* request = m_waitingFor.back();
    const uint64_t started = request->parkedBeforeRun.load(std::memory_order_acquire);
    if (started != 0 && number >= started) return false;
    if (awaitsAnswer(message.objectId)) return true;
    // The innermost request is a modal one: the exchange that read it is outside its level, yet the
    // message came with the same user action as that exchange. The server may have sent its request
    // on its own (its timer) while that exchange was on its way, and then it answers that exchange
    // first; the message, let go inside the level, would take that answer for its own. So it waits
    // for the exchange's answer too - unless that exchange is the announcement's, which the server
    // answers only with the end of the session.
    if (!request->runningFlag || m_modalDepths.empty()) return false;
    const int reader = m_modalDepths.back() - 1;
    tMsgManCli* client = m_manager->client();
    return reader >= 1 && client && client->Awaits(message.objectId, reader);
}

bool TConnectionSocket::SendParked() {
    const MustWait mustWait = [](TConnection& c, const TSendMessage& m, uint64_t number) {
        return static_cast<const TConnectionSocket&>(c).mustWait(m, number);
    };
    TSendMessage* message = takeSendable(mustWait);
    if (!message) return false;
    for (;;) {
        if (IsClosed()) return false;  // dropped: the session is over
        // A message that neither waits nor commits only joins the pack being built, so the run of
        // such messages behind it goes in the same step; one that waits or commits made an
        // exchange, after which the loop has its turn. (Read before the message is handed on.)
        const bool exchange = makesExchange(*message);
        SendMessage(message);
        if (!IsClosed()) NotifySent(message);
        if (exchange) return true;
        message = takeSendable(mustWait);
        if (!message) return true;
    }
}

void TConnectionSocket::idleStep() {
    TSessionThreadLink* t = thread();
    if (!t || t->state() != TSessionThreadLink::Running || IsClosed()) return;
    SendParked();
}

bool TConnectionSocket::runNestedStep() {
    TSessionThreadLink* t = thread();
    if (!t || t->state() != TSessionThreadLink::Running || IsClosed()) return false;
    return t->waitForInput(false);
}

TReceiveMessage* TConnectionSocket::newMessage(uint16_t objectId, uint16_t code) {
    return createAndReadMessage(objectId, code, *m_reader);
}

TReceiveMessage* TConnectionSocket::createMessage(uint16_t objectId, uint16_t code) {
    TReceiveMessage* message = nullptr;
    tMsgManCli* client = m_manager->client();
    const uint64_t objectsBefore = client ? client->InboundMessage().ObjectsRead() : 0;
    try {
        message = newMessage(objectId, code);
    } catch (const tAssertException&) {
        // The fields do not fit the message (already logged by the stream): client and server no
        // longer agree on the exchange, which is a sync error.
        throw tConnnErrorException(tMsgManager::SyncError, "tconnectionsocket", 372);
    }
    if (message) {
        // What the message holds: its bytes on the wire, and an object's allocation for each variant
        // or binary buffer its fields made.
        if (client) {
            const TMsgPack& in = client->InboundMessage();
            const uint64_t held = in.Size() + (in.ObjectsRead() - objectsBefore) * TMemoryStream::ObjectBytes;
            message->bytes = static_cast<uint32_t>(std::min<uint64_t>(held, UINT32_MAX));
        }
        addReceived(message);
    }
    return message;
}

void TConnectionSocket::noteFormLife(TReceiveMessage& message) {
    switch (message.code) {
    case MESSAGE_ZR_CREATEFORM::Code:
    case MESSAGE_ZR_CREATEDIALOG::Code: {
        const uint16_t id = message.code == MESSAGE_ZR_CREATEFORM::Code
                                ? static_cast<MESSAGE_ZR_CREATEFORM&>(message).newId
                                : static_cast<MESSAGE_ZR_CREATEDIALOG&>(message).newId;
        // A number of its own for each form, also when the server gives a new form the id of one
        // it has ended: the messages of the ended one stay ended.
        if (++m_formsRead == 0) ++m_formsRead;
        m_formOf[id] = m_formsRead;
        message.form = m_formsRead;
        return;
    }
    case MESSAGE_ZR_FORMEND::Code: {
        // Ended now, as it is read, not once the GUI thread has run the end: what was parked for the
        // form meanwhile, and what its held input would make, never leaves the client.
        auto it = m_formOf.find(message.objectId);
        if (it == m_formOf.end()) return;
        if (tMsgManCli* client = m_manager->client()) client->EndForm(it->second);
        return;
    }
    default: return;
    }
}

void TConnectionSocket::reportUnknownCode(uint16_t code) {
    std::string text = std::string(messageName(code)) +
                       "\nClasse ou método ainda não implementado nesta versão de Velmoran Derazu.\nEnvie está "
                       "mensagem para o administrador do sistema.";
    text = applyBrandNames(text);
    try {
        ThrowAssert("tconnectionsocket", 384, text.c_str());
    } catch (const tAssertException& e) {
        if (TSessionThreadLink* t = thread()) t->reportFailure(e);
    }
}

void TConnectionSocket::deliver(TMsgPack& inbound, bool& handled) {
    handled = false;
    if (IsClosed()) return;
    const ServerSpoke spoke(*this);
    // The inbound stream is shared with nested exchanges: keep what this delivery is about.
    const uint16_t objectId = inbound.ObjectId();
    const uint16_t code = inbound.MsgCode();
    inbound.Seek(0);
    // Read before the message runs: a nested exchange reads packs of its own.
    tMsgManCli* client = m_manager->client();
    const bool lastOfPack = !client || client->DeliveringLastOfPack();
    TReceiveMessage* message = createMessage(objectId, code);
    if (!message) {
        reportUnknownCode(code);
        return;
    }
    noteFormLife(*message);
    // A request the server waits for must end its pack: one with more behind it breaks the
    // exchange, and is refused before it runs (a dialog would open, and the fault show only once
    // the user had closed it, if ever).
    if (!lastOfPack && (message->answers() || code == FormActivateCode || code == RunAppCode) && code != QuitCode)
        client->OutOfStep(code, objectId);
    if (!receiveMessage(message)) {
        handled = message->answerCounted() || message->answers();
        return;
    }
    // The wait for the GUI thread's part of the request (mustWait), and for a modal request where
    // its level begins among the exchanges.
    struct Wait {
        TConnectionSocket& c;
        const bool modal;
        Wait(TConnectionSocket& socket, const TReceiveMessage* request, bool isModal) : c(socket), modal(isModal) {
            c.m_waitingFor.push_back(request);
            tMsgManCli* client = c.m_manager->client();
            if (modal) c.m_modalDepths.push_back(client ? client->AwaitedDepth() : 0);
        }
        ~Wait() {
            c.m_waitingFor.pop_back();
            if (modal) c.m_modalDepths.pop_back();
        }
    };
    if (message->runningFlag) {
        handled = message->answerCounted() || message->answers();
        {
            const Wait wait(*this, message, true);
            while (!IsClosed() && message->runningFlag->load() == 1)
                if (!runNestedStep()) return;
        }
        Answer(message);
        return;
    }
    {
        const Wait wait(*this, message, false);
        while (!IsClosed() && message->isPending() && message->answers())
            if (!runNestedStep()) return;
    }
    handled = message->answerCounted() || message->answers();
    Answer(message);
}
