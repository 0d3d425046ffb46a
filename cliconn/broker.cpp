#include "cliconn/broker.h"

#include "lib_base/logging.h"
#include "lib_comm/sockets.h"
#include "lib_comm/sslsocket.h"
#include "platform/hostinfo.h"
#include "platform/system.h"
#include "platform/thread.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace broker {

namespace {

std::atomic<TlsSocketFactory> g_tlsFactory{nullptr};

// Copies at most `max` bytes of the text to `out` (the rest of the field stays zero).
void putText(std::string& out, size_t offset, const std::string& text, size_t max) {
    out.replace(offset, std::min(text.size(), max), text.substr(0, max));
}

// A zero-terminated text of at most `size` bytes at `offset`.
std::string getText(const unsigned char* bytes, size_t offset, size_t size) {
    const char* begin = reinterpret_cast<const char*>(bytes + offset);
    return std::string(begin, strnlen(begin, size));
}

std::string trimBlanks(const std::string& text) {
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

void logError(const char* what, const std::string& detail) {
    logPrintf("logmsg", 16, 2, -1, nullptr, nullptr, "\n[ERROR][SERVER] [Thread %u] [BROKER] %s %s\n",
              platform::currentThreadId(), what, detail.c_str());
}

} // namespace

Identity localIdentity() {
    return Identity{platform::userName(), platform::hostName(), static_cast<uint8_t>(platform::osVersionCode())};
}

std::string makeHello(uint8_t requestKind, const Identity& identity, bool firstAttempt) {
    std::string hello(HelloSize, '\0');
    putText(hello, 0, HelloTag, 14);
    hello[15] = static_cast<char>(requestKind);
    putText(hello, 16, identity.user, 32);
    putText(hello, 82, identity.computer, 32);
    putText(hello, 115, BuildStamp, 14);
    hello[132] = static_cast<char>(identity.osCode);
    hello[133] = firstAttempt ? 1 : 0;
    return hello;
}

std::string makeExtraBlock(const char* first, const char* second) {
    std::string block(ExtraSize, '\0');
    putText(block, 0, first ? first : "", 32);
    putText(block, 33, second ? second : "", 32);
    return block;
}

Reply parseReply(const unsigned char (&bytes)[ReplySize]) {
    Reply reply;
    reply.status = bytes[17];
    reply.host = trimBlanks(getText(bytes, 18, 255));
    reply.port = getText(bytes, 273, 265);
    reply.tlsSwitch = bytes[538] == 1;
    return reply;
}

int parsePort(const std::string& text) {
    std::string t = trimBlanks(text);
    if (t.empty() || t.size() > 5) return 0;
    int value = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value <= 65535 ? value : 0;
}

void setTlsSocketFactory(TlsSocketFactory factory) { g_tlsFactory.store(factory); }

} // namespace broker

namespace {

// A socket that reports itself disconnected once its owner asks it to stop.
template <class Base>
class StoppableSocket final : public Base {
public:
    StoppableSocket(std::function<bool()> stop, const char* host, int port)
        : Base(host, port, 1), m_stop(std::move(stop)) {}
    bool IsConnected(bool telnetTest) override {
        if (m_stop && m_stop()) {
            this->SetLastError(platform::net::wsa::ConnAborted, "IsConnected - stopped");
            return false;
        }
        return Base::IsConnected(telnetTest);
    }

private:
    std::function<bool()> m_stop;
};

} // namespace

tBrokerHandshake::tBrokerHandshake() : m_identity(broker::localIdentity()) {}

tSocket* tBrokerHandshake::openSocket() {
    if (!m_tls) return new StoppableSocket<tSocket>(m_stopCheck, m_host.c_str(), m_port);
    if (broker::TlsSocketFactory factory = broker::g_tlsFactory.load()) return factory(m_host.c_str(), m_port);
    // Verified TLS with the process-wide settings; a failed handshake is a failed connect.
    return new StoppableSocket<tSSLSocketClientAPI>(m_stopCheck, m_host.c_str(), m_port);
}

