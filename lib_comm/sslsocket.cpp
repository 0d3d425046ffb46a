#include "lib_comm/sslsocket.h"

#include "lib_comm/pkcs11.h"

#include "lib_base/appseam.h"
#include "lib_base/cformat.h"
#include "lib_base/logging.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <pthread.h>

namespace {

void logLine(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logLine(int level, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    cVsnprintf(text, sizeof text, format, args);
    va_end(args);
    logPrintf("logmsg", 16, level, -1, nullptr, nullptr, "%s", text);
}
constexpr int LevelError = 3, LevelWarn = 4, LevelInfo = 6;

// OpenSSL writes to the socket with write(): a peer that has gone away must not end the program
// with SIGPIPE. The signal is blocked for the calling thread around each TLS call and a SIGPIPE
// raised meanwhile is taken off again.
class NoSigPipe {
public:
    NoSigPipe() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    ~NoSigPipe() {
        if (!m_wasPending) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                timespec none{0, 0};
                sigtimedwait(&m_pipe, nullptr, &none);
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }

private:
    sigset_t m_pipe, m_old;
    bool m_wasPending;
};

bool isAddressLiteral(const char* host) {
    unsigned char buffer[16];
    return inet_pton(AF_INET, host, buffer) == 1 || inet_pton(AF_INET6, host, buffer) == 1;
}

// The pass phrase of a PEM key: copied from the text given as the callback's data.
int passwordCallback(char* buffer, int size, int, void* data) {
    const char* phrase = static_cast<const char*>(data);
    if (!phrase || !buffer || size <= 0) return 0;
    int n = static_cast<int>(std::strlen(phrase));
    if (n > size) n = size;
    std::memcpy(buffer, phrase, static_cast<size_t>(n));
    return n;
}

void infoCallback(const SSL* session, int where, int value) {
    const char* side = (where & SSL_ST_CONNECT) ? "SSL_connect" : (where & SSL_ST_ACCEPT) ? "SSL_accept" : "undefined";
    if (where & SSL_CB_LOOP) logLine(LevelInfo, "\n[INFO ][SSL] %s:%s\n", side, SSL_state_string_long(session));
    if (where & SSL_CB_ALERT)
        logLine(LevelInfo, "\n[INFO ][SSL] SSL3 alert %s:%s:%s\n", (where & SSL_CB_READ) ? "read" : "write",
                SSL_alert_type_string_long(value), SSL_alert_desc_string_long(value));
    if (where & SSL_CB_EXIT) {
        if (value == 0) logLine(LevelInfo, "\n[INFO ][SSL] %s:failed in %s\n", side, SSL_state_string_long(session));
        else if (value < 0) logLine(LevelInfo, "\n[INFO ][SSL] %s:error in %s\n", side, SSL_state_string_long(session));
    }
}

// Reports a rejected certificate; the verdict is OpenSSL's, never overridden.
int verifyCallback(int ok, X509_STORE_CTX* store) {
    if (ok) return ok;
    char subject[256] = "";
    if (X509* current = X509_STORE_CTX_get_current_cert(store))
        X509_NAME_oneline(X509_get_subject_name(current), subject, sizeof subject);
    switch (X509_STORE_CTX_get_error(store)) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        logLine(LevelError, "\n[ERROR][SSL] X509 certificate unable to get issuer [%s]", subject);
        break;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        logLine(LevelError, "\n[ERROR][SSL] X509 certificate not yet valid [%s].", subject);
        break;
    case X509_V_ERR_CERT_HAS_EXPIRED:
        logLine(LevelError, "\n[ERROR][SSL] X509 certificate has expired [%s].", subject);
        break;
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
        logLine(LevelError, "\n[ERROR][SSL] X509 certificate has ilegal 'not before' field [%s].", subject);
        break;
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
        logLine(LevelError, "\n[ERROR][SSL] X509 certificate has ilegal 'not after' field [%s].", subject);
        break;
    default:
        break;
    }
    return ok;
}

// The text of the oldest queued OpenSSL error, or the fallback.
tString queuedErrorText(const char* fallback) {
    unsigned long code = ERR_peek_error();
    if (code == 0) return tString(fallback);
    const char* reason = ERR_reason_error_string(code);
    return tString(reason ? reason : fallback);
}

} // namespace

// --- construction ----------------------------------------------------------------------------------

tSSLSocketAPI::tSSLSocketAPI() { SetOption(OptCopyGlobal, 0); }

tSSLSocketAPI::tSSLSocketAPI(const char* host, int port, int type)
    : tSocket(host, port, type), m_host(host ? host : ""), m_port(port) {
    SetOption(OptCopyGlobal, 0);
}

