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
//   "sslciphers"     OpenSSL cipher list (default: OpenSSL's own)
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

// The process-wide settings (created with the defaults on first use) and their lock. Readers and
// writers of the record take the lock.
tSSLConfig& GetSSLConfig();
tCriticalSection& sslConfigLock();
// The lock of OpenSSL initialisation and of the connection list.
tCriticalSection& sslLibraryLock();

// Sets the process-wide settings as the server asks (HSM hook). The texts are set when not empty;
// the pass phrase only then replaces the current one. With verbose, logs every value but the pass
// phrase.
tSSLConfig& SSLConfigure(bool ssl2, bool ssl3, int tlsVersion, const char* passPhrase, const char* clientCertificate,
                         const char* clientKey, bool hsm, bool verbose, bool bugs, bool state,
                         const char* secondClientCertificate, bool tryProtocols);

// The SSL connection list; URLs match without regard to case.
bool SSLConnectionLookup(const char* url, unsigned char* code);
bool SSLConnectionInsert(const char* url, unsigned char code);
void SSLConnectionClear();

// OpenSSL 3 locks itself: these remain for the application's start and end and only prepare and
// release the library.
void initSSLThreadLocks();
void releaseSSLThreadLocks();
// At program exit: the settings back to their defaults and the connection list emptied.
void sslCleanup();
