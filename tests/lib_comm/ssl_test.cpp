// TLS sockets against a real `openssl s_server` on loopback, with certificates made by `openssl req`
// and `openssl ca` in a scratch folder; the settings record, protocol codes and connection list.
#include "lib_comm/sslsocket.h"
#include "tests/lib_base/test_seam.h"
#include "tests/lib_comm/http_services.h"
#include "tests/support/childproc.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>

namespace {

using httpservices::freePort;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The certificates of every test: a CA, servers for "localhost" (good, expired, self-signed, for
// another name) and a client whose PEM key is locked with a pass phrase.
struct Certificates {
    std::string dir;
    bool ok = false;

    std::string operator()(const std::string& name) const { return dir + "/" + name; }

    bool req(std::vector<std::string> args) {
        std::vector<std::string> all = {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                        "-nodes"};
        all.insert(all.end(), args.begin(), args.end());
        return childproc::run(all, dir + "/req.log") == 0;
    }
    bool signedBy(const std::string& name, const std::string& cn) {
        return req({"-x509", "-CA", (*this)("ca.pem"), "-CAkey", (*this)("ca.key"), "-days", "30", "-keyout",
                    (*this)(name + ".key"), "-out", (*this)(name + ".pem"), "-subj", "/CN=" + cn, "-addext",
                    "subjectAltName=DNS:" + cn});
    }

    Certificates() {
        std::string tmpl = "/tmp/lf-ssl-XXXXXX";
        if (!::mkdtemp(tmpl.data())) return;
        dir = tmpl;
        ok = req({"-x509", "-days", "30", "-keyout", (*this)("ca.key"), "-out", (*this)("ca.pem"), "-subj",
                  "/CN=LF Test CA"}) &&
             signedBy("server", "localhost") && signedBy("other", "wronghost.example") &&
             signedBy("client", "lf-client") &&
             req({"-x509", "-days", "30", "-keyout", (*this)("self.key"), "-out", (*this)("self.pem"), "-subj",
                  "/CN=localhost", "-addext", "subjectAltName=DNS:localhost"}) &&
             childproc::run({"openssl", "pkey", "-in", (*this)("client.key"), "-aes256", "-passout", "pass:pofe",
                             "-out", (*this)("client-locked.key")}) == 0 &&
             childproc::run({"openssl", "pkey", "-in", (*this)("client.key"), "-aes256", "-passout",
                             "pass:Outro segredo", "-out", (*this)("client-other.key")}) == 0 &&
             makeExpired();
    }
    // An expired certificate needs fixed dates, which only `openssl ca` takes.
    bool makeExpired() {
        std::filesystem::create_directories(dir + "/db");
        std::ofstream(dir + "/db/index.txt");
        std::ofstream(dir + "/db/serial") << "01\n";
        std::ofstream(dir + "/ca.cnf") << "[ca]\ndefault_ca = test\n[test]\ndatabase = " << dir
                                       << "/db/index.txt\nnew_certs_dir = " << dir << "/db\nserial = " << dir
                                       << "/db/serial\ndefault_md = sha256\npolicy = any\ncopy_extensions = copy\n"
                                          "unique_subject = no\n[any]\ncommonName = supplied\n";
        return req({"-keyout", (*this)("expired.key"), "-out", (*this)("expired.csr"), "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=DNS:localhost"}) &&
               childproc::run({"openssl", "ca", "-batch", "-config", (*this)("ca.cnf"), "-cert", (*this)("ca.pem"),
                               "-keyfile", (*this)("ca.key"), "-in", (*this)("expired.csr"), "-out",
                               (*this)("expired.pem"), "-startdate", "20200101000000Z", "-enddate",
                               "20200201000000Z"},
                              dir + "/ca.log") == 0;
    }
    ~Certificates() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

Certificates* certs = nullptr;

// One `openssl s_server -www` on loopback, its output and its protocol trace in the scratch folder.
struct Server {
    childproc::Background process;
    int port = -1;
    std::string out, trace;

    // With `serverName`, the server accepts only that TLS server name (a fatal alert otherwise).
    bool start(const std::string& cert, std::vector<std::string> extra, const std::string& serverName = "") {
        if (!serverName.empty())
            extra.insert(extra.end(), {"-servername", serverName, "-servername_fatal", "-cert2", (*certs)(cert + ".pem"),
                                       "-key2", (*certs)(cert + ".key")});
        port = freePort();
        out = (*certs)("server-" + std::to_string(port) + ".out");
        trace = (*certs)("server-" + std::to_string(port) + ".trace");
        std::vector<std::string> args = {"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port),
                                         "-cert", (*certs)(cert + ".pem"), "-key", (*certs)(cert + ".key"), "-www",
                                         "-trace", "-msgfile", trace};
        args.insert(args.end(), extra.begin(), extra.end());
        return process.start(args, out) && process.waitReady([&] { return has(readFile(out), "ACCEPT"); });
    }
    std::string output() const { return readFile(out); }
    std::string protocolTrace() const { return readFile(trace); }
};

// Sends a request for the status page and reads the answer until the server closes.
std::string fetchPage(tSSLSocketAPI& s, const std::string& path = "/") {
    std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
    if (s.Send(request.data(), int(request.size()), 0) != int(request.size())) return "";
    std::string page;
    char buffer[4096];
    for (int i = 0; i < 1000; ++i) {
        int n = s.Receive(buffer, sizeof buffer, 0, 60);
        if (n <= 0) break;
        page.append(buffer, size_t(n));
    }
    return page;
}

struct SslTest : ::testing::Test {
    TestSeam app;
    Server server;

    static void SetUpTestSuite() { certs = new Certificates(); }
    static void TearDownTestSuite() {
        delete certs;
        certs = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(certs && certs->ok) << "could not make the test certificates";
        app.flagsA = appflags::Trace | appflags::ClientLog;
        app.openLog();
        sslCleanup();
    }
    void TearDown() override { sslCleanup(); }
    std::string log() { return readFile(app.log->FilePath()); }
    // A client for "localhost" that trusts the test CA.
    std::unique_ptr<tSSLSocketClientAPI> client(const char* host = "localhost") {
        auto s = std::make_unique<tSSLSocketClientAPI>(host, server.port);
        s->SetOption(tSSLSocketAPI::OptCAFile, 0, (*certs)("ca.pem").c_str());
        return s;
    }
};

} // namespace

// --- settings, codes and the connection list (no peer) -------------------------------------------------

TEST(SslConfig, ProtocolCodesMapToTheirFieldsAndBack) {
    struct Row {
        int code;
        bool ssl2, ssl3;
        int tls;
        int asCode;
    };
    const Row rows[] = {{1, true, false, 0, 1},    {2, true, true, 0, 2},     {3, false, true, 0, 3},
                        {4, true, false, 1, 4},    {5, true, false, 2, 5},    {6, true, false, 3, 6},
                        {7, true, true, 1, 7},     {8, true, true, 2, 8},     {9, true, true, 3, 9},
                        {10, false, true, 1, 10},  {11, false, true, 2, 11},  {12, false, true, 3, 12},
                        {13, false, false, 1, 13}, {14, false, false, 2, 14}, {15, false, false, 3, 15},
                        {0, false, false, 1, 13},  {16, false, false, 1, 13}, {-3, false, false, 1, 13}};
    for (const Row& r : rows) {
        tSSLConfig c;
        c.SetProtocol(r.code);
        EXPECT_EQ(c.ssl2, r.ssl2) << r.code;
        EXPECT_EQ(c.ssl3, r.ssl3) << r.code;
        EXPECT_EQ(c.tlsVersion, r.tls) << r.code;
        EXPECT_EQ(c.ProtocolCode(), r.asCode) << r.code;
    }
    tSSLConfig none;
    EXPECT_EQ(none.ProtocolCode(), 13); // nothing asked for reads as code 13
}

TEST(SslConfig, CodesBecomeTlsVersionRanges) {
    struct Row {
        int code; // 0: the default, no code
        const char* minimum;
        int lo, hi;       // expected range; lo -1: refused
        const char* why;  // part of the refusal
    };
    const Row rows[] = {
        {0, "1.2", TLS1_2_VERSION, 0, nullptr},            // version-flexible, 1.2 up to the newest
        {15, "1.2", TLS1_2_VERSION, TLS1_2_VERSION, nullptr},
        {12, "1.2", TLS1_2_VERSION, TLS1_2_VERSION, nullptr}, // SSL 3 dropped, TLS 1.2 kept
        {9, "1.2", TLS1_2_VERSION, TLS1_2_VERSION, nullptr},
        {13, "1.2", -1, 0, "asks for TLS1.0, outside the allowed versions"},
        {13, "1.0", TLS1_VERSION, TLS1_VERSION, nullptr},
        {14, "", TLS1_1_VERSION, TLS1_1_VERSION, nullptr},
        {1, "1.2", -1, 0, "Protocol code 1 asks only for SSL 2,"},
        {2, "1.2", -1, 0, "asks only for SSL 2 and SSL 3"},
        {3, "", -1, 0, "Protocol code 3 asks only for SSL 3,"},
    };
    for (const Row& r : rows) {
        tSSLConfig c;
        ASSERT_TRUE(c.SetMinVersion(r.minimum));
        if (r.code) c.SetProtocol(r.code);
        int lo = 99, hi = 99;
        tString why;
        bool ok = c.VersionRange(&lo, &hi, &why);
        EXPECT_EQ(ok, r.lo != -1) << r.code;
        if (ok) {
            EXPECT_EQ(lo, r.lo) << r.code;
            EXPECT_EQ(hi, r.hi) << r.code;
        } else {
            EXPECT_TRUE(has(why.c_str(), r.why)) << r.code << ": " << why.c_str();
        }
    }
    tSSLConfig c;
    EXPECT_FALSE(c.SetMinVersion("1.4"));
    EXPECT_TRUE(c.SetMaxVersion("1.1"));
    int lo, hi;
    EXPECT_FALSE(c.VersionRange(&lo, &hi, nullptr)); // minimum 1.2 above maximum 1.1
}

TEST(SslConfig, ConfigureKeepsThePassPhraseAndClearsEmptyFiles) {
    TestSeam app;
    app.flagsA = appflags::Trace | appflags::ClientLog;
    app.openLog();
    sslCleanup();
    tSSLConfig& c = GetSSLConfig();
    EXPECT_EQ(c.passPhrase, "pofe");
    EXPECT_TRUE(c.verifyPeer);
    EXPECT_TRUE(c.cipherList.IsEmpty());
    SSLConfigure(false, false, 3, "S3gredo!", "cert.pem", "key.pem", false, true, false, false, "", true);
    EXPECT_EQ(c.passPhrase, "S3gredo!");
    EXPECT_EQ(c.certificateFiles[2], "cert.pem");
    EXPECT_EQ(c.ProtocolCode(), 15);
    SSLConfigure(false, false, 7 /* low two bits: 3 */, "", "", "key.pem", false, true, false, false, nullptr, false);
    EXPECT_EQ(c.passPhrase, "S3gredo!");
    EXPECT_TRUE(c.certificateFiles[2].IsEmpty());
    EXPECT_EQ(c.tlsVersion, 3);
    // a new socket takes a copy of the process-wide record; a later change does not reach it
    tSSLSocketClientAPI s("localhost", 1);
    EXPECT_EQ(s.Config().ProtocolCode(), 15);
    s.SetProtocol(0);
    EXPECT_EQ(s.Config().ProtocolCode(), 13);
    EXPECT_EQ(c.ProtocolCode(), 15);
    std::string text = readFile(app.log->FilePath());
    EXPECT_TRUE(has(text, "[INFO ][SSL] TLS1:    3")) << text;
    EXPECT_TRUE(has(text, "[INFO ][SSL] Key client:  key.pem"));
    EXPECT_FALSE(has(text, "S3gredo"));
    sslCleanup();
    EXPECT_EQ(GetSSLConfig().passPhrase, "pofe");
}

TEST(SslConfig, ConnectionListMatchesWithoutRegardToCase) {
    SSLConnectionClear();
    unsigned char code = 99;
    EXPECT_FALSE(SSLConnectionLookup("https://erp.example.com/x", &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(SSLConnectionInsert("HTTPS://ERP.Example.com/X", 15));
    EXPECT_TRUE(SSLConnectionLookup("https://erp.example.com/x", &code));
    EXPECT_EQ(code, 15);
    EXPECT_TRUE(SSLConnectionInsert("https://erp.example.COM/x", 12));
    EXPECT_TRUE(SSLConnectionLookup("HTTPS://ERP.EXAMPLE.COM/X", &code));
    EXPECT_EQ(code, 12);
    SSLConnectionClear();
    EXPECT_FALSE(SSLConnectionLookup("https://erp.example.com/x", &code));
}

// --- handshakes against s_server ----------------------------------------------------------------------

TEST_F(SslTest, HandshakesWithTls12AndTls13SendingTheServerName) {
    struct Row {
        const char* serverFlag;
        int code; // 0: the default settings
        const char* version;
    };
    for (const Row& r : {Row{"-tls1_3", 0, "TLSv1.3"}, Row{"-tls1_2", 0, "TLSv1.2"}, Row{"-no_ssl3", 15, "TLSv1.2"}}) {
        SCOPED_TRACE(r.serverFlag);
        ASSERT_TRUE(server.start("server", {r.serverFlag}, "localhost")) << server.output();
        auto s = client();
        if (r.code) s->SetProtocol(r.code);
        s->SetTrace(true);
        ASSERT_TRUE(s->Connect()) << log();
        EXPECT_TRUE(s->IsClientMode());
        EXPECT_FALSE(s->HasError());
        EXPECT_STREQ(s->ProtocolVersion(), r.version);
        std::string page = fetchPage(*s, "/segredo-do-pedido");
        EXPECT_TRUE(has(page, std::string("Protocol  : ") + r.version)) << page;
        EXPECT_TRUE(has(server.protocolTrace(), ".....localhost")); // the server name, as the server saw it
        s.reset();
        server.process.stop();
        // the data of the connection is in no log line
        EXPECT_FALSE(has(log(), "segredo-do-pedido"));
        EXPECT_FALSE(has(log(), "Ciphers supported"));
    }
}

TEST_F(SslTest, ClientCertificateWithAPassPhraseLockedKey) {
    for (const char* flag : {"-tls1_2", "-tls1_3"}) {
        SCOPED_TRACE(flag);
        ASSERT_TRUE(server.start("server", {flag, "-Verify", "1", "-CAfile", (*certs)("ca.pem"),
                                            "-verify_return_error"})) << server.output();
        // from the settings: slot 2, unlocked with the default pass phrase
        SSLConfigure(false, false, 0, "", (*certs)("client.pem").c_str(), (*certs)("client-locked.key").c_str(), false,
                     false, false, false, "", false);
        auto s = client();
        ASSERT_TRUE(s->Connect()) << log();
        EXPECT_TRUE(has(fetchPage(*s), "Protocol"));
        s.reset();
        server.process.stop();
        EXPECT_TRUE(has(server.output(), "CN = lf-client")) << server.output();
    }
    // handed over with its own pass phrase
    ASSERT_TRUE(server.start("server", {"-Verify", "1", "-CAfile", (*certs)("ca.pem"), "-verify_return_error"}))
        << server.output();
    auto s = client();
    s->SetClientCertificate((*certs)("client.pem").c_str(), (*certs)("client-other.key").c_str(), "Outro segredo");
    ASSERT_TRUE(s->Connect()) << log();
    s.reset();
    // a wrong pass phrase fails before any handshake
    auto wrong = client();
    wrong->SetClientCertificate((*certs)("client.pem").c_str(), (*certs)("client-other.key").c_str(), "pofe");
    EXPECT_FALSE(wrong->Connect());
    tString why;
    EXPECT_EQ(wrong->GetLastErrorText(why), -1);
    EXPECT_EQ(why, "load_key (bFromWS)");
    EXPECT_FALSE(has(log(), "Outro segredo"));
    EXPECT_FALSE(has(log(), "pofe"));
}

TEST_F(SslTest, RefusalsFailWithAClearError) {
    struct Row {
        const char* what;
        const char* cert;
        const char* host;
        int code;
        const char* error;
    };
    const Row rows[] = {
        {"untrusted chain", "self", "localhost", 0,
         "Server certificate verification failed: self-signed certificate (host localhost)"},
        {"wrong host name", "other", "localhost", 0,
         "Server certificate verification failed: hostname mismatch (host localhost)"},
        {"address not in the certificate", "server", "127.0.0.1", 0,
         "Server certificate verification failed: IP address mismatch (host 127.0.0.1)"},
        {"expired", "expired", "localhost", 0,
         "Server certificate verification failed: certificate has expired (host localhost)"},
        {"SSL 2 only", "server", "localhost", 1, "Protocol code 1 asks only for SSL 2, which this system does not have"},
        {"SSL 3 only", "server", "localhost", 3, "Protocol code 3 asks only for SSL 3, which this system does not have"},
        {"SSL 2 and 3", "server", "localhost", 2,
         "Protocol code 2 asks only for SSL 2 and SSL 3, which this system does not have"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(server.start(r.cert, {})) << server.output();
        auto s = client(r.host);
        if (r.code) s->SetProtocol(r.code);
        EXPECT_FALSE(s->Connect());
        EXPECT_TRUE(s->HasError());
        tString why;
        EXPECT_EQ(s->GetLastErrorText(why), -1);
        EXPECT_EQ(why, r.error);
        EXPECT_TRUE(has(log(), std::string("\n[ERROR][SSL] ") + r.error)) << log();
        EXPECT_EQ(s->Send("x", 1, 0), -1); // no session, nothing sent in clear
        s.reset();
        server.process.stop();
    }
    EXPECT_TRUE(has(log(), "[ERROR][SSL] X509 certificate has expired [/CN=localhost]."));
}

TEST_F(SslTest, VerificationOffAcceptsASelfSignedServerAndSaysSoOnce) {
    ASSERT_TRUE(server.start("self", {})) << server.output();
    auto s = client();
    s->SetOption(tSSLSocketAPI::OptVerifyPeer, 0);
    ASSERT_TRUE(s->Connect()) << log();
    EXPECT_TRUE(has(fetchPage(*s), "Protocol"));
    std::string text = log();
    const std::string line = "[WARN ][SSL] Server certificate verification is off for localhost";
    size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(line, first + 1), std::string::npos);
}

TEST_F(SslTest, ThroughAProxyTunnelTheServerNameIsTheTargetHost) {
    ASSERT_TRUE(server.start("server", {}, "localhost")) << server.output();
    // the tunnel: a plain connection to the "proxy" at 127.0.0.1 that now leads to the target
    tSocket tunnel("127.0.0.1", server.port);
    ASSERT_TRUE(tunnel.Connect());
    int handle = tunnel.GetHandle();
    auto s = client();
    ASSERT_TRUE(s->ConnectWithProxy(&tunnel)) << log();
    EXPECT_EQ(tunnel.GetHandle(), -1); // one owner of the descriptor
    EXPECT_EQ(s->GetHandle(), handle);
    EXPECT_TRUE(has(fetchPage(*s), "Protocol"));
    EXPECT_TRUE(has(server.protocolTrace(), ".....localhost"));
}

TEST_F(SslTest, ReceiveLineAndTimeOutAndReopen) {
    ASSERT_TRUE(server.start("server", {})) << server.output();
    auto s = client();
    ASSERT_TRUE(s->Connect());
    s->SetOption(tSSLSocketAPI::OptSSL3, 1); // too late: the context exists
    EXPECT_FALSE(s->Config().ssl3);
    // nothing sent yet: a receive with a time-out gives 0 and no error
    char c;
    EXPECT_EQ(s->Receive(&c, 1, 0, 1), 0);
    EXPECT_FALSE(s->HasError());
    std::string request = "GET / HTTP/1.0\r\n\r\n";
    ASSERT_EQ(s->Send(request.data(), int(request.size()), 0), int(request.size()));
    char line[64];
    EXPECT_EQ(s->ReceiveLine(line, sizeof line, 5), 17);
    EXPECT_STREQ(line, "HTTP/1.0 200 ok\r\n");
    uint32_t receives = 0, bytes = 0, largest = 0;
    s->GetReceiveStats(&receives, &bytes, &largest);
    EXPECT_EQ(bytes, 17u);
    // Reopen: a fresh socket for the same host and port, ready for another handshake
    EXPECT_TRUE(s->Reopen());
    EXPECT_TRUE(s->HasError());
    EXPECT_FALSE(s->IsClientMode());
    ASSERT_TRUE(s->Connect()) << log();
    EXPECT_TRUE(has(fetchPage(*s), "Protocol"));
}

TEST_F(SslTest, ServerSideHandshakeWithAPassPhraseLockedKey) {
    // The server's key is locked with the pass phrase of the settings.
    ASSERT_EQ(childproc::run({"openssl", "pkey", "-in", (*certs)("server.key"), "-aes256", "-passout", "pass:Chave 42",
                              "-out", (*certs)("server-locked.key")}),
              0);
    tSSLSocketAPI listener("127.0.0.1", 0);
    listener.SetOption(tSSLSocketAPI::OptCertificateFile, 0, (*certs)("server.pem").c_str(), 0);
    listener.SetOption(tSSLSocketAPI::OptKeyFile, 0, (*certs)("server-locked.key").c_str(), 0);
    listener.SetOption(tSSLSocketAPI::OptPassPhrase, 0, "Chave 42");
    ASSERT_TRUE(listener.Bind());
    ASSERT_TRUE(listener.Listen(1));
    int port = listener.GetPort();
    std::string input = (*certs)("client-input"), output = (*certs)("client-output");
    std::ofstream(input) << "ola servidor\n";
    pid_t peer = childproc::start({"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(port), "-servername",
                                   "localhost", "-verify_hostname", "localhost", "-CAfile", (*certs)("ca.pem"),
                                   "-verify_return_error", "-ign_eof", "-crlf"},
                                  output, input);
    // bounds that hold while the peer starts on a loaded machine; each wait ends with its event
    std::unique_ptr<tSocket> accepted(listener.AcceptWT(60));
    ASSERT_TRUE(accepted) << log() << readFile(output);
    EXPECT_TRUE(accepted->IsSecure());
    char line[64];
    EXPECT_EQ(accepted->ReceiveLine(line, sizeof line, 60), 14);
    EXPECT_STREQ(line, "ola servidor\r\n");
    EXPECT_EQ(accepted->Send("resposta\n", 9, 0), 9);
    accepted.reset(); // closes: the peer sees the end and quits
    childproc::wait(peer, childproc::kPeerLimitMs);
    std::string seen = readFile(output);
    EXPECT_TRUE(has(seen, "resposta")) << seen;
    EXPECT_TRUE(has(seen, "Verify return code: 0 (ok)")) << seen;
    EXPECT_FALSE(has(log(), "Chave 42"));
}

TEST_F(SslTest, APeerThatIsNoTlsServerFailsTheHandshake) {
    struct Row {
        const char* what;
        std::string answer; // sent before closing; empty: closes at once
        const char* error;
    };
    const Row rows[] = {
        {"closes at once", "", "Handshake failed: "},
        {"speaks plain text", "HTTP/1.0 400 Bad Request\r\n\r\n", "Handshake failed: wrong version number"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        tSocket listener("127.0.0.1", 0);
        ASSERT_TRUE(listener.Bind());
        ASSERT_TRUE(listener.Listen(1));
        std::thread peer([&] {
            std::unique_ptr<tSocket> s(listener.AcceptWT(60));
            if (!s) return;
            char hello[512];
            s->Receive(hello, sizeof hello, 0, 60);
            if (!r.answer.empty()) s->Send(r.answer.data(), int(r.answer.size()), 0);
        });
        tSSLSocketClientAPI s("127.0.0.1", listener.GetPort());
        EXPECT_FALSE(s.Connect());
        peer.join();
        EXPECT_TRUE(s.HasError());
        tString why;
        EXPECT_EQ(s.GetLastErrorText(why), -1);
        EXPECT_TRUE(has(why.c_str(), r.error)) << why.c_str();
        char c;
        EXPECT_EQ(s.Receive(&c, 1, 0, 1), -1); // no data after a failed handshake
    }
}
