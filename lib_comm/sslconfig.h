#pragma once
// The SSL settings record (one process-wide copy set by the server, copied into every SSL socket),
// the protocol codes, the SSL connection list (URL -> the protocol code that last worked) and the
// process-wide locks of the TLS layer.
//
// TLS is OpenSSL 3, which has neither SSL 2 nor SSL 3:
// - A protocol code asks for SSL 2 and/or SSL 3 and at most one TLS version (the table of
//   SetProtocol). The SSL parts are dropped; a code that asks for no TLS version (1, 2, 3) fails
//   with a log line and no connection.
// - A code's TLS version is used alone (TLS 1.0, 1.1 or 1.2), within the minimum and maximum of the
//   settings: a version below the minimum fails the same way.
// - With no protocol asked for (the default), the connection is version-flexible TLS from the
//   minimum to the maximum of the settings (default TLS 1.2 up to the newest, TLS 1.3).
//
// Settings of a connection (INI keys of the connection's section; the INI reader fills the record
// through the setters, the server through SSLConfigure):
//   "sslverify"      1 (default) verifies the server's certificate and host name against the
//                    system trust store plus "sslcafile"; 0 turns verification off (self-signed
//                    servers), which the log reports once per connection
//   "sslcafile"      PEM file of further trusted CA certificates
//   "sslminversion"  "1.0", "1.1", "1.2" (default) or "1.3"
//   "sslmaxversion"  the same, or empty for the newest
//   "sslpassphrase"  pass phrase of PEM private keys (default "pofe"); with the HSM flag on a
//                    given pass phrase (never the default) is also the PIN of the token that holds
//                    the client key
//   "sslciphers"     OpenSSL cipher list of TLS 1.2 and earlier (default: OpenSSL's own); TLS 1.3
//                    keeps OpenSSL's suites
//   "ssldhfile"      PEM DH parameters of a server socket (default: OpenSSL's own)
// Secrets (the pass phrase) never reach a log line.
#include "lib_base/critsec.h"
#include "lib_base/stringz.h"

class tSSLConfig {
public:
    // TLS versions of the minimum and maximum settings (0 = no limit).
    enum : int { AnyVersion = 0, Tls10 = 1, Tls11 = 2, Tls12 = 3, Tls13 = 4 };
    static constexpr const char* DefaultPassPhrase = "pofe";

    tSSLConfig();

    // Protocol flags.
    bool ssl2 = false;
    bool ssl3 = false;
    int tlsVersion = 0;     // 0 none, 1 TLS 1.0, 2 TLS 1.1, 3 TLS 1.2
    bool dhFromFile = false; // mark: temporary DH parameters came from a file
    bool dhDefault = false;  // mark: OpenSSL's own DH parameters in use
    bool caInvalid = false;  // mark: the CA file could not be loaded
    bool bugs = false;       // all OpenSSL work-around options
    // Session flags.
    bool state = false;      // the information callback logs every handshake step
    int sessionCache = 0;    // 0-3
    bool tryProtocols = false;
    // Texts.
    tString passPhrase;
    // The pass phrase was given (by the server or the settings), not the built-in default. Only a
    // given pass phrase is the PIN of a token: the default never reaches a token's login, where it
    // would use up the token's retries.
    bool passPhraseGiven = false;
    tString certificateFiles[4]; // 0, 1 server; 2 client; 3 second client certificate
    tString keyFiles[4];
    tString dhFile;
    tString cipherList;          // empty: OpenSSL's default list
    // Control flags.
    bool hsm = false;
    bool verbose = false;
    tString modulePath;
    // Safety settings.
    bool verifyPeer = true;
    tString caFile;
    int minVersion = Tls12;
    int maxVersion = AnyVersion;

    // Setters of the connection's settings (see the keys above). The version texts accept "1.0",
    // "1.1", "1.2", "1.3" (and "" for no limit); false for anything else, nothing changed.
    void SetVerifyPeer(bool on) { verifyPeer = on; }
    void SetCAFile(const char* path) { caFile = path ? path : ""; }
    bool SetMinVersion(const char* text);
    bool SetMaxVersion(const char* text);
    // An empty or null text keeps the current pass phrase.
    void SetPassPhrase(const char* text);
    // The token's PIN with the HSM on: the given pass phrase, else null (the token is asked
    // without a PIN).
    const char* TokenPin() const { return passPhraseGiven && !passPhrase.IsEmpty() ? passPhrase.c_str() : nullptr; }
    void SetCipherList(const char* text) { cipherList = text ? text : ""; }
    // Whether OpenSSL finds at least one cipher in the list. The list governs TLS 1.2 and earlier;
    // TLS 1.3 has suites of its own that the list does not touch.
    static bool CipherListUsable(const char* text);
    void SetDHFile(const char* text) { dhFile = text ? text : ""; }

