#include "lib_comm/sslconfig.h"

#include "lib_base/buildvariant.h"
#include "lib_base/logging.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>

namespace {

// Protocol code -> (SSL 2, SSL 3, TLS version), codes 1 to 15.
struct CodeFields {
    bool ssl2, ssl3;
    int tls;
};
constexpr CodeFields Codes[16] = {
    {false, false, 1}, // 0: not a code (SetProtocol takes it as 13)
    {true, false, 0},  {true, true, 0},  {false, true, 0},  {true, false, 1}, {true, false, 2},
    {true, false, 3},  {true, true, 1},  {true, true, 2},   {true, true, 3},  {false, true, 1},
    {false, true, 2},  {false, true, 3}, {false, false, 1}, {false, false, 2}, {false, false, 3},
};

int openSSLVersion(int v) {
    switch (v) {
    case tSSLConfig::Tls10: return TLS1_VERSION;
    case tSSLConfig::Tls11: return TLS1_1_VERSION;
    case tSSLConfig::Tls12: return TLS1_2_VERSION;
    case tSSLConfig::Tls13: return TLS1_3_VERSION;
    default: return 0;
    }
}

bool parseVersion(const char* text, int* out) {
    static const char* names[] = {"", "1.0", "1.1", "1.2", "1.3"};
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(text ? text : "", names[i]) == 0) {
            *out = i;
            return true;
        }
    return false;
}

std::map<std::string, unsigned char>& connectionList() {
    static std::map<std::string, unsigned char> list;
    return list;
}

std::string lowered(const char* url) {
    std::string key = url ? url : "";
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

void info(const char* format, int value) { logPrintf("logmsg", 16, 6, -1, nullptr, nullptr, format, value); }

} // namespace

tSSLConfig::tSSLConfig() : passPhrase(DefaultPassPhrase) {}

bool tSSLConfig::SetMinVersion(const char* text) { return parseVersion(text, &minVersion); }
bool tSSLConfig::SetMaxVersion(const char* text) { return parseVersion(text, &maxVersion); }

bool tSSLConfig::CipherListUsable(const char* text) {
    if (!text || !*text) return false;
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context) return false;
    const bool usable = SSL_CTX_set_cipher_list(context, text) == 1;
    SSL_CTX_free(context);
    // The failed call leaves its reason queued; it must not show up as the next TLS error.
    ERR_clear_error();
    return usable;
}

void tSSLConfig::SetPassPhrase(const char* text) {
    if (!text || !*text) return;
    passPhrase = text;
    passPhraseGiven = true;
}

unsigned char tSSLConfig::ProtocolCode() const {
    for (int code = 1; code <= 15; ++code)
        if (Codes[code].ssl2 == ssl2 && Codes[code].ssl3 == ssl3 && Codes[code].tls == tlsVersion)
            return static_cast<unsigned char>(code);
    return 13;
}

void tSSLConfig::SetProtocol(int code) {
    if (code < 1 || code > 15) code = 13;
    ssl2 = Codes[code].ssl2;
    ssl3 = Codes[code].ssl3;
    tlsVersion = Codes[code].tls;
}

void tSSLConfig::ClearProtocol() {
    ssl2 = ssl3 = false;
    tlsVersion = 0;
}

const char* tSSLConfig::VersionName(int version) {
    switch (version) {
    case TLS1_VERSION: return "TLS1.0";
    case TLS1_1_VERSION: return "TLS1.1";
    case TLS1_2_VERSION: return "TLS1.2";
    case TLS1_3_VERSION: return "TLS1.3";
    default: return "any";
    }
}

bool tSSLConfig::VersionRange(int* minimum, int* maximum, tString* error) const {
    int lo = openSSLVersion(minVersion), hi = openSSLVersion(maxVersion);
    char text[200];
    if (tlsVersion == 0 && (ssl2 || ssl3)) {
        std::snprintf(text, sizeof text, "Protocol code %u asks only for %s, which this system does not have",
                      ProtocolCode(), ssl2 && ssl3 ? "SSL 2 and SSL 3" : ssl2 ? "SSL 2" : "SSL 3");
        if (error) *error = text;
        return false;
    }
    if (tlsVersion != 0) {
        int pinned = openSSLVersion(tlsVersion);
        if ((lo && pinned < lo) || (hi && pinned > hi)) {
            std::snprintf(text, sizeof text, "Protocol code %u asks for %s, outside the allowed versions (%s to %s)",
                          ProtocolCode(), VersionName(pinned), VersionName(lo), VersionName(hi));
            if (error) *error = text;
            return false;
        }
        lo = hi = pinned;
    } else if (lo && hi && lo > hi) {
        if (error) *error = "The minimum TLS version of the settings is above the maximum";
        return false;
    }
    *minimum = lo;
    *maximum = hi;
    return true;
}

tCriticalSection& sslConfigLock() {
    static tCriticalSection lock;
    return lock;
}

tCriticalSection& sslLibraryLock() {
    static tCriticalSection lock;
    return lock;
}

tSSLConfig& GetSSLConfig() {
    tWaiting guard(&sslConfigLock());
    static tSSLConfig config;
    return config;
}