tSSLSocketAPI::~tSSLSocketAPI() {
    CloseSession();
    FreeSession();
}

void tSSLSocketAPI::SetOption(int index, int value, const char* text, int slot) {
    if (m_context || !sslDialect().hasOption(index)) return;
    tSSLConfig& c = m_config;
    const char* t = text ? text : "";
    switch (index) {
    case OptSSL2: c.ssl2 = value != 0; break;
    case OptSSL3: c.ssl3 = value != 0; break;
    case OptTLSVersion: c.tlsVersion = sslDialect().optionTls(value); break;
    case OptDHFromFile: c.dhFromFile = value != 0; break;
    case OptDHDefault: c.dhDefault = value != 0; break;
    case OptSessionCache: c.sessionCache = value & 3; break;
    case OptCAInvalid: c.caInvalid = value != 0; break;
    case OptBugs: c.bugs = value != 0; break;
    case OptState: c.state = value != 0; break;
    case OptPassPhrase:
        c.passPhrase = t;
        c.passPhraseGiven = *t != 0;
        break;
    case OptCertificateFile:
        if (slot >= 0 && slot < 4) c.certificateFiles[slot] = t;
        break;
    case OptKeyFile:
        if (slot >= 0 && slot < 4) c.keyFiles[slot] = t;
        break;
    case OptDHFile: c.dhFile = t; break;
    case OptCopyGlobal: {
        tWaiting guard(&sslConfigLock());
        c = GetSSLConfig();
        break;
    }
    case OptHSM: c.hsm = value != 0; break;
    case OptVerbose: c.verbose = value != 0; break;
    case OptModulePath: c.modulePath = t; break;
    case OptCipherList: c.cipherList = t; break;
    case OptTryProtocols: c.tryProtocols = value != 0; break;
    case OptVerifyPeer: c.verifyPeer = value != 0; break;
    case OptCAFile: c.caFile = t; break;
    case OptMinVersion: c.minVersion = value; break;
    case OptMaxVersion: c.maxVersion = value; break;
    default: break;
    }
}

void tSSLSocketAPI::SetProtocol(int code) {
    if (!m_context) m_config.SetProtocol(code);
}

void tSSLSocketAPI::ResetVerify() {
    m_verifyMode = 0;
    m_sessionIdContext = 1;
}

// --- errors and log ---------------------------------------------------------------------------------

void tSSLSocketAPI::info(const char* format, ...) {
    if (!m_config.verbose) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    cVsnprintf(text, sizeof text, format, args);
    va_end(args);
    logPrintf("logmsg", 16, LevelInfo, -1, nullptr, nullptr, "%s", text);
}

void tSSLSocketAPI::SetLastError(int code, const char* operation) {
    m_errorText = code == -1 && operation ? operation : "";
    tSocket::SetLastError(code, operation);
}

int tSSLSocketAPI::GetLastErrorText(tString& text) const {
    if (GetLastErrorCode() == -1 && !m_errorText.IsEmpty()) {
        text = m_errorText;
        return -1;
    }
    return tSocket::GetLastErrorText(text);
}

bool tSSLSocketAPI::fail(const char* logText, const char* errorText) {
    if (logText) logLine(LevelError, "%s", logText);
    SetLastError(-1, errorText);
    m_error = true;
    return false;
}

int tSSLSocketAPI::CheckError(int result, ssl_st* session) {
    if (result < 0 && session) {
        int kind = SSL_get_error(session, result);
        if (kind != SSL_ERROR_SYSCALL && sslDialect().errorLines(m_config)) {
            unsigned long code;
            while ((code = ERR_get_error()) != 0) {
                char text[256];
                ERR_error_string_n(code, text, sizeof text);
                logLine(LevelError, "\n[ERROR][SSL] SSL erro = %d", result);
                logLine(LevelError, "\n[ERROR][SSL] SSL code = %lu", code);
                logLine(LevelError, "\n[ERROR][SSL] SSL description = %s\n", text);
            }
        }
    }
    // A stale queue would make the next call's SSL_get_error answer wrongly.
    ERR_clear_error();
    return result;
}

// --- context and session -----------------------------------------------------------------------------

