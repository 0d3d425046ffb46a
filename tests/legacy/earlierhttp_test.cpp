// The earlier build's HTTP clients: the scheme of the URL choosing plain TCP on 80 or TLS on 443
// (bound on a loopback address of the test's own), the Host line, one connect attempt and one
// handshake; lighttpd over HTTP and HTTPS; through proxies: a scripted one that shows the request
// target and the CONNECT byte for byte, answers 407 to every tunnel request or, once the tunnel is
// up, to every request inside it (a TLS server of its own); tinyproxy for a plain target and squid
// for an HTTPS one, whose logs show what passed them.
#include "tests/legacy/tlspeer.h"

#include "tests/lib_comm/http_peer.h"
#include "tests/support/unavailable.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>
#include <poll.h>

#include <atomic>
#include <mutex>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace legacy_earlierhttp_test {

namespace {

using httpservices::Certificates;
using httpservices::Folder;
using httpservices::Lighttpd;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

bool readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

// The clients' time-out and the peers' waits for a client: bounds that hold on a loaded machine
// (a verifying TLS client loads the system's CA store first, slowly in a sanitizer build); each
// wait ends with the event it waits for.
constexpr int kClientSeconds = childproc::kPeerLimitMs / 1000;

// A listener on an address and port of the test's choice that keeps the first bytes of every
// connection (a plain request up to its blank line, or the start of a TLS hello) and closes it.
class FirstBytes {
public:
    std::string error;

    FirstBytes(const std::string& address, int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_fd, 8) != 0) {
            error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
            return;
        }
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~FirstBytes() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        ::close(m_fd);
    }
    int port() const { return m_port; }
    std::vector<std::string> seen() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    // No connection waits to be accepted and none is being read: every connection made so far is
    // in seen(). (The backlog is looked at first: a connection leaves it only once taken up.)
    bool idle() { return !readable(m_fd, 0) && !m_taking; }

private:
    void run() {
        while (!m_stop) {
            if (!readable(m_fd, 50)) continue;
            m_taking = true;
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) {
                m_taking = false;
                continue;
            }
            std::string data;
            char buffer[4096];
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(childproc::kPeerLimitMs);
            while (!m_stop && std::chrono::steady_clock::now() < end && !has(data, "\r\n\r\n") &&
                   !(data.size() >= 3 && data[0] == 0x16)) {
                if (!readable(c, 50)) continue;
                const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                data.append(buffer, size_t(n));
            }
            ::close(c);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_seen.push_back(data);
            }
            m_taking = false;
        }
    }
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_taking{false};
    std::mutex m_mutex;
    std::vector<std::string> m_seen;
    std::thread m_thread;
};

// A scripted proxy that opens every tunnel ("200 Connection established") and is itself the TLS
// server at its end, answering every request inside it with the given reply. Records the CONNECT
// requests and the requests inside the tunnels.
class TunnelEnd {
public:
    TunnelEnd(const std::string& serverPem, std::string reply) : m_reply(std::move(reply)) {
        m_context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_chain_file(m_context, serverPem.c_str());
        SSL_CTX_use_PrivateKey_file(m_context, serverPem.c_str(), SSL_FILETYPE_PEM);
        m_listener = listenOnLoopback(&m_port);
        m_thread = std::thread([this] { run(); });
    }
    ~TunnelEnd() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        ::close(m_listener);
        SSL_CTX_free(m_context);
    }
    int port() const { return m_port; }
    std::vector<std::string> connects() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_connects;
    }
    std::vector<std::string> inside() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_inside;
    }

private:
    // One request header (the client's requests here have no body) through `read`.
    template <typename Read>
    bool request(int fd, SSL* ssl, Read read, std::string& out) {
        out.clear();
        char c;
        for (int waited = 0; !has(out, "\r\n\r\n");) {
            if (!(ssl && SSL_pending(ssl) > 0) && !readable(fd, 50)) {
                if (m_stop || (waited += 50) > childproc::kPeerLimitMs) return false;
                continue;
            }
            if (read(&c) <= 0) return false;
            out += c;
        }
        return true;
    }
    void run() {
        while (!m_stop) {
            if (!readable(m_listener, 50)) continue;
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0) continue;
            std::string text;
            if (request(fd, nullptr, [&](char* c) { return int(::recv(fd, c, 1, 0)); }, text)) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_connects.push_back(text);
                }
                const std::string open = "HTTP/1.0 200 Connection established\r\n\r\n";
                ::send(fd, open.data(), open.size(), MSG_NOSIGNAL);
                SSL* ssl = SSL_new(m_context);
                SSL_set_fd(ssl, fd);
                if (SSL_accept(ssl) == 1) {
                    while (request(fd, ssl, [&](char* c) { return SSL_read(ssl, c, 1); }, text)) {
                        {
                            std::lock_guard<std::mutex> lock(m_mutex);
                            m_inside.push_back(text);
                        }
                        SSL_write(ssl, m_reply.data(), int(m_reply.size()));
                    }
                }
                SSL_free(ssl);
            }
            ::close(fd);
        }
    }
    std::string m_reply;
    SSL_CTX* m_context = nullptr;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<std::string> m_connects, m_inside;
    std::thread m_thread;
};

