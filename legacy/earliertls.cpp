#include "legacy/earliertls.h"

#include "lib_base/logging.h"
#include "lib_comm/sslconfig.h"
#include "lib_comm/sslsocket.h"

#include <cstdio>

#include <openssl/ssl.h>

namespace {

void infoLine(const char* format, int value) { logPrintf("logmsg", 16, 6, -1, nullptr, nullptr, format, value); }

class EarlierDialect final : public tSSLDialect {
public:
    const char* text(Text which) const override {
        switch (which) {
        case CiphersLine: return "\n[INFO ][SSL] SSL CIPHERS %s\n";
        case ConnectStart: return "\n[INFO ][SSL] [tSSLSocketAPI][Connect] Connecting SSL";
        case ContextFailed: return "\n[ERROR][SSL] Failed to initialize Context SSL..\n";
        case HandshakeFailed: return "\n[ERROR][SSL] Failed Handshake SSL..\n";
        case SessionReused: return "\n[INFO ][SSL] Reused session-id\n";
        case ConnectOk: return "\n[INFO ][SSL] [tSSLSocketAPI][Connect] Connecting SSL Ok";
        case ProxyStart: return "\n[INFO ][SSL] [tSSLSocketAPI][Connect] Connecting SSL with Proxy";
        case ProxyHandshakeFailed: return "\n[ERROR][SSL] Failed Handshake SSL..\n";
        case ProxyOk: return "\n[INFO ][SSL] [tSSLSocketAPI][Connect] Connecting SSL with Proxy Ok";
        }
        return "";
    }

    tString protocolsLine(const char*, const tSSLConfig& c) const override {
        tString line;
        line.sprintf("\n[INFO ][SSL] [tSSLSocketAPI][Initialize] SSL2 (%d), SSL3 (%d), TLS1(%d)", int(c.ssl2),
                     int(c.ssl3), c.tlsVersion != 0 ? 1 : 0);
        return line;
    }

    bool namesMethod() const override { return false; }

    bool versionRange(const tSSLConfig& c, int* minimum, int* maximum, tString* why) const override {
        // The settings' own limits first.
        tSSLConfig limits = c;
        limits.ClearProtocol();
        int lo = 0, hi = 0;
        if (!limits.VersionRange(&lo, &hi, why)) return false;
        const bool tls1 = c.tlsVersion != 0;
        auto refuse = [why](const tString& text) {
            if (why) *why = text;
            return false;
        };
        char text[200];
        if (c.ssl2 != c.ssl3) {
            std::snprintf(text, sizeof text, "Only %s is asked for (SSL2 %d, SSL3 %d, TLS1 %d), which this system does not have",
                          c.ssl2 ? "SSL 2" : "SSL 3", int(c.ssl2), int(c.ssl3), int(tls1));
            return refuse(text);
        }
        if (!c.ssl2 && tls1) {
            if ((lo && TLS1_VERSION < lo) || (hi && TLS1_VERSION > hi)) {
                std::snprintf(text, sizeof text, "Only TLS 1.0 is asked for, outside the allowed versions (%s to %s)",
                              tSSLConfig::VersionName(lo), hi ? tSSLConfig::VersionName(hi) : "newest");
                return refuse(text);
            }
            *minimum = *maximum = TLS1_VERSION;
            return true;
        }
        // The negotiating method: every version the flags do not exclude, up to the newest.
        const int lowest = c.ssl2 && tls1 ? TLS1_VERSION : TLS1_1_VERSION;
        if (hi && hi < lowest) {
            std::snprintf(text, sizeof text, "No TLS version is left: TLS 1.0 is off and the allowed versions end at %s",
                          tSSLConfig::VersionName(hi));
            return refuse(text);
        }
        if (lo < lowest) lo = lowest;
        *minimum = lo;
        *maximum = hi;
        return true;
    }

    // That build read these from the process-wide record, not from the socket's copy.
    bool errorLines(const tSSLConfig&) const override {
        tWaiting guard(&sslConfigLock());
        return GetSSLConfig().verbose;
    }
    void refresh(tSSLConfig& copy) const override {
        tWaiting guard(&sslConfigLock());
        copy.cipherList = GetSSLConfig().cipherList;
    }

    // No cipher-list and no try-protocols option; the TLS option is TLS 1.0 on or off.
    bool hasOption(int index) const override { return index != tSSLSocketAPI::OptCipherList && index != tSSLSocketAPI::OptTryProtocols; }
    int optionTls(int value) const override { return value != 0 ? 1 : 0; }
    int messageTls(int value) const override { return value & 1; }

    void logSettings(const tSSLConfig& c) const override {
        infoLine("\n[INFO ][SSL] SSL2:    %d", c.ssl2);
        infoLine("\n[INFO ][SSL] SSL3:    %d", c.ssl3);
        infoLine("\n[INFO ][SSL] TLS1:    %d", c.tlsVersion != 0 ? 1 : 0);
        infoLine("\n[INFO ][SSL] HSM:     %d", c.hsm);
        infoLine("\n[INFO ][SSL] Verbose: %d", c.verbose);
        infoLine("\n[INFO ][SSL] Bugs:    %d", c.bugs);
        infoLine("\n[INFO ][SSL] State:   %d", c.state);
    }
};

const EarlierDialect earlierDialect;

} // namespace

void installEarlierTls() { setSSLDialect(&earlierDialect); }