const ssl_method_st* tSSLSocketAPI::ChooseMethod() {
    int lo = 0, hi = 0;
    tString why;
    const tSSLDialect& dialect = sslDialect();
    if (!dialect.versionRange(m_config, &lo, &hi, &why)) {
        logLine(LevelError, "\n[ERROR][SSL] %s.\n", why.c_str());
        fail(nullptr, why.c_str());
        return nullptr;
    }
    if (!dialect.namesMethod()) return m_server ? TLS_server_method() : TLS_client_method();
    if (m_config.ssl2 || m_config.ssl3)
        info("\n[INFO ][SSL] [%s] SSL2 and SSL3 are not available; using TLS only.", className());
    if (lo && lo == hi)
        info("\n[INFO ][SSL] [%s] Using %s protocol.", className(), tSSLConfig::VersionName(lo));
    else
        info("\n[INFO ][SSL] [%s] Using TLS protocol (%s to %s).", className(), tSSLConfig::VersionName(lo),
             hi ? tSSLConfig::VersionName(hi) : "newest");
    return m_server ? TLS_server_method() : TLS_client_method();
}

bool tSSLSocketAPI::buildContext(bool server) {
    {
        tWaiting guard(&sslLibraryLock());
        OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    }
    FreeSession();
    m_method = ChooseMethod();
    if (!m_method) return false;
    m_context = SSL_CTX_new(m_method);
    if (!m_context)
        return fail("\n[ERROR][SSL] Unable to initialize context SSL.", "Unable to initialize context SSL");
    int lo = 0, hi = 0;
    sslDialect().versionRange(m_config, &lo, &hi, nullptr);
    SSL_CTX_set_min_proto_version(m_context, lo);
    SSL_CTX_set_max_proto_version(m_context, hi);
    // OpenSSL 3 refuses TLS 1.0 and 1.1 at its default security level: settings that allow them
    // (an administrator's choice for an old server) also lower the level (a cipher list of the
    // settings with its own "@SECLEVEL" still decides).
    if (lo && lo < TLS1_2_VERSION) {
        SSL_CTX_set_security_level(m_context, 0);
        info("\n[INFO ][SSL] [%s] %s allowed: security level 0.", className(), tSSLConfig::VersionName(lo));
    }
    if (server) SSL_CTX_set_quiet_shutdown(m_context, 1);
    // A read returns when a record without data was handled, so that a time-out stays a time-out.
    SSL_CTX_clear_mode(m_context, SSL_MODE_AUTO_RETRY);

    if (!m_config.cipherList.IsEmpty()) {
        info(sslDialect().text(tSSLDialect::CiphersLine), m_config.cipherList.c_str());
        if (SSL_CTX_set_cipher_list(m_context, m_config.cipherList.c_str()) != 1 && m_config.verbose)
            logLine(LevelWarn, "\n[WARN ][SSL] SetCipherList failed");
        ERR_clear_error();
    }
    info("\n[INFO ][SSL] [%s][Initialize] Bugs (%d)", className(), int(m_config.bugs));
    if (m_config.bugs) SSL_CTX_set_options(m_context, SSL_OP_ALL);
    info("%s", sslDialect().protocolsLine(className(), m_config).c_str());
    info("\n[INFO ][SSL] [%s][Initialize] State (%d)", className(), int(m_config.state));
    if (m_config.state) SSL_CTX_set_info_callback(m_context, infoCallback);
    SSL_CTX_sess_set_cache_size(m_context, m_config.sessionCache);
    SSL_CTX_set_session_id_context(m_context, reinterpret_cast<const unsigned char*>(&m_sessionIdContext),
                                   sizeof m_sessionIdContext);

    if (server) {
        info("\n[INFO ][SSL] [%s][Initialize] Setting Certificates", className());
        if (!SetCertificates(0)) return fail(nullptr, "SetCertificates(0)");
        if (!m_config.certificateFiles[1].IsEmpty() && !SetCertificates(1))
            return fail(nullptr, "SetCertificates(1)");
        if (!LoadDHParameters(m_config.dhFile.c_str())) return fail(nullptr, "LoadDHParameters");
        SSL_CTX_set_verify(m_context, SSL_VERIFY_NONE, nullptr);
        return true;
    }

    // The client checks its server.
    if (!m_config.verifyPeer) {
        m_verifyMode = SSL_VERIFY_NONE;
        SSL_CTX_set_verify(m_context, SSL_VERIFY_NONE, nullptr);
        char text[600];
        cSnprintf(text, sizeof text,
                  "\n[WARN ][SSL] Server certificate verification is off for %s (setting \"sslverify\").\n",
                  m_host.c_str());
        writeLogWarning(text);
        return true;
    }
    m_verifyMode = SSL_VERIFY_PEER;
    SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, verifyCallback);
    if (SSL_CTX_set_default_verify_paths(m_context) != 1) m_config.caInvalid = true;
    if (!m_config.caFile.IsEmpty() && SSL_CTX_load_verify_locations(m_context, m_config.caFile.c_str(), nullptr) != 1) {
        m_config.caInvalid = true;
        ERR_clear_error();
        char text[600];
        cSnprintf(text, sizeof text, "Unable to load CA file '%s'", m_config.caFile.c_str());
        logLine(LevelError, "\n[ERROR][SSL] %s.\n", text);
        return fail(nullptr, text);
    }
    ERR_clear_error();
    return true;
}