// The protected Host line of the client, for the table of URLs.
struct HostLine : r11572::tHttpClient {
    HostLine() : r11572::tHttpClient(5) {}
    std::string of(const char* url) {
        if (!ParseURL(url)) return "(refused)";
        return hostLine().c_str();
    }
};

const char* kProxy407 = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"lumen\"\r\n"
                        "Content-Length: 0\r\n\r\n";

struct Fixture : ::testing::Test {
    Folder dir;
    std::unique_ptr<Certificates> certs;
    std::unique_ptr<EarlierTls> earlier;
    void SetUp() override {
        earlier = std::make_unique<EarlierTls>();
        certs = std::make_unique<Certificates>(dir);
        if (!certs->error.empty()) LF_UNAVAILABLE(certs->error);
        tWaiting guard(&sslConfigLock());
        GetSSLConfig().SetCAFile(certs->ca.c_str());
    }
};

using EarlierHttp = Fixture;

} // namespace

TEST(EarlierHttpUrls, HostLineCarriesThePortOnlyWhenItIsNotTheSchemesDefault) {
    const std::pair<const char*, const char*> rows[] = {
        {"http://exemplo.test/a", "Host: exemplo.test\r\n"},
        {"http://exemplo.test:80/a", "Host: exemplo.test\r\n"},
        {"http://exemplo.test:443/a", "Host: exemplo.test:443\r\n"},
        {"https://exemplo.test/a", "Host: exemplo.test\r\n"},
        {"HTTPS://exemplo.test:443/a", "Host: exemplo.test\r\n"},
        {"https://exemplo.test:80/a", "Host: exemplo.test:80\r\n"},
        {"exemplo.test/a", "Host: exemplo.test\r\n"},
        {"exemplo.test:443/a", "Host: exemplo.test:443\r\n"},
        {"exemplo.test:99999/a", "(refused)"},
    };
    for (const auto& [url, line] : rows) {
        HostLine client;
        EXPECT_EQ(client.of(url), line) << url;
    }
}

// Ports 80 and 443 need the right to bind them: on an address of its own the test does not meet
// another program's server.
TEST_F(EarlierHttp, SchemeChoosesPlainTcpOn80OrTlsOn443WithOneAttempt) {
    const std::string address = "127.0.31." + std::to_string(2 + ::getpid() % 250);
    FirstBytes web(address, 80), secure(address, 443), other(address, 0);
    for (FirstBytes* peer : {&web, &secure, &other})
        if (!peer->error.empty()) LF_UNAVAILABLE(peer->error);
    const std::string named = ":" + std::to_string(other.port());
    struct Row {
        std::string url;
        FirstBytes* peer;
        bool tls;
        std::string hostLine;  // of a plain request
    };
    const std::string hostDefault = "Host: " + address + "\r\n", hostNamed = "Host: " + address + named + "\r\n";
    const Row rows[] = {
        {"http://" + address + "/a", &web, false, hostDefault},
        {"https://" + address + "/a", &secure, true, ""},
        {address + "/a", &web, false, hostDefault},
        {"http://" + address + named + "/a", &other, false, hostNamed},
        {"https://" + address + named + "/a", &other, true, ""},
        {address + named + "/a", &other, false, hostNamed},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.url);
        const size_t before = r.peer->seen().size();
        r11572::tHttpClient client(kClientSeconds);
        tString body;
        EXPECT_FALSE(client.Get(r.url.c_str(), "", body));  // the peer closes at once
        // every connection the client made is in by the time the peer is idle: one connection, no
        // second attempt with another protocol
        childproc::waitUntil([&] { return r.peer->seen().size() > before && r.peer->idle(); },
                             [] { return true; });
        const std::vector<std::string> seen = r.peer->seen();
        ASSERT_EQ(seen.size(), before + 1);
        const std::string& first = seen.back();
        if (r.tls) {
            ASSERT_GE(first.size(), 3u);
            EXPECT_EQ(first[0], 0x16) << "not a TLS hello";
        } else {
            EXPECT_EQ(first.rfind("GET /a HTTP/1.1\r\n", 0), 0u) << first;
            EXPECT_TRUE(has(first, r.hostLine)) << first;
        }
    }
    EXPECT_EQ(web.seen().size(), 2u);
    EXPECT_EQ(secure.seen().size(), 1u);
}

