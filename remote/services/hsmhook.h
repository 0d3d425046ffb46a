#pragma once
// THSMHook: the session hook's sub-hook for the server's token and HTTPS requests. It hands them to
// the client's PKCS#11 operations and HTTP clients and fills the answers; the session hook sends
// them. The proxy, no-proxy list and HTTP credentials it keeps last as long as the session hook;
// the SSL settings and the token context it changes belong to the whole process. Runs on the GUI
// thread; an HTTPS request blocks it until the client returns (within the request's time-out).
// Passwords, PINs and pass phrases never reach a log.
#include "remote/messages/message_hook.h"

#include "lib_base/stringz.h"

#include <memory>

class TTerminalMessageHook;
class tHttpClient;

// What the client of one HTTPS request is made for: the proxy (none when its host is null), the
// request's time-out and client certificate.
struct THttpsClientSpec {
    const char* proxyHost = nullptr;
    int proxyPort = 0;
    const char* proxyUser = "";
    const char* proxyPassword = "";
    int timeout = 0;
    const char* certificate = "";
    const char* key = "";
    const char* passPhrase = "";
};
// Makes the client of one request. This build's are tHttpsClient and tHttpsProxyClient; another
// deliverable installs its own maker at start, which serves only while the process runs as that
// build (lib_base/buildvariant.h). Null installs this build's again.
using THttpsClientMaker = std::unique_ptr<tHttpClient> (*)(const THttpsClientSpec& spec);
void setHttpsClientMaker(THttpsClientMaker maker);
std::unique_ptr<tHttpClient> makeHttpsClient(const THttpsClientSpec& spec);

class THSMHook : public TMessageHook {
public:
    explicit THSMHook(TTerminalMessageHook& session);
    ~THSMHook() override;

    void ExecMessage(TReceiveMessage* message) override;

    // Whether a request to the URL goes through the proxy: never without a proxy host; always
    // with one and an empty no-proxy list; else not when the URL's host matches an entry's host.
    bool useProxy(const tString& url) const;
    int lastStatus() const { return m_status; }

private:
    void request(TReceiveMessage& message, bool post);

    tString m_httpUser;
    tString m_httpPassword;
    int32_t m_status = 0;
    tString m_statusText;
    bool m_proxyInUse = false;
    int32_t m_proxyPort = 0;
    tString m_proxyHost;
    tString m_proxyUser;
    tString m_proxyPassword;
    tString m_noProxy;
};

// The host of a URL or of a no-proxy entry: without scheme, path, user part ("user:pw@") and port.
tString extractHost(const tString& text);