bool tSSLSocketAPI::buildSession() {
    m_session = SSL_new(m_context);
    if (!m_session) return fail("\n[ERROR][SSL] Unable to create the SSL session.", "SSL_new");
    SSL_clear(m_session);
    if (!m_server && !m_host.IsEmpty()) {
        const char* host = m_host.c_str();
        if (isAddressLiteral(host)) {
            // An address is checked against the certificate's addresses; it is no server name.
            if (m_config.verifyPeer) X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_session), host);
        } else {
            SSL_set_tlsext_host_name(m_session, host);
            if (m_config.verifyPeer) SSL_set1_host(m_session, host);
        }
    }
    // The handle stays tSocket's: the session never closes it.
    BIO* bio = BIO_new_socket(GetHandle(), BIO_NOCLOSE);
    if (!bio) return fail("\n[ERROR][SSL] Unable to create the socket BIO.", "BIO_new_socket");
    SSL_set_bio(m_session, bio, bio);
    info("\n[INFO ][SSL] [%s][Initialize] End handshake.", className());
    return true;
}

bool tSSLSocketAPI::Initialize(bool reset) {
    m_error = false;
    sslDialect().refresh(m_config);
    if (reset) ResetVerify();
    info("\n[INFO ][SSL] [%s][Initialize] starting handshake ..", className());
    return buildContext(m_server) && buildSession();
}

void tSSLSocketAPI::CloseSession() {
    if (!m_session) return;
    if (m_handshakeDone && GetHandle() >= 0) {
        NoSigPipe quiet;
        SSL_shutdown(m_session);
        ERR_clear_error();
    }
    m_handshakeDone = false;
    if (GetHandle() >= 0) {
        tSocket::ShutDown(0);
        tSocket::Close();
    }
}

void tSSLSocketAPI::FreeSession() {
    if (m_session) SSL_free(m_session);
    if (m_context) SSL_CTX_free(m_context);
    m_session = nullptr;
    m_context = nullptr;
    m_handshakeDone = false;
}

const char* tSSLSocketAPI::ProtocolVersion() const {
    return m_session && m_handshakeDone ? SSL_get_version(m_session) : "";
}

// --- certificates --------------------------------------------------------------------------------------

bool tSSLSocketAPI::SetCertificateFiles(const char* certificate, const char* key) {
    if (!certificate || !*certificate) return true;
    info("\n[INFO ][SSL] [tSSLSocketAPI][SetCertificateFiles] cert (%s)", certificate);
    if (SSL_CTX_use_certificate_chain_file(m_context, certificate) < 1) {
        ERR_clear_error();
        logLine(LevelError, "\n[ERROR][SSL] Unable to get certificate from '%s'\n", certificate);
        SetLastError(-1, "Unable to get certificate");
        return false;
    }
    if (!key || !*key) return true;
    SSL_CTX_set_default_passwd_cb(m_context, passwordCallback);
    SSL_CTX_set_default_passwd_cb_userdata(m_context, const_cast<char*>(m_config.passPhrase.c_str()));
    info("\n[INFO ][SSL] [tSSLSocketAPI][SetCertificateFiles] key (%s)", key);
    bool ok = true;
    if (SSL_CTX_use_PrivateKey_file(m_context, key, SSL_FILETYPE_PEM) < 1) {
        logLine(LevelError, "\n[ERROR][SSL] Unable to get private key from '%s'\n", key);
        SetLastError(-1, "Unable to get private key");
        ok = false;
    } else if (SSL_CTX_check_private_key(m_context) != 1) {
        logLine(LevelError, "\n[ERROR][SSL] Private key does not match the certificate public key\n");
        SetLastError(-1, "Private key does not match the certificate public key");
        ok = false;
    }
    ERR_clear_error();
    SSL_CTX_set_default_passwd_cb_userdata(m_context, nullptr);
    return ok;
}

bool tSSLSocketAPI::SetCertificates(int index) {
    int slot = certificateSlot() + index;
    if (slot < 0 || slot > 3) return false;
    return SetCertificateFiles(m_config.certificateFiles[slot].c_str(), m_config.keyFiles[slot].c_str());
}