TEST_F(EarlierHttp, AFailedHandshakeIsNotTriedAgainWithAnotherProtocol) {
    SServer server(dir, *certs, {"-tls1_3"});
    if (!server.missing.empty()) LF_UNAVAILABLE(server.missing);
    // TLS 1.0 alone, allowed by the settings: the server wants TLS 1.3
    SSLConfigure(false, false, 1, "", "", "", false, false, false, false, "", false);
    {
        tWaiting guard(&sslConfigLock());
        GetSSLConfig().SetMinVersion("1.0");
    }
    r11572::tHttpClient client(kClientSeconds);
    tString body;
    EXPECT_FALSE(client.Get(("https://localhost:" + std::to_string(server.port) + "/").c_str(), "", body));
    tString text;
    EXPECT_EQ(client.GetStatus(text), -1);
    EXPECT_TRUE(has(text.c_str(), "Handshake failed")) << text.c_str();
    EXPECT_TRUE(has(earlier->log(), "\n[ERROR][SSL] Failed Handshake SSL..\n"));
    // s_server serves one connection at a time and reports each failed one: the client's one
    // connection is reported, and no second one.
    ASSERT_TRUE(server.waitFor("CONNECTION FAILURE")) << server.output();
    EXPECT_EQ(count(server.output(), "CONNECTION FAILURE"), 1u) << server.output();
}

TEST_F(EarlierHttp, LighttpdOverHttpAndHttps) {
    Lighttpd server(certs.get());
    if (!server.missing.empty()) LF_UNAVAILABLE(server.missing);
    for (const std::string& url : {server.url("/hello.txt"), server.tlsUrl("/hello.txt", "localhost")}) {
        SCOPED_TRACE(url);
        r11572::tHttpClient client(kClientSeconds);
        tString body;
        ASSERT_TRUE(client.Get(url.c_str(), "", body)) << server.errorLog() << earlier->log();
        EXPECT_EQ(body, Lighttpd::Hello);
        EXPECT_EQ(client.UsesTls(), url.rfind("https:", 0) == 0);
        // a POST on the same client and connection
        tString out;
        ASSERT_TRUE(client.Post(url.substr(0, url.find("/hello")).append("/echo.sh").c_str(), "", "corpo", out));
        EXPECT_EQ(out, "POST:corpo");
    }
}

TEST_F(EarlierHttp, PlainTargetGoesToTheProxyWithTheWholeUrlAndItsCredentials) {
    HttpPeer proxy({{kProxy407}, {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
    r11572::tHttpProxyClient client("127.0.0.1", proxy.port(), "pxuser", "pxsecret", kClientSeconds);
    client.SetCredentials("alice", "wonder land");
    tString body;
    ASSERT_TRUE(client.Get("http://exemplo.test:8080/a/b", "c=1", body));
    EXPECT_EQ(body, "ok");
    const std::vector<std::string> seen = proxy.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "GET http://exemplo.test:8080/a/b?c=1 HTTP/1.1\r\nHost: exemplo.test:8080\r\n"
                       "Connection: Keep-Alive\r\nAccept: */*\r\n\r\n");
    // after the 407 the same request carries the proxy's credentials (the proxy's leg)
    EXPECT_EQ(seen[1], "GET http://exemplo.test:8080/a/b?c=1 HTTP/1.1\r\nHost: exemplo.test:8080\r\n"
                       "Connection: Keep-Alive\r\nAccept: */*\r\nProxy-Authorization: Basic cHh1c2VyOnB4c2VjcmV0\r\n\r\n");
    EXPECT_EQ(proxy.connections(), 1);
}

TEST_F(EarlierHttp, ProxyAnswering407ToEveryTunnelRequestGetsFive) {
    std::vector<HttpPeer::Step> steps(8, HttpPeer::Step{kProxy407});
    HttpPeer proxy(steps);
    r11572::tHttpProxyClient client("127.0.0.1", proxy.port(), "pxuser", "pxsecret", kClientSeconds);
    tString body;
    EXPECT_FALSE(client.Get("https://exemplo.test/x", "", body));
    tString text;
    EXPECT_EQ(client.GetStatus(text), 407);
    const std::vector<std::string> seen = proxy.requests();
    ASSERT_EQ(seen.size(), 5u);
    // byte for byte: no blank before the line end, no Host line
    EXPECT_EQ(seen[0], "CONNECT exemplo.test:443 HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 0\r\n\r\n");
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], "CONNECT exemplo.test:443 HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 0\r\n"
                           "Proxy-Authorization: Basic cHh1c2VyOnB4c2VjcmV0\r\n\r\n");
}

