// Before any Qt header: the token layer has members named like Qt's keyword macros.
#include "lib_comm/pkcs11.h"

#include "remote/services/hsmhook.h"

#include "lib_base/appseam.h"
#include "lib_base/bounds.h"
#include "lib_base/buildvariant.h"
#include "lib_base/generalfunc.h"
#include "lib_base/stringlist.h"
#include "lib_base/variant.h"
#include "lib_comm/httpsclient.h"
#include "lib_comm/sslconfig.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

tString extractHost(const tString& text) {
    std::string host(text.c_str());
    if (size_t p = host.find("://"); p != std::string::npos) host.erase(0, p + 3);
    if (size_t p = host.find('/'); p != std::string::npos) host.resize(p);
    // The user part goes before the port: "user:pw@host:port" must give the host, not the user.
    if (size_t p = host.find('@'); p != std::string::npos) host.erase(0, p + 1);
    if (size_t p = host.find(':'); p != std::string::npos) host.resize(p);
    return tString(host.c_str());
}

namespace {

std::atomic<THttpsClientMaker> installedMaker{nullptr};

} // namespace

void setHttpsClientMaker(THttpsClientMaker maker) { installedMaker.store(maker); }

std::unique_ptr<tHttpClient> makeHttpsClient(const THttpsClientSpec& spec) {
    if (THttpsClientMaker maker = installedMaker.load(); maker && isEarlierBuild()) return maker(spec);
    std::unique_ptr<tHttpsClient> client;
    if (spec.proxyHost)
        client = std::make_unique<tHttpsProxyClient>(spec.proxyHost, spec.proxyPort, spec.proxyUser, spec.proxyPassword,
                                                     spec.timeout);
    else
        client = std::make_unique<tHttpsClient>(spec.timeout);
    client->SetClientCertificate(spec.certificate, spec.key, spec.passPhrase);
    return client;
}

THSMHook::THSMHook(TTerminalMessageHook& session) : TMessageHook(1, static_cast<TMessageHook*>(&session)) {}

THSMHook::~THSMHook() = default;

bool THSMHook::useProxy(const tString& url) const {
    if (!m_proxyInUse) return false;
    if (m_noProxy.IsEmpty()) return true;
    const tString host = extractHost(url);
    std::string_view list(m_noProxy.c_str());
    for (;;) {
        const size_t comma = list.find(',');
        const std::string entry(list.substr(0, comma));
        if (wildcardMatch(host.c_str(), extractHost(tString(entry.c_str())).c_str())) return false;
        if (comma == std::string_view::npos) return true;
        list.remove_prefix(comma + 1);
    }
}

namespace {

// The answer of both request kinds.
struct RequestFields {
    const tString& url;
    const tString& certFile;
    const tString& keyFile;
    const tString& passPhrase;
    const tString& query;
    int32_t timeout;
    const tVariantList& headers;
    bool& succeeded;
    tString& response;
    tString& rawResponse;
};

}  // namespace

void THSMHook::request(TReceiveMessage& message, bool post) {
    auto fieldsOf = [&]() -> RequestFields {
        if (post) {
            auto& m = static_cast<MESSAGE_ZR_HTTPSPOST&>(message);
            return {m.url, m.certFile, m.keyFile, m.passPhrase, m.query, m.timeout, m.headers,
                    m.succeeded, m.response, m.rawResponse};
        }
        auto& m = static_cast<MESSAGE_ZR_HTTPSGET&>(message);
        return {m.url, m.certFile, m.keyFile, m.passPhrase, m.query, m.timeout, m.headers,
                m.succeeded, m.response, m.rawResponse};
    };
    RequestFields r = fieldsOf();
    r.succeeded = false;
    r.response = "";
    THttpsClientSpec spec;
    // The request runs on the GUI thread while the server waits for it: at most as long as a
    // broker's reply may take (0 or less keeps the client's default).
    spec.timeout = r.timeout > 0 ? lfbounds::within(r.timeout, 1, lfbounds::kMaxNetworkWaitSeconds, "THSMHook",
                                                    "request time-out")
                                 : r.timeout;
    spec.certificate = r.certFile.c_str();
    spec.key = r.keyFile.c_str();
    spec.passPhrase = r.passPhrase.c_str();
    if (useProxy(r.url)) {
        // A port the proxy cannot have fails the request instead of wrapping round.
        if (m_proxyPort < 1 || m_proxyPort > 65535) {
            const std::string line = "[HSMHook] Proxy port " + std::to_string(m_proxyPort) + " out of range\n";
            writeLocalLog(line.c_str(), true);
            m_status = 0;
            m_statusText = "";
            return;
        }
        spec.proxyHost = m_proxyHost.c_str();
        spec.proxyPort = m_proxyPort;
        spec.proxyUser = m_proxyUser.c_str();
        spec.proxyPassword = m_proxyPassword.c_str();
    }
    std::unique_ptr<tHttpClient> client = makeHttpsClient(spec);
    tStringList headers;
    for (const tVariant* v : r.headers) headers.Add(v && v->Type() == 'C' ? v->String() : tString());
    client->SetHeaders(&headers);
    client->SetCredentials(m_httpUser.c_str(), m_httpPassword.c_str());
    tString content;
    if (post) {
        const tString& body = static_cast<MESSAGE_ZR_HTTPSPOST&>(message).body;
        r.succeeded = client->Post(r.url.c_str(), r.query.c_str(), body, content);
    } else {
        r.succeeded = client->Get(r.url.c_str(), r.query.c_str(), content);
    }
    if (r.succeeded) r.response = content;
    client->GetResponse(r.rawResponse);
    m_status = client->GetStatus(m_statusText);
}