bool tSSLSocketAPI::LoadDHParameters(const char* file) {
    EVP_PKEY* dh = nullptr;
    if (file && *file) {
        if (BIO* bio = BIO_new_file(file, "r")) {
            dh = PEM_read_bio_Parameters(bio, nullptr);
            BIO_free(bio);
        }
        if (!dh) {
            ERR_clear_error();
            logLine(LevelError, "\n[ERROR][SSL] Unable to read DH parameters from '%s'\n", file);
            return false;
        }
    }
    m_config.dhFromFile = dh != nullptr;
    m_config.dhDefault = dh == nullptr;
    if (dh) {
        if (SSL_CTX_set0_tmp_dh_pkey(m_context, dh) != 1) {
            EVP_PKEY_free(dh);
            return false;
        }
    } else {
        SSL_CTX_set_dh_auto(m_context, 1);
    }
    return true;
}

// --- connecting ------------------------------------------------------------------------------------------

bool tSSLSocketAPI::handshake(const char* okText, const char* failedText) {
    ERR_clear_error();
    SSL_set_connect_state(m_session);
    int result;
    {
        NoSigPipe quiet;
        result = SSL_connect(m_session);
    }
    if (result != 1) {
        // The reason, before the error queue is drained.
        tString why;
        long verdict = SSL_get_verify_result(m_session);
        if (m_verifyMode != SSL_VERIFY_NONE && verdict != X509_V_OK) {
            why = "Server certificate verification failed: ";
            why += X509_verify_cert_error_string(verdict);
        } else {
            why = "Handshake failed: ";
            why += queuedErrorText(result == 0 ? "connection closed by the server" : "no reason given");
        }
        CheckError(result < 0 ? result : -1, m_session);
        logLine(LevelError, "%s", failedText);
        char text[700];
        cSnprintf(text, sizeof text, "%s (host %s)", why.c_str(), m_host.c_str());
        logLine(LevelError, "\n[ERROR][SSL] %s.\n", text);
        return fail(nullptr, text);
    }
    m_handshakeDone = true;
    if (SSL_session_reused(m_session)) logLine(LevelInfo, "%s", sslDialect().text(tSSLDialect::SessionReused));
    info("%s", okText);
    return true;
}

bool tSSLSocketAPI::Connect() { return ConnectWT(0); }

bool tSSLSocketAPI::ConnectWT(int seconds) {
    m_error = false;
    const tSSLDialect& dialect = sslDialect();
    info("%s", dialect.text(tSSLDialect::ConnectStart));
    if (!(seconds == 0 ? tSocket::Connect() : tSocket::ConnectWT(seconds))) {
        logLine(LevelError, "\n[ERROR][SSL] Failed to connect socket SSL.\n");
        m_error = true;
        return false;
    }
    m_clientMode = true;
    m_server = false;
    if (!Initialize(true)) {
        logLine(LevelError, "%s", dialect.text(tSSLDialect::ContextFailed));
        m_error = true;
        return false;
    }
    return handshake(dialect.text(tSSLDialect::ConnectOk), dialect.text(tSSLDialect::HandshakeFailed));
}

bool tSSLSocketAPI::ConnectWithProxy(tSocket* tunnel) {
    m_error = false;
    if (!tunnel) return fail("\n[ERROR][SSL] [tSSLSocketAPI][Connect] Error: sClient is NULL!\n", "No tunnel socket");
    // The handle changes owner: this socket closes it from now on, the tunnel never.
    if (GetHandle() >= 0) tSocket::Close();
    SetHandle(tunnel->GetHandle());
    tunnel->SetHandle(-1);
    // The TLS server name and the name checked are the target host; the tunnel's address is the
    // proxy's and is used only when no host was given.
    if (m_host.IsEmpty()) m_host = tunnel->GetAddressText();
    const tSSLDialect& dialect = sslDialect();
    info("%s", dialect.text(tSSLDialect::ProxyStart));
    m_clientMode = true;
    m_server = false;
    if (!Initialize(true)) {
        logLine(LevelError, "\n[ERROR][SSL] Failed to initialize Handshake SSL.\n");
        m_error = true;
        return false;
    }
    return handshake(dialect.text(tSSLDialect::ProxyOk), dialect.text(tSSLDialect::ProxyHandshakeFailed));
}

bool tSSLSocketAPI::Reopen() {
    CloseSession();
    FreeSession();
    tSocket::Close();
    m_error = true;
    m_clientMode = false;
    setUp(m_host.IsEmpty() ? nullptr : m_host.c_str(), m_port, GetSocketType());
    return GetHandle() >= 0;
}