TEST_F(EarlierHttp, ProxyAnswering407InsideTheTunnelGetsElevenRequestsWithoutItsCredentials) {
    TunnelEnd proxy(certs->serverPem, kProxy407);
    r11572::tHttpProxyClient client("127.0.0.1", proxy.port(), "pxuser", "pxsecret", kClientSeconds);
    client.SetCredentials("alice", "wonder land");
    tString body;
    const std::string url = "https://localhost:8443/dentro?x=1";
    EXPECT_TRUE(client.Get(url.c_str(), "", body));  // the last 407 is the answer
    tString text;
    EXPECT_EQ(client.GetStatus(text), 407);
    EXPECT_TRUE(client.TunnelOpen());
    ASSERT_EQ(proxy.connects().size(), 1u);  // one tunnel, its handshake at once
    EXPECT_EQ(proxy.connects()[0], "CONNECT localhost:8443 HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 0\r\n\r\n");
    const std::vector<std::string> inside = proxy.inside();
    ASSERT_EQ(inside.size(), 11u);
    for (const std::string& request : inside) {
        EXPECT_EQ(request.rfind("GET " + url + " HTTP/1.1\r\nHost: localhost:8443\r\n", 0), 0u) << request;
        EXPECT_FALSE(has(request, "Proxy-Authorization")) << request;  // the server is at this end
    }
}

TEST_F(EarlierHttp, RealProxiesTinyproxyForPlainTargetsSquidForHttps) {
    Lighttpd server(certs.get());
    if (!server.missing.empty()) LF_UNAVAILABLE(server.missing);
    httpservices::Tinyproxy tiny("pxuser", "pxsecret");
    if (!tiny.missing.empty()) LF_UNAVAILABLE(tiny.missing);
    httpservices::Squid squid("basic", "pxuser", "pxsecret");
    if (!squid.missing.empty()) LF_UNAVAILABLE(squid.missing);
    {
        r11572::tHttpProxyClient client("127.0.0.1", tiny.port, "pxuser", "pxsecret", kClientSeconds);
        tString body;
        ASSERT_TRUE(client.Get(server.url("/hello.txt").c_str(), "", body)) << tiny.log();
        EXPECT_EQ(body, Lighttpd::Hello);
        EXPECT_FALSE(client.TunnelOpen());
    }
    {
        const std::string url = server.tlsUrl("/hello.txt", "localhost");
        r11572::tHttpProxyClient client("127.0.0.1", squid.port, "pxuser", "pxsecret", kClientSeconds);
        tString body;
        ASSERT_TRUE(client.Get(url.c_str(), "", body)) << squid.accessLog() << earlier->log();
        EXPECT_EQ(body, Lighttpd::Hello);
        EXPECT_TRUE(client.TunnelOpen());
        tString out;
        ASSERT_TRUE(client.Post(server.tlsUrl("/echo.sh", "localhost").c_str(), "", "pelo tunel", out));
        EXPECT_EQ(out, "POST:pelo tunel");
    }
    // one tunnel for both requests (its first CONNECT answered 407, then with the credentials)
    const std::string passed = squid.accessLogWith("TCP_TUNNEL/200");
    EXPECT_EQ(count(passed, "TCP_TUNNEL/200"), 1u) << passed;
    EXPECT_EQ(count(passed, "CONNECT localhost:" + std::to_string(server.tlsPort)), 2u) << passed;
}

}  // namespace legacy_earlierhttp_test
