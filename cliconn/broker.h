#pragma once
// The broker handshake: before any message flows the client sends a 134-byte hello naming itself
// (and, for request kind 12, a 66-byte block of two texts) and reads the broker's 539-byte reply,
// which accepts the connection on that socket, switches it to TLS on another port or redirects the
// client to another host and port. tBrokerHandshake follows switches and redirects (at most
// MaxHops of them) and hands back the accepted socket.
//
// Failures never throw: the handshake answers no socket and, when the broker said why (or said
// too little), a status byte that the caller turns into tConnnErrorException:
//   - connect failure: no socket, status unchanged (the caller tries the next server);
//   - no reply at all: 10; a reply cut short: 17; a non-zero reply status: that code;
//   - a port text that is not a port, or more than MaxHops switches and redirects: 10.
#include <cstdint>
#include <functional>
#include <string>

class tSocket;

namespace broker {

constexpr int HelloSize = 134;
constexpr int ExtraSize = 66;
constexpr int ReplySize = 539;
constexpr int ExtraBlockKind = 12;
constexpr int TlsKindBit = 0x1000;
constexpr const char* HelloTag = "--QUELMARINT--";
constexpr const char* BuildStamp = "20131227104539";

// Status bytes the handshake sets itself (codes of tConnnErrorException).
constexpr uint8_t StatusNoReply = 10;
constexpr uint8_t StatusShortReply = 17;

// Who the client says it is.
struct Identity {
    std::string user;      // the login name
    std::string computer;  // the computer name
    uint8_t osCode = 0;    // the operating-system code of the server's table
};
// The identity of this process: login name, computer name, the code for Linux.
Identity localIdentity();

// The hello: the tag, the request kind, user and computer names (each cut to 32 bytes and
// zero-padded), the build stamp, the operating-system code and the first-attempt flag.
std::string makeHello(uint8_t requestKind, const Identity& identity, bool firstAttempt);
// The block of request kind 12: two texts of at most 32 bytes, each zero-padded to 33.
std::string makeExtraBlock(const char* first, const char* second);

struct Reply {
    uint8_t status = 0;
    std::string host;  // trimmed redirect host; empty = none
    std::string port;  // the port text as sent
    bool tlsSwitch = false;
};
Reply parseReply(const unsigned char (&bytes)[ReplySize]);
// The decimal port text as a port: 1..65535, else 0.
int parsePort(const std::string& text);

// Creates the TLS client socket of a handshake that asks for TLS, in place of the verified
// tSSLSocketClientAPI over the process-wide settings (tests register a stand-in; null: the default).
using TlsSocketFactory = tSocket* (*)(const char* host, int port);
void setTlsSocketFactory(TlsSocketFactory factory);

} // namespace broker

class tBrokerHandshake {
public:
    // Switches and redirects followed before the handshake gives up.
    static constexpr int MaxHops = 8;

    tBrokerHandshake();

    // Runs the handshake from host:port. kind carries the TLS bit (0x1000) and the request kind in
    // its low 8 bits; first and second are the texts of request kind 12 (null: empty). Returns the
    // accepted socket (owned by the caller) or null; *status gets the broker's code on failure.
    // host() and port() tell where the handshake ended (after redirects and switches).
    tSocket* run(int kind, const std::string& host, int port, uint8_t* status, const char* first,
                     const char* second);

    const std::string& host() const { return m_host; }
    int port() const { return m_port; }
    // Why the last TLS connection could not be made (the TLS layer's error text: an untrusted
    // certificate, a refused version...); empty when no TLS connect failed.
    const std::string& tlsFailure() const { return m_tlsFailure; }
    // The socket error (Winsock number) of the last connect that failed before any TLS: a refused
    // port, a host name not found, an unreachable network, a time-out; 0 when none failed so.
    int connectError() const { return m_connectError; }
    bool usesTls() const { return m_tls; }

    // Seconds each receive of the reply may wait (120 unless changed).
    void setReplyTimeout(int seconds) { m_replyTimeout = seconds; }
    void setIdentity(const broker::Identity& identity) { m_identity = identity; }
    // Asked by the sockets this handshake makes whenever a wait for the peer finds nothing: when it
    // answers true the socket reports itself disconnected, so that a session being stopped leaves
    // an exchange with a silent server (within one 5-second wait of the message manager).
    void setStopCheck(std::function<bool()> check) { m_stopCheck = std::move(check); }
    // Told of every socket the handshake makes as soon as it exists (before its connect) and told
    // null before that socket is deleted; the accepted socket stays announced. Lets another thread
    // interrupt a connect or a wait for the reply (tSocket::Interrupt).
    void setSocketWatcher(std::function<void(tSocket*)> watcher) { m_watcher = std::move(watcher); }
    // Why the last run answered status 10 on its own (a bad port, too many hops); empty otherwise.
    const std::string& failure() const { return m_failure; }

private:
    tSocket* openSocket();
    // Sends the acknowledgement byte on the socket of a switch or redirect, then deletes it.
    void acknowledgeAndClose(tSocket* socket);
    // Unannounces and deletes a socket of this handshake.
    void discard(tSocket* socket);

    broker::Identity m_identity;
    std::string m_host;
    int m_port = 0;
    bool m_tls = false;
    std::string m_tlsFailure;
    int m_connectError = 0;
    int m_replyTimeout = 120;
    std::function<bool()> m_stopCheck;
    std::function<void(tSocket*)> m_watcher;
    std::string m_failure;
};