// --- server side -------------------------------------------------------------------------------------------

bool tSSLSocketAPI::AcceptSsl() {
    m_server = true;
    if (SetNonBlocking(false) != 0 || !Initialize(true)) return false;
    ERR_clear_error();
    SSL_set_accept_state(m_session);
    int result;
    {
        NoSigPipe quiet;
        result = SSL_accept(m_session);
    }
    if (result != 1) {
        tString why = queuedErrorText("handshake failed");
        CheckError(result < 0 ? result : -1, m_session);
        return fail("\n[ERROR][SSL] Failed Handshake SSL.\n", why.c_str());
    }
    m_handshakeDone = true;
    return true;
}

tSocket* tSSLSocketAPI::AcceptWT(int seconds) {
    tSocket* plain = tSocket::AcceptWT(seconds);
    if (!plain) return nullptr;
    auto* accepted = new tSSLSocketAPI();
    accepted->m_config = m_config;
    accepted->m_configured = true;
    accepted->SetHandle(plain->GetHandle());
    plain->SetHandle(-1);
    delete plain;
    if (!accepted->AcceptSsl()) {
        tString why;
        accepted->GetLastErrorText(why);
        SetLastError(-1, why.c_str());
        delete accepted;
        return nullptr;
    }
    return accepted;
}

tSocket* tSSLSocketAPI::AcceptSslWT(int seconds) { return AcceptWT(seconds); }

bool tSSLSocketAPI::ShutDown(int how) {
    bool ok = true;
    if (m_session && m_handshakeDone) {
        NoSigPipe quiet;
        ok = CheckError(SSL_shutdown(m_session), m_session) >= 0;
    }
    return tSocket::ShutDown(how) && ok;
}

// --- data --------------------------------------------------------------------------------------------------

int tSSLSocketAPI::Send(const void* data, int length, int flags) {
    (void)flags;
    if (!m_session || !m_handshakeDone) {
        fail(nullptr, "Send without a TLS session");
        return -1;
    }
    if (length <= 0) return 0;
    enterBusy("tSSLSocketAPI::Send", 1201, SRSending);
    ERR_clear_error();
    int result;
    {
        NoSigPipe quiet;
        result = SSL_write(m_session, data, length);
    }
    int kind = SSL_get_error(m_session, result);
    CheckError(result, m_session);
    static const char* texts[] = {nullptr,
                                  "\n[ERROR][SSL] Unable to send data. Error ssl.",
                                  "\n[ERROR][SSL] Unable to send data. Error want read.",
                                  "\n[ERROR][SSL] Unable to send data. Error want write.",
                                  "\n[ERROR][SSL] Unable to send data. Error want X509 lookup.",
                                  "\n[ERROR][SSL] Unable to send data. Error syscall.",
                                  "\n[ERROR][SSL] Unable to send data. Error zero return."};
    if (kind == SSL_ERROR_NONE) {
        m_error = false;
    } else {
        if (kind > 0 && kind <= 6) logLine(LevelError, "%s", texts[kind]);
        m_error = true;
        SetLastError(-1, "Unable to send data");
    }
    if (result > 0) countSent(result);
    leaveBusy(SRSent);
    return result;
}

bool tSSLSocketAPI::WaitForReceive(int seconds, int microseconds) {
    // Data already deciphered inside the session is not seen by the socket.
    if (m_session && SSL_pending(m_session) > 0) return true;
    return tSocket::WaitForReceive(seconds, microseconds);
}