void THSMHook::ExecMessage(TReceiveMessage* message) {
    switch (message->code) {
    case MESSAGE_ZR_SETNOPROXYFOR::Code:
        m_noProxy = static_cast<MESSAGE_ZR_SETNOPROXYFOR&>(*message).hosts;
        return;
    case MESSAGE_ZR_SETPROXY::Code: {
        auto& m = static_cast<MESSAGE_ZR_SETPROXY&>(*message);
        m_proxyHost = m.host;
        m_proxyPort = m.port;
        m_proxyUser = m.user;
        m_proxyPassword = m.password;
        m_proxyInUse = !m_proxyHost.IsEmpty();
        return;
    }
    case MESSAGE_ZR_HTTPSSLCLIENT::Code: {
        auto& m = static_cast<MESSAGE_ZR_HTTPSSLCLIENT&>(*message);
        SSLConfigure(m.ssl2 != 0, m.ssl3 != 0, m.tlsVersion, m.passPhrase.c_str(), m.certFile.c_str(),
                     m.keyFile.c_str(), m.hsm != 0, m.verbose != 0, m.bugs != 0, m.state != 0, m.certFile2.c_str(),
                     false);
        return;
    }
    case MESSAGE_ZR_HSMINITIALIZE::Code: {
        auto& m = static_cast<MESSAGE_ZR_HSMINITIALIZE&>(*message);
        m.result = HSMInitialize(m.modulePath);
        return;
    }
    case MESSAGE_ZR_HSMSLOTLIST::Code:
        HSMSlotList(static_cast<MESSAGE_ZR_HSMSLOTLIST&>(*message).slotList);
        return;
    case MESSAGE_ZR_HSMOBJLIST::Code: {
        auto& m = static_cast<MESSAGE_ZR_HSMOBJLIST&>(*message);
        HSMObjList(m.slot, m.pin, m.objects);
        return;
    }
    case MESSAGE_ZR_HSMMODULUS::Code: {
        auto& m = static_cast<MESSAGE_ZR_HSMMODULUS&>(*message);
        m.found = HSMModulus(m.modulus, m.keySpec, m.pin);
        return;
    }
    case MESSAGE_ZR_HSMEXPONENT::Code: {
        auto& m = static_cast<MESSAGE_ZR_HSMEXPONENT&>(*message);
        m.found = HSMExponent(m.exponent, m.keySpec, m.pin);
        return;
    }
    case MESSAGE_ZR_HSMPRIVSIGN::Code: {
        auto& m = static_cast<MESSAGE_ZR_HSMPRIVSIGN&>(*message);
        m.error = "";
        m.signature = HSMPrivSign(m.keySpec, m.data, m.digest, m.error, m.pin);
        return;
    }
    case MESSAGE_ZR_HSMGETCERTFILE::Code: {
        auto& m = static_cast<MESSAGE_ZR_HSMGETCERTFILE&>(*message);
        m.written = HSMGetCertFile(m.certSpec, m.filePath, m.pin);
        return;
    }
    case MESSAGE_ZR_HTTPSETPASS::Code: {
        auto& m = static_cast<MESSAGE_ZR_HTTPSETPASS&>(*message);
        m_httpUser = m.user;
        m_httpPassword = m.password;
        return;
    }
    case MESSAGE_ZR_HTTPGETSTATUS::Code: {
        auto& m = static_cast<MESSAGE_ZR_HTTPGETSTATUS&>(*message);
        m.status = m_status;
        m.statusText = m_statusText;
        return;
    }
    case MESSAGE_ZR_HTTPSPOST::Code: request(*message, true); return;
    case MESSAGE_ZR_HTTPSGET::Code: request(*message, false); return;
    default: return;
    }
}
