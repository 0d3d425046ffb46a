#include "lib_comm/httpsclient.h"

#include "lib_base/critsec.h"
#include "lib_comm/sslconfig.h"
#include "lib_comm/sslsocket.h"
#include "platform/net.h"

namespace net = platform::net;

namespace {

int highestCode(unsigned mask, int from) {
    for (int c = from; c >= 1; --c)
        if (mask & (1u << (c - 1))) return c;
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// tHttpsClient

tHttpsClient::tHttpsClient(int timeoutSeconds) : tHttpClient(timeoutSeconds) {
    tWaiting guard(&sslConfigLock());
    const tSSLConfig& config = GetSSLConfig();
    m_try = config.tryProtocols;
    m_flexible = !config.ssl2 && !config.ssl3 && config.tlsVersion == 0;
    m_configCode = m_flexible ? 0 : config.ProtocolCode();
    m_code = m_configCode;
    m_minVersion = config.minVersion;
    m_maxVersion = config.maxVersion;
    m_mask = allowedCodes();
}

tHttpsClient::~tHttpsClient() = default;

int tHttpsClient::tlsVersionOf(int code) {
    tSSLConfig probe;
    probe.SetProtocol(code);
    return probe.tlsVersion;
}

unsigned tHttpsClient::allowedCodes() const {
    unsigned mask = 0;
    for (int c = 1; c <= 15; ++c) {
        tSSLConfig probe;
        probe.minVersion = m_minVersion;
        probe.maxVersion = m_maxVersion;
        probe.SetProtocol(c);
        int lo = 0, hi = 0;
        if (probe.tlsVersion != 0 && probe.VersionRange(&lo, &hi, nullptr)) mask |= 1u << (c - 1);
    }
    return mask;
}

// The TLS socket; null while the socket field holds the plain connection to a proxy.
tSSLSocketClientAPI* tHttpsClient::ssl() const { return dynamic_cast<tSSLSocketClientAPI*>(m_socket); }

void tHttpsClient::ResetProtocols() {
    m_connected = false;
    m_mask = allowedCodes();
}

void tHttpsClient::LookupProtocol() {
    unsigned char stored = 0;
    if (m_flexible || !SSLConnectionLookup(m_url.c_str(), &stored)) return;
    if (stored < 1 || stored > 15 || !(m_mask & (1u << (stored - 1)))) return;
    if (tlsVersionOf(stored) < tlsVersionOf(m_configCode)) return;  // never start lower than asked
    m_code = stored;
}

void tHttpsClient::PickNextProtocol() { m_code = highestCode(m_mask, 15); }

void tHttpsClient::DropProtocol() {
    closeSocket();
    m_auth.ResetNtlm();
    m_connected = false;
    // A code differs from another of the same TLS version only in SSL 2 and SSL 3, which this
    // system does not have: they go together.
    const int version = m_code ? tlsVersionOf(m_code) : -1;
    for (int c = 1; c <= 15; ++c)
        if (c == m_code || tlsVersionOf(c) == version) m_mask &= ~(1u << (c - 1));
}

bool tHttpsClient::SetProtocolCode(int value) {
    if (m_connected) return false;
    m_code = value <= 0 || value > 15 ? 15 : value;
    m_flexible = false;
    return true;
}

bool tHttpsClient::SetTryProtocols(bool on) {
    if (m_connected) return false;
    m_try = on;
    return true;
}

void tHttpsClient::SetURL(const char* url) {
    if (url && *url) m_url = url;
}

void tHttpsClient::SetClientCertificate(const char* certificate, const char* key, const char* passPhrase) {
    m_certificate = certificate ? certificate : "";
    m_key = key ? key : "";
    m_passPhrase = passPhrase ? passPhrase : "";
}

bool tHttpsClient::Connect(const tString& host, int port) {
    if (m_connected && m_socket) return true;
    if (!m_flexible && (m_mask == 0 || m_code == 0)) return false;  // every allowed code was tried
    if (!m_socket) {
        auto* s = new tSSLSocketClientAPI(host.c_str(), port);
        if (!m_certificate.IsEmpty() && !m_key.IsEmpty())
            s->SetClientCertificate(m_certificate.c_str(), m_key.c_str(), m_passPhrase.c_str());
        m_socket = s;
    }
    tSSLSocketClientAPI* s = ssl();
    if (!s) return false;
    if (!m_flexible) s->SetProtocol(m_code);
    if (!IsProxy() && (s->GetHandle() < 0 || s->GetLastErrorCode() != 0)) {
        setSocketError();
        return false;
    }
    bool ok;
    if (IsProxy()) {
        if (!m_tunnel || m_tunnel->GetHandle() < 0) {
            if (!OpenTunnel()) return false;
            s = ssl();
        }
        const int ms = m_timeout * 1000;
        m_tunnel->SetSockOpt(net::opt::LevelSocket, net::opt::ReceiveTimeout, &ms, sizeof ms);
        m_tunnel->SetSockOpt(net::opt::LevelSocket, net::opt::SendTimeout, &ms, sizeof ms);
        ok = s->ConnectWithProxy(m_tunnel);
    } else {
        const int ms = m_timeout * 1000;
        s->SetSockOpt(net::opt::LevelSocket, net::opt::ReceiveTimeout, &ms, sizeof ms);
        s->SetSockOpt(net::opt::LevelSocket, net::opt::SendTimeout, &ms, sizeof ms);
        ok = s->ConnectWT(m_timeout);
    }
    m_connected = ok;
    if (!ok) {
        setSocketError();
        return false;
    }
    const int on = 1;
    s->SetSockOpt(net::opt::LevelSocket, net::opt::KeepAlive, &on, sizeof on);
    s->SetSockOpt(net::opt::LevelTcp, net::opt::NoDelay, &on, sizeof on);
    return true;
}

void tHttpsClient::beginRequest(const char* url) {
    SetURL(url);
    // A connection left open by the previous request of this client stays in use.
    const bool open = m_connected && m_socket;
    ResetProtocols();
    m_connected = open;
    LookupProtocol();
    m_dropPending = false;
}

void tHttpsClient::beginAttempt() {
    if (!m_dropPending) {
        // A connection closed by the server is opened again with a fresh handshake.
        if (!m_socket) m_connected = false;
        return;
    }
    m_dropPending = false;
    DropProtocol();
    PickNextProtocol();
}

bool tHttpsClient::retryAfterFailure() {
    tSSLSocketClientAPI* s = ssl();
    if (!s || !s->IsClientMode() || !CanTryProtocols()) return false;
    m_dropPending = true;
    return true;
}

int tlsReceiveSome(tSSLSocketClientAPI& s, char* buffer, int size, int seconds, bool* timedOut) {
    // The TLS socket waits by itself (records without data, such as session tickets, do not end
    // the wait); 0 is the end of the connection when the socket reports an error (close notify or
    // a lost connection), else the time-out.
    *timedOut = false;
    const int n = s.Receive(buffer, size, 0, seconds);
    if (n > 0) return n;
    if (n < 0) return -1;
    if (s.HasError()) return 0;
    *timedOut = true;
    return -1;
}

int tHttpsClient::receiveSome(char* buffer, int size, bool* timedOut) {
    tSSLSocketClientAPI* s = ssl();
    if (!s) return tHttpClient::receiveSome(buffer, size, timedOut);
    return tlsReceiveSome(*s, buffer, size, m_timeout, timedOut);
}

void tHttpsClient::requestSent() {
    tSSLSocketClientAPI* s = ssl();
    if (!m_flexible && s && !s->HasError()) SSLConnectionInsert(m_url.c_str(), static_cast<unsigned char>(m_code));
}

// ---------------------------------------------------------------------------------------------
// tHttpProxyCore

tHttpProxyCore::tHttpProxyCore(const char* proxyHost, int proxyPort, const char* proxyUser, const char* proxyPassword)
    : m_proxyHost(proxyHost ? proxyHost : ""), m_proxyPort(proxyPort), m_proxyUser(proxyUser ? proxyUser : ""),
      m_proxyPassword(proxyPassword ? proxyPassword : "") {}

tHttpProxyCore::~tHttpProxyCore() = default;

bool tHttpProxyCore::ParseProxyHeaderLine(const tString& line, const tString& received, bool& close) {
    tString v, original;
    if (tHttpClient::headerValue(line, received, "proxy-connection:", v)) {
        m_proxyConnection = v;
        if (v == "close") close = true;
        return true;
    }
    if (tHttpClient::headerValue(line, received, "proxy-authenticate:", v, &original)) {
        m_proxyAuth.Parse(v, original);
        return true;
    }
    return false;
}

bool tHttpProxyCore::ProxyAuthorizationHeader(tString& request, const char* method, const tString& uri) {
    return m_proxyAuth.AppendCredentials(request, "Proxy-Authorization", method, uri, m_proxyUser, m_proxyPassword);
}

// ---------------------------------------------------------------------------------------------
// tHttpsProxyClient

tHttpsProxyClient::tHttpsProxyClient(const char* proxyHost, int proxyPort, const char* proxyUser,
                                     const char* proxyPassword, int timeoutSeconds)
    : tHttpProxyCore(proxyHost, proxyPort, proxyUser, proxyPassword), tHttpsClient(timeoutSeconds) {}

tHttpsProxyClient::~tHttpsProxyClient() = default;

bool tHttpsProxyClient::ParseURL(const tString& url) {
    if (!tHttpsClient::ParseURL(url)) return false;
    if (!m_tunnelEstablished) {
        m_savedPath = m_path;
        m_path = url;
    }
    return true;
}

bool tHttpsProxyClient::ReadBody() {
    // A tunnel that is open has no body: the bytes that follow are the TLS handshake's.
    if (m_methodText == "CONNECT" && m_status >= 200 && m_status < 300) return true;
    return tHttpsClient::ReadBody();
}

bool tHttpsProxyClient::AuthorizationHeader(tString& request, const char* method) {
    // The proxy sees only its own credentials, the server only its own.
    if (m_methodText == "CONNECT") return ProxyAuthorizationHeader(request, method, m_requestTarget);
    return tHttpsClient::AuthorizationHeader(request, method);
}

bool tHttpsProxyClient::ParseHeaderLine(const tString& line, const tString& received) {
    return tHttpsClient::ParseHeaderLine(line, received) || ParseProxyHeaderLine(line, received, m_close);
}

bool tHttpsProxyClient::OpenTunnel() {
    m_methodText = "CONNECT";
    const tString method = m_method;  // the request waiting for the tunnel
    m_method = "CONNECT";
    tSocket* kept = m_socket;
    m_socket = nullptr;
    const tString target = authority(true);
    tString head = "CONNECT ";
    head += target;
    head += " HTTP/1.1\r\nHost: ";
    head += target;
    head += "\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 0\r\n";
    m_requestTarget = target;
    const bool ok = requestTunnel(m_proxyHost, m_proxyPort, head, m_proxyAuth);
    m_methodText = "";
    m_method = method;
    if (!ok) {
        closeSocket();
        m_socket = kept;
        return false;
    }
    delete m_tunnel;
    m_tunnel = m_socket;
    m_socket = kept;
    m_tunnelEstablished = true;
    return true;
}

template <typename Run>
bool tHttpsProxyClient::throughProxy(Run run) {
    for (int counter = 0;; ++counter) {
        if (!m_tunnelEstablished && !OpenTunnel()) return false;
        const bool result = run();
        if (m_status != 407 || counter == 10) return result;
        m_proxyAuth.requested = true;
    }
}

bool tHttpsProxyClient::Get(const char* url, const char* query, tString& body) {
    if (!ParseURL(url ? url : "")) return false;
    return throughProxy([&] { return tHttpsClient::Get(url, query, body); });
}

bool tHttpsProxyClient::Post(const char* url, const char* query, const tString& body, tString& out) {
    if (!ParseURL(url ? url : "")) return false;
    return throughProxy([&] { return tHttpsClient::Post(url, query, body, out); });
}

bool tHttpsProxyClient::PostFile(const char* url, const char* query, const char* path, tString& out) {
    return PostFileWithType(url, query, path, "text/xml", out);
}

bool tHttpsProxyClient::PostFileWithType(const char* url, const char* query, const char* path,
                                         const char* contentType, tString& out) {
    // The tunnel needs the target's host and port before anything else.
    if (!ParseURL(url ? url : "")) return false;
    return throughProxy([&] { return tHttpsClient::PostFileWithType(url, query, path, contentType, out); });
}