int tSSLSocketAPI::Receive(void* buffer, int size, int flags, int seconds) {
    (void)flags;
    if (!m_session || !m_handshakeDone) {
        fail(nullptr, "Receive without a TLS session");
        return -1;
    }
    if (size <= 0) return 0;
    enterBusy("tSSLSocketAPI::Receive", 1202, SRReceiving);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds > 0 ? seconds : 0);
    char* out = static_cast<char*>(buffer);
    int count = 0;
    bool failed = false;
    for (;;) {
        // With a time-out, wait for the socket; records that carry no data (TLS 1.3 session
        // tickets) count as nothing, and the wait goes on for the rest of the time.
        if (count == 0 && seconds > 0 && SSL_pending(m_session) == 0) {
            auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
            if (left <= 0 || !tSocket::WaitForReceive(int(left / 1000000), int(left % 1000000))) break;
        }
        ERR_clear_error();
        int n;
        {
            NoSigPipe quiet;
            n = SSL_read(m_session, out + count, size - count);
        }
        int kind = SSL_get_error(m_session, n);
        if (n > 0) count += n;
        if (kind == SSL_ERROR_NONE) {
            m_error = false;
            if (count >= size || SSL_pending(m_session) == 0) break;
        } else if (kind == SSL_ERROR_WANT_READ || kind == SSL_ERROR_WANT_WRITE) {
            // Nothing more for now: the bytes already read are kept.
            m_error = false;
            ERR_clear_error();
            if (count > 0) break;
        } else {
            if (kind == SSL_ERROR_SSL || kind == SSL_ERROR_SYSCALL)
                logLine(LevelError, "\n[ERROR][SSL] Unable to receive data. Error syscall/ssl.");
            else if (kind == SSL_ERROR_WANT_X509_LOOKUP)
                logLine(LevelError, "\n[ERROR][SSL] Unable to receive data. Error want X509 lookup.");
            else if (kind == SSL_ERROR_ZERO_RETURN && m_config.verbose)
                logLine(LevelError, "\n[ERROR][SSL] Unable to receive data. Error zero return.");
            CheckError(n < 0 ? n : -1, m_session);
            m_error = true;
            failed = kind != SSL_ERROR_ZERO_RETURN;
            break;
        }
    }
    if (count > 0) countReceived(count);
    leaveBusy(SRReceived);
    // A failure after bytes arrived returns the bytes (the error flag tells the rest).
    if (count == 0 && failed) {
        SetLastError(-1, "Unable to receive data");
        return -1;
    }
    return count;
}

int tSSLSocketAPI::SendTo(const sockaddr_in* to, const void* data, int length) {
    m_error = false;
    int n = tSocket::SendTo(to, data, length);
    if (n <= 0) m_error = true;
    return n;
}

int tSSLSocketAPI::ReceiveFrom(sockaddr_in* from, void* buffer, int size) {
    m_error = false;
    int n = tSocket::ReceiveFrom(from, buffer, size);
    if (n <= 0) m_error = true;
    return n;
}

// --- status -------------------------------------------------------------------------------------------------

void tSSLSocketAPI::StatusReport(tString& text) {
    char line[200];
    cSnprintf(line, sizeof line, "  Listening port %d.\n", m_port);
    text += line;
    if (m_config.dhFromFile) text += "  Using temp DH parameters.\n";
    if (m_config.dhDefault) text += "  Using default DH parameters.\n";
    text += "  SSL Protocol version -> ";
    text += m_config.ssl2 && m_config.ssl3 ? "2 and 3" : m_config.ssl2 ? "2" : m_config.ssl3 ? "3" : "(none)";
    text += "\n  TLS Protocol version -> ";
    text += m_config.tlsVersion ? "1\n" : "(none)\n";
    if (m_config.bugs) text += "  The SSL_OP_APP option is active.\n";
    if (m_config.state) text += "  The callback state information is active.\n";
    if (!m_config.passPhrase.IsEmpty()) text += "  The PassPhrase is supplied.\n";
    if (m_config.caInvalid) text += "  CA path or CA file are invalid.\n";
    if (!m_config.verifyPeer) text += "  Server certificate verification is off.\n";
}

// --- client --------------------------------------------------------------------------------------------------

tSSLSocketClientAPI::tSSLSocketClientAPI(const char* host, int port, int type) : tSSLSocketAPI(host, port, type) {}

tSSLSocketClientAPI::tSSLSocketClientAPI(const char* serverName) { m_host = serverName ? serverName : ""; }

void tSSLSocketClientAPI::SetClientCertificate(const char* certificate, const char* key, const char* passPhrase) {
    m_wsCertificate = certificate ? certificate : "";
    m_wsKey = key ? key : "";
    m_wsPassPhrase = passPhrase ? passPhrase : "";
}

bool tSSLSocketClientAPI::SetCertificates(int index) { return tSSLSocketAPI::SetCertificates(index); }

evp_pkey_st* tSSLSocketClientAPI::load_key(const char* path, const char* passPhrase) {
    if (!path || !*path) {
        logLine(LevelError, "\n[ERROR][SSL] Argument client private key null.");
        return nullptr;
    }
    if (m_config.hsm) {
        // The path is the token's slot specifier and the pass phrase its PIN.
        EVP_PKEY* key = HSMLoadKey(path, passPhrase);
        if (!key) logLine(LevelError, "\n[ERROR][SSL] Unable to load client private key %s\n", path);
        return key;
    }
    BIO* bio = BIO_new_file(path, "r");
    if (!bio) {
        ERR_clear_error();
        logLine(LevelError, "\n[ERROR][SSL] Unable to open client private key file %s\n", path);
        return nullptr;
    }
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, passwordCallback, const_cast<char*>(passPhrase));
    BIO_free(bio);
    ERR_clear_error();
    if (!key) logLine(LevelError, "\n[ERROR][SSL] Unable to load client private key %s\n", path);
    return key;
}

