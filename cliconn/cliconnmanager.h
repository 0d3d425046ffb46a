#pragma once
// tCliConnManager: performs the broker handshake, then creates the message manager (tMsgManCli)
// that owns the accepted socket, keeps the managers it created by connection id and offers a send
// and a status call by id. The session connection uses its own subclass with one client (id 1).
#include "lib_base/memstream.h"
#include "lib_base/stringz.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class tMsgManCli;
class tSocket;

class tCliConnManager {
public:
    tCliConnManager();
    // The next connection id (starting at 1, wrapping at 16 bits).
    virtual uint16_t NextId();
    // Deletes the client managers (closing their sockets).
    virtual ~tCliConnManager();
    tCliConnManager(const tCliConnManager&) = delete;
    tCliConnManager& operator=(const tCliConnManager&) = delete;

    // The client whose connection id equals id; null when none.
    virtual tMsgManCli* FindClient(uint16_t id);
    // A new message manager that takes the socket.
    virtual tMsgManCli* CreateClient(uint16_t id, tSocket* socket, void* callback, const tString& host,
                                     uint16_t port);

    // The handshake from host:port (kind: the request kind in the low 8 bits, TLS in bit 12); on
    // acceptance a client manager is created and its id returned. 0: no connection; *status then
    // holds the broker's code (unchanged after a connect failure).
    uint16_t connectToBroker(int kind, const char* host, uint16_t port, void* callback, uint8_t* status,
                             const char* first, const char* second);
    // Sends one message through the client of that id: the length of the answer's fields, or -1.
    // `form`: the form the message belongs to (0: none); see tMsgManager.
    int SendToClient(uint16_t id, uint16_t objectId, uint16_t code, const void* fields, int length, bool wait,
                     uint32_t form = 0);
    // 0 when the client's socket holds no error, -1 when it does or the id is unknown.
    int ClientStatus(uint16_t id);
    // Takes the client out and deletes it (closing its socket); false when there is none.
    bool RemoveClient(uint16_t id);

    // Where the last handshake ended (after redirects and switches).
    const tString& Host() const { return m_host; }
    uint16_t Port() const { return m_port; }
    // Why the last handshake's TLS connection failed (tBrokerHandshake::tlsFailure); empty otherwise.
    const std::string& TlsFailure() const { return m_tlsFailure; }
    // The socket error of the last handshake's failed connect (tBrokerHandshake::connectError).
    int ConnectError() const { return m_connectError; }
    // Seconds each receive of the broker's reply may wait (120 unless changed).
    void setReplyTimeout(int seconds) { m_replyTimeout = seconds; }
    // Handed to the sockets of later handshakes (tBrokerHandshake::setStopCheck).
    void setStopCheck(std::function<bool()> check) { m_stopCheck = std::move(check); }
    // Handed to later handshakes (tBrokerHandshake::setSocketWatcher).
    void setSocketWatcher(std::function<void(tSocket*)> watcher) { m_socketWatcher = std::move(watcher); }
    // Why the last handshake failed with status 10 on its own (tBrokerHandshake::failure).
    const std::string& lastFailure() const { return m_failure; }

protected:
    uint16_t m_nextId = 1;
    std::vector<std::unique_ptr<tMsgManCli>> m_clients;
    tString m_host;
    uint16_t m_port = 0;
    std::string m_tlsFailure;
    int m_connectError = 0;
    int m_replyTimeout = 120;
    std::function<bool()> m_stopCheck;
    std::function<void(tSocket*)> m_socketWatcher;
    std::string m_failure;
};

// Copies the computer name (at most `length` bytes, zero-terminated when there is room) into the
// buffer; nothing when the buffer is null or length is 0.
void getComputerName(char* buffer, int length);