    // The protocol code of the protocol fields (1-15; nothing allowed gives 13).
    unsigned char ProtocolCode() const;
    // Sets the protocol fields from a code; 0 and codes above 15 set code 13.
    void SetProtocol(int code);
    // Back to the version-flexible default (no SSL, no pinned TLS version).
    void ClearProtocol();

    // The TLS version range the protocol fields and the limits give, as OpenSSL version numbers
    // (0 = no limit). False with the reason in `error` when no version can be used.
    bool VersionRange(int* minimum, int* maximum, tString* error) const;
    // "TLS1.2", "TLS1.2+" ... for log lines.
    static const char* VersionName(int version);
};

// What a build varies in its TLS set-up, asked by SSLConfigure and by every TLS socket. The base
// class is this build's; another deliverable installs its own at start (setSSLDialect), which
// serves only while the process runs as that build (lib_base/buildvariant.h).
class tSSLDialect {
public:
    // Fixed log texts of the socket steps.
    enum Text : int {
        CiphersLine,          // format with the cipher list (%s)
        ConnectStart,
        ContextFailed,
        HandshakeFailed,
        SessionReused,
        ConnectOk,
        ProxyStart,
        ProxyHandshakeFailed,
        ProxyOk,
    };
    virtual ~tSSLDialect();

    virtual const char* text(Text which) const;
    // The "[Initialize] SSL2 (..), SSL3 (..), TLS1 (..)" line of a socket of class `className`.
    virtual tString protocolsLine(const char* className, const tSSLConfig& config) const;
    // Whether the socket's informational lines name the method and versions chosen.
    virtual bool namesMethod() const { return true; }
    // The TLS version range of a socket's settings as OpenSSL version numbers (0 = no limit); false
    // with the reason when no version can be used.
    virtual bool versionRange(const tSSLConfig& config, int* minimum, int* maximum, tString* why) const;
    // Whether the lines of a failing TLS call are written (`copy`: the socket's settings).
    virtual bool errorLines(const tSSLConfig& copy) const { return copy.verbose; }
    // Takes into the socket's copy what a build reads from the process-wide record at each set-up.
    virtual void refresh(tSSLConfig& copy) const { (void)copy; }
    // Whether the socket option of that index exists, and the TLS field its value gives (kind 2).
    virtual bool hasOption(int index) const { (void)index; return true; }
    virtual int optionTls(int value) const { return value & 3; }
    // The TLS field the server's settings message gives, and the log of what it set.
    virtual int messageTls(int value) const { return value & 3; }
    virtual void logSettings(const tSSLConfig& config) const;
};
// The dialect in force: the installed one while the process runs as the earlier build, else this
// build's. Null installs this build's again.
const tSSLDialect& sslDialect();
void setSSLDialect(const tSSLDialect* dialect);

// The process-wide settings (created with the defaults on first use) and their lock. Readers and
// writers of the record take the lock.
tSSLConfig& GetSSLConfig();
tCriticalSection& sslConfigLock();
// The lock of OpenSSL initialisation and of the connection list.
tCriticalSection& sslLibraryLock();

// Sets the process-wide settings as the server asks (HSM hook). The texts are set when not empty;
// the pass phrase only then replaces the current one. Logs the values (never the pass phrase) as
// the dialect says: this build with verbose only.
tSSLConfig& SSLConfigure(bool ssl2, bool ssl3, int tlsVersion, const char* passPhrase, const char* clientCertificate,
                         const char* clientKey, bool hsm, bool verbose, bool bugs, bool state,
                         const char* secondClientCertificate, bool tryProtocols);

// The SSL connection list; URLs match without regard to case.
bool SSLConnectionLookup(const char* url, unsigned char* code);
bool SSLConnectionInsert(const char* url, unsigned char code);
void SSLConnectionClear();

// OpenSSL 3 locks itself: these only prepare (error texts loaded) and release the library. Every TLS
// context is made after the same preparation, so nothing needs to call this at start.
void initSSLThreadLocks();
void releaseSSLThreadLocks();
// At program exit: the settings back to their defaults and the connection list emptied.
void sslCleanup();