x509_st* tSSLSocketClientAPI::load_cert(const char* path, const char* passPhrase) {
    X509* certificate = nullptr;
    if (path && *path && m_config.hsm) {
        certificate = HSMLoadCertificate(path, passPhrase);
    } else if (path && *path) {
        BIO* bio = BIO_new_file(path, "r");
        if (!bio) {
            ERR_clear_error();
            logLine(LevelError, "\n[ERROR][SSL] Unable to open client certificate file %s\n", path);
            return nullptr;
        }
        certificate = PEM_read_bio_X509_AUX(bio, nullptr, passwordCallback, nullptr);
        BIO_free(bio);
        ERR_clear_error();
    }
    if (!certificate) logLine(LevelError, "\n[ERROR][SSL] Unable to load client certificate %s\n", path ? path : "");
    return certificate;
}

bool tSSLSocketClientAPI::set_cert_key_stuff(ssl_ctx_st* context, x509_st* certificate, evp_pkey_st* key) {
    if (!certificate) return false;
    bool ok = true;
    if (SSL_CTX_use_certificate(context, certificate) <= 0) {
        logLine(LevelError, "\n[ERROR][SSL] Unable setting certificate.\n");
        ok = false;
    } else if (SSL_CTX_use_PrivateKey(context, key) <= 0) {
        logLine(LevelError, "\n[ERROR][SSL] Unable setting private key.\n");
        ok = false;
    } else if (SSL_CTX_check_private_key(context) != 1) {
        logLine(LevelError, "\n[ERROR][SSL] Private key does not match the certificate public key.\n");
        ok = false;
    }
    ERR_clear_error();
    return ok;
}

bool tSSLSocketClientAPI::Initialize(bool reset) {
    m_error = false;
    sslDialect().refresh(m_config);
    bool fromWS = !m_wsKey.IsEmpty() && !m_wsCertificate.IsEmpty();
    if (!fromWS && m_config.keyFiles[2].IsEmpty() && m_config.certificateFiles[2].IsEmpty())
        return tSSLSocketAPI::Initialize(reset);

    info("\n[INFO ][SSL] [tSSLSocketClientAPI][Initialize] starting handshake ..");
    if (reset) ResetVerify();
    const char* keyPath = fromWS ? m_wsKey.c_str() : m_config.keyFiles[2].c_str();
    const char* certificatePath = fromWS ? m_wsCertificate.c_str() : m_config.certificateFiles[2].c_str();
    // Key files take the pass phrase; a token takes only a given one as its PIN.
    const char* phrase = fromWS ? m_wsPassPhrase.c_str() : m_config.hsm ? m_config.TokenPin() : m_config.passPhrase.c_str();
    info("\n[INFO ][SSL] [tSSLSocketClientAPI][Initialize] KeyFile (%s)", keyPath);
    if (!fromWS && !*keyPath)
        return fail("\n[ERROR][SSL] Empty Key Client on SSLConfigure.\n", "Empty Key Client on SSLConfigure");
    if (!fromWS && !*certificatePath)
        return fail("\n[ERROR][SSL] Empty Certificate Client on SSLConfigure.\n",
                    "Empty Certificate Client on SSLConfigure");
    EVP_PKEY* key = load_key(keyPath, phrase);
    if (!key) return fail(nullptr, fromWS ? "load_key (bFromWS)" : "load_key (KeyFiles[2])");
    info("\n[INFO ][SSL] [tSSLSocketClientAPI][Initialize] CertificateFile (%s)", certificatePath);
    X509* certificate = load_cert(certificatePath, phrase);
    bool ok = certificate != nullptr;
    if (!ok) fail(nullptr, fromWS ? "load_cert (bFromWS)" : "load_cert (CertificateFiles[2])");
    if (ok) ok = buildContext(false);
    if (ok && !set_cert_key_stuff(m_context, certificate, key)) ok = fail(nullptr, "set_cert_key_stuff");
    if (ok && !m_config.certificateFiles[3].IsEmpty() && !m_config.keyFiles[3].IsEmpty() && !SetCertificates(1))
        ok = fail(nullptr, "SetCertificates(1)");
    if (ok) ok = buildSession();
    X509_free(certificate);
    EVP_PKEY_free(key);
    return ok;
}
