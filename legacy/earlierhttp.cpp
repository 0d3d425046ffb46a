#include "legacy/earlierhttp.h"

#include "lib_comm/sslsocket.h"
#include "remote/services/hsmhook.h"

#include <strings.h>

namespace r11572 {

// ---------------------------------------------------------------------------------------------
// tHttpClient

tHttpClient::tHttpClient(int timeoutSeconds) : ::tHttpClient(timeoutSeconds) {}

void tHttpClient::SetClientCertificate(const char* certificate, const char* key, const char* passPhrase) {
    m_certificate = certificate ? certificate : "";
    m_key = key ? key : "";
    m_passPhrase = passPhrase ? passPhrase : "";
}

bool tHttpClient::ParseURL(const tString& url) {
    // Before the parse: the default port follows the scheme.
    m_tls = url.Length() >= 6 && strncasecmp(url.c_str(), "https:", 6) == 0;
    return ::tHttpClient::ParseURL(url);
}

tSSLSocketClientAPI* tHttpClient::newTlsSocket(const tString& host, int port) const {
    auto* s = port > 0 ? new tSSLSocketClientAPI(host.c_str(), port) : new tSSLSocketClientAPI(host.c_str());
    if (!m_certificate.IsEmpty() && !m_key.IsEmpty())
        s->SetClientCertificate(m_certificate.c_str(), m_key.c_str(), m_passPhrase.c_str());
    return s;
}

bool tHttpClient::Connect(const tString& host, int port) {
    if (m_socket) return true;
    if (!m_tls) return connectPlain(host, port, m_socket);
    // TCP connect, then the handshake with the settings' protocols: one attempt.
    return connectWith(newTlsSocket(host, port), m_socket);
}

int tHttpClient::receiveSome(char* buffer, int size, bool* timedOut) {
    if (auto* s = dynamic_cast<tSSLSocketClientAPI*>(m_socket)) return tlsReceiveSome(*s, buffer, size, m_timeout, timedOut);
    return ::tHttpClient::receiveSome(buffer, size, timedOut);
}

// ---------------------------------------------------------------------------------------------
// tHttpProxyClient

tHttpProxyClient::tHttpProxyClient(const char* proxyHost, int proxyPort, const char* proxyUser,
                                   const char* proxyPassword, int timeoutSeconds)
    : tHttpProxyCore(proxyHost, proxyPort, proxyUser, proxyPassword), tHttpClient(timeoutSeconds) {}

bool tHttpProxyClient::ParseURL(const tString& url) {
    if (!tHttpClient::ParseURL(url)) return false;
    // The request target is the whole URL, also inside a tunnel (each request its own).
    m_savedPath = m_path;
    m_targetTls = m_tls;
    m_target = url;
    m_path = m_target;
    // The leg to the proxy is plain TCP.
    if (!TunnelOpen()) m_tls = false;
    return true;
}

bool tHttpProxyClient::ReadBody() {
    // An open tunnel has no body: what follows is the TLS handshake.
    if (m_lastMethod == "CONNECT" && m_status == 200) return true;
    return tHttpClient::ReadBody();
}

bool tHttpProxyClient::Connect(const tString&, int) {
    if (m_socket) return true;
    // An HTTPS target is reached only through a tunnel (a new one when the server closed the last).
    if (m_targetTls) return OpenTunnel();
    return connectPlain(m_proxyHost, m_proxyPort, m_socket);
}

bool tHttpProxyClient::AuthorizationHeader(tString& request, const char* method) {
    if (m_lastMethod == "CONNECT") return ProxyAuthorizationHeader(request, method, m_requestTarget);
    if (!tHttpClient::AuthorizationHeader(request, method)) return false;
    // Inside a tunnel the request reaches the server: the proxy's credentials stay out.
    if (m_tunnelOpen) return true;
    return ProxyAuthorizationHeader(request, method, m_requestTarget);
}

bool tHttpProxyClient::ParseHeaderLine(const tString& line, const tString& received) {
    return tHttpClient::ParseHeaderLine(line, received) || ParseProxyHeaderLine(line, received, m_close);
}

bool tHttpProxyClient::OpenTunnel() {
    closeSocket();
    m_tunnelOpen = false;
    m_lastMethod = "CONNECT";
    const tString method = m_method;  // the request waiting for the tunnel
    m_method = "CONNECT";
    const tString target = authority(true);
    tString head = "CONNECT ";
    head += target;
    head += " HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 0\r\n";
    m_requestTarget = target;
    const bool answered = requestTunnel(m_proxyHost, m_proxyPort, head, m_proxyAuth);
    m_lastMethod = "";
    m_method = method;
    if (!answered) {
        closeSocket();
        return false;
    }
    // The handshake with the server at once, over the proxy's connection, which hands its
    // descriptor over. The target host is the TLS server name and the name checked.
    tSSLSocketClientAPI* tls = newTlsSocket(m_host, 0);
    const bool shaken = tls->ConnectWithProxy(m_socket);
    closeSocket();
    m_socket = tls;
    if (!shaken) {
        setSocketError();
        closeSocket();
        return false;
    }
    m_socketHost = m_host;
    m_socketPort = m_port;
    m_tunnelOpen = true;
    return true;
}

template <typename Run>
bool tHttpProxyClient::throughProxy(Run run) {
    for (int attempt = 0;; ++attempt) {
        if (m_targetTls && !TunnelOpen() && !OpenTunnel()) return false;
        const bool result = run();
        if (m_status != 407 || attempt > 9) return result;
        m_proxyAuth.requested = true;
    }
}

bool tHttpProxyClient::Get(const char* url, const char* query, tString& body) {
    if (!ParseURL(url ? url : "")) return false;
    return throughProxy([&] { return tHttpClient::Get(url, query, body); });
}

bool tHttpProxyClient::Post(const char* url, const char* query, const tString& body, tString& out) {
    if (!ParseURL(url ? url : "")) return false;
    return throughProxy([&] { return tHttpClient::Post(url, query, body, out); });
}

bool tHttpProxyClient::PostFile(const char* url, const char* query, const char* path, tString& out) {
    return PostFileWithType(url, query, path, "text/xml", out);
}

bool tHttpProxyClient::PostFileWithType(const char* url, const char* query, const char* path, const char* contentType,
                                        tString& out) {
    if (!ParseURL(url ? url : "")) return false;
    return throughProxy([&] { return tHttpClient::PostFileWithType(url, query, path, contentType, out); });
}

std::unique_ptr<::tHttpClient> makeClient(const THttpsClientSpec& spec) {
    std::unique_ptr<tHttpClient> client;
    if (spec.proxyHost)
        client = std::make_unique<tHttpProxyClient>(spec.proxyHost, spec.proxyPort, spec.proxyUser, spec.proxyPassword,
                                                    spec.timeout);
    else
        client = std::make_unique<tHttpClient>(spec.timeout);
    client->SetClientCertificate(spec.certificate, spec.key, spec.passPhrase);
    return client;
}

} // namespace r11572

void installEarlierHttpClients() { setHttpsClientMaker(&r11572::makeClient); }
