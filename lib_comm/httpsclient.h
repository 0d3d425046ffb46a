#pragma once
// tHttpsClient: the requests of tHttpClient over TLS (tSSLSocketClientAPI), and tHttpsProxyClient,
// which reaches the HTTPS server through a CONNECT tunnel of an HTTP proxy.
//
// Protocol choice: with the settings' default (no protocol asked for) the connection is
// version-flexible TLS within the settings' minimum and maximum, and the TLS handshake itself finds
// the best version: there is no fallback. When the settings pin a protocol (a protocol code) and
// allow trying others, a failed handshake or send moves to the next lower code, but only through
// codes whose TLS version the settings allow (never SSL 2 or SSL 3, never below the minimum). A code
// remembered for a URL (the SSL connection list) is used only when it is not lower than the one
// the settings give, so one failed handshake never lowers later connections.
//
// Through a proxy: "CONNECT host:port HTTP/1.1" with a Host line; the CONNECT carries only the
// proxy's credentials (Basic, Digest or NTLM) and the requests inside the tunnel only the server's.
// A 407 is answered with credentials at most four times per tunnel.
#include "lib_comm/httpclient.h"

class tSSLSocketClientAPI;
class tSSLConfig;

// One read of a client over a TLS socket, as tHttpClient::receiveSome reads: > 0 bytes, 0 the end
// of the connection, -1 a time-out (`timedOut`) or a failure.
int tlsReceiveSome(tSSLSocketClientAPI& socket, char* buffer, int size, int seconds, bool* timedOut);

class tHttpsClient : public tHttpClient {
public:
    static constexpr unsigned FullMask = 0x7FFF;

    explicit tHttpsClient(int timeoutSeconds);
    ~tHttpsClient() override;

    int DefaultPort() const override { return 443; }
    bool Connect(const tString& host, int port) override;

    // Connected flag off, every code the settings allow back in the mask.
    virtual void ResetProtocols();
    // The code remembered for the URL, when the settings allow it and it is not a downgrade.
    virtual void LookupProtocol();
    // The highest code still in the mask.
    virtual void PickNextProtocol();
    // Closes the connection and takes the current code (and every code of the same TLS version)
    // out of the mask.
    virtual void DropProtocol();
    // Only while not connected; 0 and codes above 15 become 15.
    virtual bool SetProtocolCode(int code);
    virtual int GetProtocolCode() const { return m_code; }
    virtual bool SetTryProtocols(bool on);
    virtual bool GetTryProtocols() const { return m_try; }
    virtual void SetURL(const char* url);
    virtual const tString& GetURL() const { return m_url; }
    virtual bool IsConnected() const { return m_connected; }
    virtual bool CanTryProtocols() const { return m_try && !m_flexible && m_mask != 0; }
    virtual void SetClientCertificate(const char* certificate, const char* key, const char* passPhrase);

    unsigned ProtocolMask() const { return m_mask; }

protected:
    void beginRequest(const char* url) override;
    void beginAttempt() override;
    bool retryAfterFailure() override;
    void requestSent() override;
    int receiveSome(char* buffer, int size, bool* timedOut) override;
    tSSLSocketClientAPI* ssl() const;
    // The mask of the codes the settings allow (a TLS version within their limits).
    unsigned allowedCodes() const;
    static int tlsVersionOf(int code);

    bool m_try = false;
    bool m_connected = false;
    bool m_dropPending = false;
    unsigned m_mask = FullMask;
    bool m_flexible = false;  // the settings ask for no protocol: the handshake picks the version
    int m_code = 0;           // 0 while flexible, or when every allowed code was tried
    int m_configCode = 0;  // the code the settings give
    tString m_url;
    tString m_certificate;
    tString m_key;
    tString m_passPhrase;
    int m_minVersion = 0;
    int m_maxVersion = 0;
};

// What the proxy asks for and the state of its challenges.
class tHttpProxyCore {
public:
    tHttpProxyCore(const char* proxyHost, int proxyPort, const char* proxyUser, const char* proxyPassword);
    virtual ~tHttpProxyCore();
    // Appends the "Proxy-Authorization" line of the scheme the proxy asked for; false when the
    // request must not be sent.
    virtual bool ProxyAuthorizationHeader(tString& request, const char* method, const tString& uri);
    // The proxy's own header lines ("Proxy-Connection", "Proxy-Authenticate"), as ParseHeaderLine
    // gets them; `close` is set when the proxy asks to close the connection.
    bool ParseProxyHeaderLine(const tString& line, const tString& received, bool& close);

protected:
    tString m_proxyHost;
    int m_proxyPort;
    tAuthChallenge m_proxyAuth;  // the proxy's challenges
    tString m_proxyUser;
    tString m_proxyPassword;
    tString m_proxyConnection;
    tString m_savedPath;
};

class tHttpsProxyClient : public tHttpProxyCore, public tHttpsClient {
public:
    tHttpsProxyClient(const char* proxyHost, int proxyPort, const char* proxyUser, const char* proxyPassword,
                      int timeoutSeconds);
    ~tHttpsProxyClient() override;

    bool IsProxy() const override { return true; }
    bool ParseURL(const tString& url) override;
    bool ReadBody() override;
    bool Get(const char* url, const char* query, tString& body) override;
    bool Post(const char* url, const char* query, const tString& body, tString& out) override;
    bool PostFile(const char* url, const char* query, const char* path, tString& out) override;
    bool PostFileWithType(const char* url, const char* query, const char* path, const char* contentType,
                          tString& out) override;
    bool AuthorizationHeader(tString& request, const char* method) override;
    bool ParseHeaderLine(const tString& line, const tString& received) override;
    // The CONNECT exchange with the proxy; on success the proxy connection is the tunnel.
    bool OpenTunnel() override;

    bool TunnelEstablished() const { return m_tunnelEstablished; }

private:
    template <typename Run>
    bool throughProxy(Run run);

    bool m_tunnelEstablished = false;
    tString m_methodText;
};
