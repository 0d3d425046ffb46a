// The HSM set-up: joins the token context to the SSL settings, so that TLS connections take
// their client key and certificate from the token.
#include "lib_comm/pkcs11.h"
#include "lib_comm/sslconfig.h"

#include "lib_base/logging.h"

namespace {

constexpr int LevelError = 3, LevelWarn = 4, LevelInfo = 6;

} // namespace

#define sslLog(level, ...) logPrintf("logmsg", 16, level, -1, nullptr, nullptr, __VA_ARGS__)

int configureHSM() {
    tWaiting guard(&sslConfigLock());
    tSSLConfig& c = GetSSLConfig();
    if (!c.hsm) return 0;
    sslLog(LevelInfo, "\n[INFO ][SSL] Configuring to use HSM\n");
    if (c.modulePath.IsEmpty()) {
        sslLog(LevelError, "\n[ERROR][SSL] Criptoki Module Path not supplied\n");
        return 0;
    }
    Pkcs11SetModule(c.modulePath.c_str());
    sslLog(LevelInfo, "\n[INFO ][SSL] \tCriptoki Path : supplied (%s)\n", c.modulePath.c_str());
    // A given pass phrase is the token's PIN (its value is never logged). The built-in default is
    // never tried on a token: without a given one the token is asked without a PIN (a token that
    // needs one then refuses the request, and its retries stay untouched).
    if (const char* pin = c.TokenPin()) {
        Pkcs11SetPin(pin);
        sslLog(LevelInfo, "\n[INFO ][SSL] \tPIN : supplied\n");
    } else {
        Pkcs11SetPin(nullptr);
        sslLog(LevelWarn, "\n[WARN ][SSL] PIN not supplied\n");
    }
    if (c.verbose) {
        sslLog(LevelInfo, "\n[INFO ][SSL] \tVERBOSE : ENABLE\n");
        Pkcs11SetVerbose();
    } else {
        sslLog(LevelInfo, "\n[INFO ][SSL] \tVERBOSE : DISABLE\n");
    }
    if (c.keyFiles[2].IsEmpty()) {
        sslLog(LevelWarn, "\n[WARN ][SSL] Private Key Client not supplied\n");
        return 0;
    }
    sslLog(LevelInfo, "\n[INFO ][SSL] \tPrivate Key Client: ENABLE (%s)\n", c.keyFiles[2].c_str());
    if (c.certificateFiles[2].IsEmpty()) {
        sslLog(LevelWarn, "\n[WARN ][SSL] Certificate Client not supplied\n");
        return 0;
    }
    sslLog(LevelInfo, "\n[INFO ][SSL] \tCertificate Client : ENABLE (%s)\n", c.certificateFiles[2].c_str());
    const int result = Pkcs11Init();
    if (result < 1) {
        sslLog(LevelWarn, "\n[WARN ][SSL] Status HSM : DISABLE\n");
        // Connections then use no token rather than a module that cannot be used.
        c.hsm = false;
    } else {
        sslLog(LevelInfo, "\n[INFO ][SSL] Status HSM : ENABLE\n");
    }
    return result;
}

int HSMInitialize(const tString& modulePath) {
    tWaiting guard(&sslConfigLock());
    if (!modulePath.IsEmpty()) GetSSLConfig().modulePath = modulePath.c_str();
    return configureHSM();
}
