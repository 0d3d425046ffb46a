#pragma once
// TLS over the blocking sockets: tSSLSocketAPI (server side and the common machinery) and
// tSSLSocketClientAPI (client side, with an optional client certificate). OpenSSL 3 does the
// cryptography; the settings come from a copy of the process-wide tSSLConfig (sslconfig.h).
//
// - The client verifies the server: its chain against the system trust store plus the CA file of
//   the settings, and its name against the host the socket was made for (also through a proxy
//   tunnel, where the host, not the proxy, is the TLS server name). The "sslverify" setting turns
//   this off for one connection; the log says so once per connection.
// - A handshake counts as done only when OpenSSL reports it complete. Every failure sets the error
//   flag (HasError) and a clear text (GetLastErrorText, code -1).
// - The socket handle belongs to tSocket, which closes it once; the TLS session never does.
// - Sent and received data, keys and the pass phrase never reach a log line or the trace.
#include "lib_comm/sockets.h"
#include "lib_comm/sslconfig.h"

struct ssl_st;
struct ssl_ctx_st;
struct ssl_method_st;
struct x509_st;
struct evp_pkey_st;

class tSSLSocketAPI : public tSocket {
public:
    // Indexes of SetOption.
    enum : int {
        OptSSL2 = 0, OptSSL3 = 1, OptTLSVersion = 2, OptDHFromFile = 3, OptDHDefault = 4, OptSessionCache = 5,
        OptCAInvalid = 6, OptBugs = 7, OptState = 8, OptPassPhrase = 9, OptCertificateFile = 10, OptKeyFile = 11,
        OptDHFile = 12, OptCopyGlobal = 13, OptHSM = 14, OptVerbose = 15, OptModulePath = 16, OptCipherList = 17,
        OptTryProtocols = 18,
        // Settings of this system.
        OptVerifyPeer = 19, OptCAFile = 20, OptMinVersion = 21, OptMaxVersion = 22,
    };

    tSSLSocketAPI();
    tSSLSocketAPI(const char* host, int port, int type = 1);
    ~tSSLSocketAPI() override;

    // tSocket operations with TLS.
    bool ShutDown(int how) override;
    bool Connect() override;
    bool ConnectWT(int seconds) override;
    tSocket* AcceptWT(int seconds) override;
    tSocket* AcceptSslWT(int seconds) override;
    // The server handshake on this (accepted) socket.
    bool AcceptSsl() override;
    int Send(const void* data, int length, int flags) override;
    using tSocket::Receive;
    int Receive(void* buffer, int size, int flags, int seconds) override;
    // ReceiveLine is tSocket's, over this class's Receive.
    bool WaitForReceive(int seconds, int microseconds) override;
    int SendTo(const sockaddr_in* to, const void* data, int length) override;
    int ReceiveFrom(sockaddr_in* from, void* buffer, int size) override;
    bool Initialize() override { return Initialize(true); }
    bool IsSecure() const override { return true; }
    int GetLastErrorText(tString& text) const override;
    void SetLastError(int code, const char* operation) override;

    virtual int CheckError(int result, ssl_st* session);
    virtual void CloseSession();
    virtual void FreeSession();
    virtual void ResetVerify();
    // The OpenSSL method; also checks the protocol fields (null when none can be used).
    virtual const ssl_method_st* ChooseMethod();
    // One field of the embedded settings; ignored once the context exists. `slot` is the
    // certificate or key slot (0-3) for options 10 and 11.
    virtual void SetOption(int index, int value, const char* text = nullptr, int slot = 0);
    // The TLS handshake over a socket connected through a proxy tunnel; the tunnel's handle moves
    // to this socket. The TLS server name stays this socket's host.
    virtual bool ConnectWithProxy(tSocket* tunnel);
    virtual bool SetCertificateFiles(const char* certificate, const char* key);
    virtual bool SetCertificates(int index);
    virtual bool LoadDHParameters(const char* file);
    virtual void StatusReport(tString& text);
    virtual void SetProtocol(int code);
    virtual bool Reopen();
    virtual bool HasError() const { return m_error; }
    virtual bool IsClientMode() const { return m_clientMode; }
    // Builds the context and the session over this socket's handle.
    virtual bool Initialize(bool reset);

    const tSSLConfig& Config() const { return m_config; }
    const tString& Host() const { return m_host; }
    // The negotiated protocol ("TLSv1.3"), empty before a handshake.
    const char* ProtocolVersion() const;

protected:
    // Shared by both sides: context, options, versions, verification, certificates, session.
    bool buildContext(bool server);
    bool buildSession();
    bool handshake(const char* okText, const char* failedText);
    bool fail(const char* logText, const char* errorText);
    void info(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual const char* className() const { return "tSSLSocketAPI"; }
    virtual int certificateSlot() const { return 0; }

    const ssl_method_st* m_method = nullptr;
    ssl_ctx_st* m_context = nullptr;
    ssl_st* m_session = nullptr;
    tString m_host;
    int m_port = 0;
    tSSLConfig m_config;
    int m_verifyMode = 0;
    int m_sessionIdContext = 1;
    bool m_configured = false;
    bool m_error = false;
    bool m_clientMode = false;
    bool m_server = false;
    bool m_handshakeDone = false;
    tString m_errorText;
};

class tSSLSocketClientAPI : public tSSLSocketAPI {
public:
    tSSLSocketClientAPI(const char* host, int port, int type = 1);
    // A socket without an address, for a handshake over a proxy tunnel (ConnectWithProxy):
    // `serverName` is the TLS server name sent and the name its certificate must carry.
    explicit tSSLSocketClientAPI(const char* serverName);

    virtual bool set_cert_key_stuff(ssl_ctx_st* context, x509_st* certificate, evp_pkey_st* key);
    virtual evp_pkey_st* load_key(const char* path, const char* passPhrase);
    virtual x509_st* load_cert(const char* path, const char* passPhrase);
    // The client identity handed over by the caller (certificate, key, pass phrase).
    virtual void SetClientCertificate(const char* certificate, const char* key, const char* passPhrase);

    using tSSLSocketAPI::Initialize;
    bool Initialize(bool reset) override;
    bool SetCertificates(int index) override;

protected:
    const char* className() const override { return "tSSLSocketClientAPI"; }
    int certificateSlot() const override { return 2; }

    tString m_wsCertificate;
    tString m_wsKey;
    tString m_wsPassPhrase;
};