void tBrokerHandshake::discard(tSocket* socket) {
    if (m_watcher) m_watcher(nullptr);
    delete socket;
}

void tBrokerHandshake::acknowledgeAndClose(tSocket* socket) {
    const unsigned char ack = 1;
    socket->Send(&ack, 1, 0);
    discard(socket);
}

tSocket* tBrokerHandshake::run(int kind, const std::string& host, int port, uint8_t* status, const char* first,
                                   const char* second) {
    m_host = host;
    m_port = port;
    m_tls = (kind & broker::TlsKindBit) != 0;
    m_tlsFailure.clear();
    m_connectError = 0;
    const uint8_t requestKind = static_cast<uint8_t>(kind & ~broker::TlsKindBit & 0xFF);
    bool firstAttempt = true;
    uint8_t scratch = 0;
    if (!status) status = &scratch;
    m_failure.clear();

    for (int hop = 0;; ++hop) {
        tSocket* socket = openSocket();
        if (!socket) return nullptr;
        if (m_watcher) m_watcher(socket);
        // A host name that could not be resolved is known before the connect, which then only
        // finds no address.
        const int setUpError = socket->GetLastErrorCode();
        if (!socket->Connect()) {
            tString why;
            const int code = socket->GetLastErrorCode();
            if (m_tls && code == -1) {
                // The TLS layer's own failure, with its reason.
                socket->GetLastErrorText(why);
                m_tlsFailure = why.c_str();
            } else {
                m_connectError = code != 0 ? code : setUpError;
            }
            discard(socket);
            return nullptr;
        }
        const std::string hello = broker::makeHello(requestKind, m_identity, firstAttempt);
        bool sent = socket->Send(hello.data(), broker::HelloSize, 0) == broker::HelloSize;
        if (sent && requestKind == broker::ExtraBlockKind) {
            socket->SetSRMode(tSocketBase::SRSendAgain);
            const std::string extra = broker::makeExtraBlock(first, second);
            sent = socket->Send(extra.data(), broker::ExtraSize, 0) == broker::ExtraSize;
        }

        unsigned char bytes[broker::ReplySize] = {};
        int got = 0;
        while (sent && got < broker::ReplySize) {
            int n = socket->Receive(bytes + got, broker::ReplySize - got, 0, m_replyTimeout);
            if (n <= 0) break;
            got += n;
        }
        if (got < broker::ReplySize) {
            *status = got > 0 ? broker::StatusShortReply : broker::StatusNoReply;
            discard(socket);
            return nullptr;
        }

        const broker::Reply reply = broker::parseReply(bytes);
        if (reply.status != 0) {
            *status = reply.status;
            discard(socket);
            return nullptr;
        }
        if (!reply.tlsSwitch && reply.host.empty()) return socket;

        // A switch or a redirect: the next hop, within bounds and to a real port.
        const int next = broker::parsePort(reply.port);
        if (next == 0 || hop + 1 > MaxHops) {
            const std::string target = (reply.host.empty() ? m_host : reply.host) + ":" + reply.port;
            broker::logError(next == 0 ? "Invalid port in broker reply:" : "Too many broker redirects, last to",
                             target);
            // The status alone would read "connected but validation failed": the user is told why.
            m_failure = next == 0 ? "Porta inválida na resposta do broker: " + target
                                  : "Redirecionamentos demais do broker (mais de " + std::to_string(MaxHops) +
                                        "), o último para " + target;
            *status = broker::StatusNoReply;
            discard(socket);
            return nullptr;
        }
        if (reply.tlsSwitch) {
            m_port = next;
            m_tls = true;
        } else {
            m_host = reply.host;
            m_port = next;
            firstAttempt = false;
        }
        acknowledgeAndClose(socket);
    }
}