tSSLConfig& SSLConfigure(bool ssl2, bool ssl3, int tlsVersion, const char* passPhrase, const char* clientCertificate,
                         const char* clientKey, bool hsm, bool verbose, bool bugs, bool state,
                         const char* secondClientCertificate, bool tryProtocols) {
    tWaiting guard(&sslConfigLock());
    tSSLConfig& c = GetSSLConfig();
    c.ssl2 = ssl2;
    c.ssl3 = ssl3;
    c.tlsVersion = sslDialect().messageTls(tlsVersion);
    c.bugs = bugs;
    c.state = state;
    c.tryProtocols = tryProtocols;
    c.hsm = hsm;
    c.verbose = verbose;
    c.SetPassPhrase(passPhrase);
    c.certificateFiles[2] = clientCertificate && *clientCertificate ? clientCertificate : "";
    c.keyFiles[2] = clientKey && *clientKey ? clientKey : "";
    c.certificateFiles[3] = secondClientCertificate && *secondClientCertificate ? secondClientCertificate : "";
    sslDialect().logSettings(c);
    return c;
}

// --- the dialect of this build ----------------------------------------------------------------------

namespace {

const tSSLDialect laterDialect;
std::atomic<const tSSLDialect*> installedDialect{nullptr};

} // namespace

tSSLDialect::~tSSLDialect() = default;

const char* tSSLDialect::text(Text which) const {
    switch (which) {
    case CiphersLine: return "\n[INFO ][SSL] SSL CIPHERS %s";
    case ConnectStart: return "\n[INFO ][SSL] [tSSLSocketAPI][Connect] Connecting SSL.";
    case ContextFailed: return "\n[ERROR][SSL] Failed to initialize Context SSL.\n";
    case HandshakeFailed: return "\n[ERROR][SSL] Failed Handshake SSL.\n";
    case SessionReused: return "\n[INFO ][SSL] Reused session-id.";
    case ConnectOk: return "\n[INFO ][SSL] [tSSLSocketAPI][Connect] Connecting SSL OK.\n";
    case ProxyStart: return "\n[INFO ][SSL] [tSSLSocketAPI][Connect] Connecting SSL with Proxy.";
    case ProxyHandshakeFailed: return "\n[ERROR][SSL] Failed Handshake SSL.\n";
    case ProxyOk: return "\n[INFO ][SSL] [tSSLSocketAPI][Connect] Connecting SSL with Proxy OK.\n";
    }
    return "";
}

tString tSSLDialect::protocolsLine(const char* className, const tSSLConfig& config) const {
    tString line;
    line.sprintf("\n[INFO ][SSL] [%s][Initialize] SSL2 (%d), SSL3 (%d), TLS1 (%d)", className, int(config.ssl2),
                 int(config.ssl3), config.tlsVersion);
    return line;
}

bool tSSLDialect::versionRange(const tSSLConfig& config, int* minimum, int* maximum, tString* why) const {
    return config.VersionRange(minimum, maximum, why);
}

void tSSLDialect::logSettings(const tSSLConfig& c) const {
    if (!c.verbose) return;
    info("\n[INFO ][SSL] SSL2:    %d", c.ssl2);
    info("\n[INFO ][SSL] SSL3:    %d", c.ssl3);
    info("\n[INFO ][SSL] TLS1:    %d", c.tlsVersion);
    info("\n[INFO ][SSL] HSM:     %d", c.hsm);
    info("\n[INFO ][SSL] Verbose: %d", c.verbose);
    info("\n[INFO ][SSL] Bugs:    %d", c.bugs);
    info("\n[INFO ][SSL] State:   %d", c.state);
    logPrintf("logmsg", 16, 6, -1, nullptr, nullptr, "\n[INFO ][SSL] Try Protocols:   %u", unsigned(c.tryProtocols));
    if (!c.certificateFiles[2].IsEmpty())
        logPrintf("logmsg", 16, 6, -1, nullptr, nullptr, "\n[INFO ][SSL] Cert client:  %s", c.certificateFiles[2].c_str());
    if (!c.keyFiles[2].IsEmpty())
        logPrintf("logmsg", 16, 6, -1, nullptr, nullptr, "\n[INFO ][SSL] Key client:  %s", c.keyFiles[2].c_str());
    if (!c.certificateFiles[3].IsEmpty())
        logPrintf("logmsg", 16, 6, -1, nullptr, nullptr, "\n[INFO ][SSL] Second Cert client:  %s",
                  c.certificateFiles[3].c_str());
}

const tSSLDialect& sslDialect() {
    const tSSLDialect* d = installedDialect.load(std::memory_order_acquire);
    return d && isEarlierBuild() ? *d : laterDialect;
}

void setSSLDialect(const tSSLDialect* dialect) { installedDialect.store(dialect, std::memory_order_release); }

bool SSLConnectionLookup(const char* url, unsigned char* code) {
    tWaiting guard(&sslLibraryLock());
    auto it = connectionList().find(lowered(url));
    if (code) *code = it == connectionList().end() ? 0 : it->second;
    return it != connectionList().end();
}

bool SSLConnectionInsert(const char* url, unsigned char code) {
    if (!url) {
        logPrintf("logmsg", 16, 3, -1, nullptr, nullptr,
                  "\n[ERROR][SSL] Failed to insert URL %s, protocol %u, into SSL connection list!\n", "(null)",
                  unsigned(code));
        return false;
    }
    tWaiting guard(&sslLibraryLock());
    connectionList()[lowered(url)] = code;
    return true;
}

void SSLConnectionClear() {
    tWaiting guard(&sslLibraryLock());
    connectionList().clear();
}

void initSSLThreadLocks() {
    tWaiting guard(&sslLibraryLock());
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
}

void releaseSSLThreadLocks() {}

void sslCleanup() {
    releaseSSLThreadLocks();
    {
        tWaiting guard(&sslConfigLock());
        GetSSLConfig() = tSSLConfig();
    }
    SSLConnectionClear();
}
