#include "cliconn/cliconnmanager.h"

#include "cliconn/broker.h"
#include "lib_comm/msgmanager.h"
#include "lib_comm/sockets.h"
#include "platform/hostinfo.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether the client's socket holds an error (a client without socket counts as one).
bool socketError(tMsgManCli* client) { return !client->Socket() || client->Socket()->GetLastErrorCode() != 0; }

// The client of a manager without an owner of its own: received messages are only acknowledged.
class PlainClient : public tMsgManCli {
public:
    using tMsgManCli::tMsgManCli;
    void Deliver(TMsgPack&, bool& handled) override { handled = false; }
};

} // namespace

tCliConnManager::tCliConnManager() = default;

tCliConnManager::~tCliConnManager() = default;

uint16_t tCliConnManager::NextId() { return m_nextId++; }

tMsgManCli* tCliConnManager::FindClient(uint16_t id) {
    for (const auto& c : m_clients)
        if (c->ConnectionId() == id) return c.get();
    return nullptr;
}

tMsgManCli* tCliConnManager::CreateClient(uint16_t id, tSocket* socket, void* callback, const tString& host,
                                          uint16_t port) {
    (void)callback;  // no callback is installed in this system
    return new PlainClient(id, socket, host.c_str(), port);
}

uint16_t tCliConnManager::connectToBroker(int kind, const char* host, uint16_t port, void* callback, uint8_t* status,
                                          const char* first, const char* second) {
    tBrokerHandshake handshake;
    handshake.setReplyTimeout(m_replyTimeout);
    handshake.setStopCheck(m_stopCheck);
    handshake.setSocketWatcher(m_socketWatcher);
    tSocket* socket = handshake.run(kind, host ? host : "", port, status, first, second);
    m_failure = handshake.failure();
    m_host = handshake.host().c_str();
    m_port = static_cast<uint16_t>(handshake.port());
    m_tlsFailure = handshake.tlsFailure();
    m_connectError = handshake.connectError();
    if (!socket) return 0;
    const uint16_t id = NextId();
    m_clients.emplace_back(CreateClient(id, socket, callback, m_host, m_port));
    return id;
}

int tCliConnManager::SendToClient(uint16_t id, uint16_t objectId, uint16_t code, const void* fields, int length,
                                  bool wait, uint32_t form) {
    tMsgManCli* client = FindClient(id);
    if (!client) return -1;
    if (client->RefreshStatus() != tMsgManager::Idle) return -1;
    // The fields go from the caller's bytes (as a rule the client's outbound stream) straight into
    // the data pack.
    TMsgPack* answer =
        client->SendMsgBytes(objectId, code, wait, length > 0 ? fields : nullptr, length > 0 ? static_cast<uint32_t>(length) : 0,
                             form);
    if (!answer || socketError(client)) return -1;
    return static_cast<int>(answer->Size() - TMsgPack::HeaderBytes);
}

int tCliConnManager::ClientStatus(uint16_t id) {
    tMsgManCli* client = FindClient(id);
    if (!client || socketError(client)) return -1;
    return 0;
}

bool tCliConnManager::RemoveClient(uint16_t id) {
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if ((*it)->ConnectionId() != id) continue;
        m_clients.erase(it);
        return true;
    }
    return false;
}

void getComputerName(char* buffer, int length) {
    if (!buffer || length <= 0) return;
    std::string name = platform::hostName();
    if (name.size() > 255) name.resize(255);
    const size_t n = std::min(name.size() + 1, static_cast<size_t>(length));
    std::memcpy(buffer, name.c_str(), n);
}
