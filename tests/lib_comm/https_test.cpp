// The HTTPS client and the proxy client: lighttpd over TLS (verified against a test CA), the
// protocol fallback within the allowed versions, CONNECT tunnels through tinyproxy and squid with
// Basic and Digest proxy authentication, and the exact CONNECT bytes against a scripted proxy.
#include "lib_comm/httpsclient.h"
#include "lib_comm/sslconfig.h"
#include "http_peer.h"
#include "http_services.h"

#include <gtest/gtest.h>
#include "tests/support/unavailable.h"

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace lib_comm_https_test {

using namespace httpservices;
using Step = HttpPeer::Step;
using After = HttpPeer::After;

namespace {

// The process-wide TLS settings for one test: the test CA trusted, everything else the defaults;
// back to the defaults afterwards.
struct TlsSettings {
    explicit TlsSettings(const std::string& ca = "") {
        sslCleanup();
        tWaiting guard(&sslConfigLock());
        GetSSLConfig().SetCAFile(ca.c_str());
    }
    ~TlsSettings() {
        sslCleanup();
        SSLConnectionClear();
    }
    void pin(int tlsVersion, bool tryProtocols, int minVersion) {
        tWaiting guard(&sslConfigLock());
        tSSLConfig& c = GetSSLConfig();
        c.tlsVersion = tlsVersion;
        c.tryProtocols = tryProtocols;
        c.minVersion = minVersion;
    }
};

// lighttpd with HTTPS and the test CA trusted.
struct Secure : ::testing::Test {
    Folder dir;
    std::unique_ptr<Certificates> certs;
    std::unique_ptr<Lighttpd> server;
    std::unique_ptr<TlsSettings> settings;
    std::string skip;

    void SetUp() override {
        certs = std::make_unique<Certificates>(dir);
        if (!certs->error.empty()) {
            skip = certs->error;
            return;
        }
        server = std::make_unique<Lighttpd>(certs.get());
        skip = server->missing;
        settings = std::make_unique<TlsSettings>(certs->ca);
    }
};

} // namespace

TEST(HttpsClientUrl, DefaultPortIs443) {
    tHttpsClient client(5);
    ASSERT_TRUE(client.ParseURL("https://secure.example.org/x/y.php?z"));
    EXPECT_STREQ(client.Host().c_str(), "secure.example.org");
    EXPECT_EQ(client.Port(), 443);
    EXPECT_STREQ(client.Path().c_str(), "/x/y.php?z");
}

TEST_F(Secure, GetPostAndAuthenticationOverTls) {
    if (!skip.empty()) LF_UNAVAILABLE(skip);
    tHttpsClient client(10);
    tString body, text;
    ASSERT_TRUE(client.Get(server->tlsUrl("/hello.txt").c_str(), "", body)) << client.GetStatus(text) << " " << text.c_str();
    EXPECT_STREQ(body.c_str(), Lighttpd::Hello);
    EXPECT_EQ(client.GetStatus(text), 200);
    ASSERT_TRUE(client.Post(server->tlsUrl("/echo.sh", "localhost").c_str(), "", tString("over tls"), body))
        << client.GetStatus(text) << " " << text.c_str();
    EXPECT_STREQ(body.c_str(), "POST:over tls");

    const std::string file = dir / "upload.xml";
    writeFile(file, "<upload/>");
    ASSERT_TRUE(client.PostFile(server->tlsUrl("/echo.sh").c_str(), "", file.c_str(), body));
    EXPECT_STREQ(body.c_str(), "POST:<upload/>");

    for (const char* path : {"/basic/secret.txt", "/digest/secret.txt"}) {
        tHttpsClient auth(10);
        auth.SetCredentials(Lighttpd::User, Lighttpd::Password);
        ASSERT_TRUE(auth.Get(server->tlsUrl(path).c_str(), "", body)) << path;
        EXPECT_EQ(auth.GetStatus(text), 200) << path;
    }
}

TEST_F(Secure, UntrustedServerIsRefused) {
    if (!skip.empty()) LF_UNAVAILABLE(skip);
    TlsSettings untrusted;  // the test CA is not trusted
    tHttpsClient client(10);
    tString body, text;
    EXPECT_FALSE(client.Get(server->tlsUrl("/hello.txt").c_str(), "", body));
    EXPECT_EQ(client.GetStatus(text), -1);
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_EQ(server->requests(), 0);
}

TEST_F(Secure, RememberedLowerProtocolIsNotUsed) {
    if (!skip.empty()) LF_UNAVAILABLE(skip);
    settings->pin(3, true, tSSLConfig::Tls10);  // protocol code 15: TLS 1.2
    const std::string url = server->tlsUrl("/hello.txt");
    SSLConnectionInsert(url.c_str(), 13);       // TLS 1.0 "worked" once
    tHttpsClient client(10);
    EXPECT_EQ(client.GetProtocolCode(), 15);
    tString body;
    ASSERT_TRUE(client.Get(url.c_str(), "", body));
    EXPECT_EQ(client.GetProtocolCode(), 15);
    unsigned char stored = 0;
    ASSERT_TRUE(SSLConnectionLookup(url.c_str(), &stored));
    EXPECT_EQ(stored, 15) << "the code that worked is what the list keeps";
}

// A peer that answers every handshake with plain text: each attempt is one connection.
TEST(HttpsFallback, TriesOnlyAllowedVersionsOnce) {
    struct Case {
        const char* name;
        int tlsVersion;  // 0: no protocol asked for
        bool tryProtocols;
        int minVersion;
        int connections;
    } cases[] = {
        {"version-flexible: the handshake negotiates, no fallback", 0, true, tSSLConfig::Tls10, 1},
        {"pinned, no trying", 3, false, tSSLConfig::Tls10, 1},
        {"pinned TLS 1.2, minimum 1.2: nothing lower", 3, true, tSSLConfig::Tls12, 1},
        {"pinned TLS 1.2, minimum 1.0: 1.2, 1.1, 1.0 and never SSL", 3, true, tSSLConfig::Tls10, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TlsSettings settings;
        settings.pin(c.tlsVersion, c.tryProtocols, c.minVersion);
        std::vector<Step> steps(5, Step{"HTTP/1.1 400 Bad Request\r\n\r\n", After::Close, false});
        HttpPeer peer(steps);
        tHttpsClient client(3);
        tString body;
        EXPECT_FALSE(client.Get(("https://127.0.0.1:" + std::to_string(peer.port()) + "/").c_str(), "", body));
        // The client made all its connections before it returned: each is counted or waits to be.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((peer.connections() < c.connections || peer.connectionPending()) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(peer.connections(), c.connections);
    }
}

TEST(HttpsProxy, ConnectRequestBytesAndBoundedRetries) {
    TlsSettings settings;
    const std::string challenge =
        "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\nContent-Length: 3\r\n\r\nno!";
    std::vector<Step> steps(6, Step{challenge});
    HttpPeer proxy(steps);
    tHttpsProxyClient client("127.0.0.1", proxy.port(), "pu", "pp", 3);
    client.SetCredentials("server-user", "server-secret");
    tString body, text;
    EXPECT_FALSE(client.Get("https://target.example:8443/app?x=1", "", body));
    EXPECT_EQ(client.GetStatus(text), 407);
    auto got = proxy.requests();
    ASSERT_EQ(got.size(), 5u) << "at most five CONNECT requests" << (got.empty() ? "" : got.back());
    EXPECT_EQ(got[0],
              "CONNECT target.example:8443 HTTP/1.1\r\nHost: target.example:8443\r\n"
              "Proxy-Connection: Keep-Alive\r\nContent-Length: 0\r\n\r\n");
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_EQ(got[i], "CONNECT target.example:8443 HTTP/1.1\r\nHost: target.example:8443\r\n"
                          "Proxy-Connection: Keep-Alive\r\nContent-Length: 0\r\n"
                          "Proxy-Authorization: Basic cHU6cHA=\r\n\r\n");
    EXPECT_EQ(proxy.connections(), 1) << "the proxy kept the connection";
}

TEST(HttpsProxy, WithoutProxyUserTheRetryIsNotSent) {
    TlsSettings settings;
    HttpPeer proxy({{"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n"
                     "Content-Length: 0\r\n\r\n"}});
    tHttpsProxyClient client("127.0.0.1", proxy.port(), "", "", 3);
    tString body;
    EXPECT_FALSE(client.Get("https://target.example/", "", body));
    EXPECT_EQ(proxy.requests().size(), 1u);
}

TEST_F(Secure, TunnelsThroughTinyproxy) {
    if (!skip.empty()) LF_UNAVAILABLE(skip);
    for (bool withAuth : {false, true}) {
        SCOPED_TRACE(withAuth ? "Basic proxy authentication" : "no proxy authentication");
        Tinyproxy proxy(withAuth ? "pxuser" : "", withAuth ? "pxsecret" : "");
        if (!proxy.missing.empty()) LF_UNAVAILABLE(proxy.missing);
        tHttpsProxyClient client("127.0.0.1", proxy.port, withAuth ? "pxuser" : "", withAuth ? "pxsecret" : "", 10);
        client.SetCredentials(Lighttpd::User, Lighttpd::Password);
        tString body, text;
        ASSERT_TRUE(client.Get(server->tlsUrl("/digest/secret.txt").c_str(), "", body))
            << client.GetStatus(text) << " " << text.c_str() << proxy.log();
        EXPECT_STREQ(body.c_str(), "digest secret\n");
        EXPECT_TRUE(client.TunnelEstablished());
        ASSERT_TRUE(client.Post(server->tlsUrl("/echo.sh").c_str(), "", tString("tunnelled"), body));
        EXPECT_STREQ(body.c_str(), "POST:tunnelled");
    }
    Tinyproxy guarded("pxuser", "pxsecret");
    tHttpsProxyClient wrong("127.0.0.1", guarded.port, "pxuser", "wrong", 10);
    tString body, text;
    EXPECT_FALSE(wrong.Get(server->tlsUrl("/hello.txt").c_str(), "", body));
    // tinyproxy answers wrong credentials with 401 (and their absence with 407).
    const int status = wrong.GetStatus(text);
    EXPECT_TRUE(status == 401 || status == 407) << status;
}

TEST_F(Secure, TunnelsThroughSquidWithBasicAndDigest) {
    if (!skip.empty()) LF_UNAVAILABLE(skip);
    for (const char* scheme : {"basic", "digest"}) {
        SCOPED_TRACE(scheme);
        Squid proxy(scheme, "pxuser", "pxsecret");
        if (!proxy.missing.empty()) LF_UNAVAILABLE(proxy.missing);
        tHttpsProxyClient client("127.0.0.1", proxy.port, "pxuser", "pxsecret", 10);
        tString body, text;
        ASSERT_TRUE(client.Get(server->tlsUrl("/hello.txt").c_str(), "", body))
            << client.GetStatus(text) << " " << text.c_str() << proxy.accessLog();
        EXPECT_STREQ(body.c_str(), Lighttpd::Hello);

        tHttpsProxyClient wrong("127.0.0.1", proxy.port, "pxuser", "wrong", 10);
        EXPECT_FALSE(wrong.Get(server->tlsUrl("/hello.txt").c_str(), "", body));
        EXPECT_EQ(wrong.GetStatus(text), 407);
    }
}

}  // namespace lib_comm_https_test
