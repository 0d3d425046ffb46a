#pragma once
// The earlier build's HTTP clients of the HTTPS requests (the HSM hook's GET and POST), in place of
// tHttpsClient and tHttpsProxyClient. Requests, replies and authentication are tHttpClient's; what
// differs is where TLS is decided and how a connection is made:
// - r11572::tHttpClient speaks TLS for "https:" URLs (default port 443) and plain HTTP for "http:"
//   and scheme-less ones (default port 80). One connect attempt, one TLS handshake: no other
//   protocol is tried after a failure.
// - r11572::tHttpProxyClient goes through an HTTP proxy: a plain target as one request to the proxy
//   with the whole URL as its target; an HTTPS target through a "CONNECT host:port HTTP/1.0" tunnel
//   whose TLS handshake is made at once. A 407 is answered with the proxy's credentials up to five
//   tunnel requests, and up to eleven requests in all. The proxy's credentials go only to the
//   proxy (the CONNECT, or a request the proxy forwards), never inside a tunnel.
#include "lib_comm/httpsclient.h"

#include <memory>

struct THttpsClientSpec;

namespace r11572 {

class tHttpClient : public ::tHttpClient {
public:
    explicit tHttpClient(int timeoutSeconds);

    bool ParseURL(const tString& url) override;
    int DefaultPort() const override { return m_tls ? 443 : 80; }
    bool Connect(const tString& host, int port) override;
    // The client identity of the TLS connections (used when certificate and key are both given).
    void SetClientCertificate(const char* certificate, const char* key, const char* passPhrase);

    bool UsesTls() const { return m_tls; }

protected:
    int receiveSome(char* buffer, int size, bool* timedOut) override;
    // A TLS socket made for the client (with its identity); an address only when `port` is given.
    tSSLSocketClientAPI* newTlsSocket(const tString& host, int port) const;

    bool m_tls = false;
    tString m_certificate;
    tString m_key;
    tString m_passPhrase;
};

class tHttpProxyClient : public tHttpProxyCore, public tHttpClient {
public:
    tHttpProxyClient(const char* proxyHost, int proxyPort, const char* proxyUser, const char* proxyPassword,
                     int timeoutSeconds);

    bool IsProxy() const override { return true; }
    bool ParseURL(const tString& url) override;
    bool ReadBody() override;
    bool Connect(const tString& host, int port) override;
    bool Get(const char* url, const char* query, tString& body) override;
    bool Post(const char* url, const char* query, const tString& body, tString& out) override;
    bool PostFile(const char* url, const char* query, const char* path, tString& out) override;
    bool PostFileWithType(const char* url, const char* query, const char* path, const char* contentType,
                          tString& out) override;
    bool AuthorizationHeader(tString& request, const char* method) override;
    bool ParseHeaderLine(const tString& line, const tString& received) override;
    // The CONNECT exchange and the TLS handshake over the tunnel; on success the TLS socket is the
    // connection.
    bool OpenTunnel() override;

    bool TunnelOpen() const { return m_tunnelOpen && m_socket; }

private:
    template <typename Run>
    bool throughProxy(Run run);

    bool m_targetTls = false;
    bool m_tunnelOpen = false;
    tString m_target;      // the request target sent: the whole URL
    tString m_lastMethod;  // "CONNECT" while a tunnel request is under way
};

// The maker the HSM hook uses under the earlier build.
std::unique_ptr<::tHttpClient> makeClient(const THttpsClientSpec& spec);

} // namespace r11572

// Installs the earlier clients for the HSM hook; they serve while the process runs as the earlier
// build.
void installEarlierHttpClients();
