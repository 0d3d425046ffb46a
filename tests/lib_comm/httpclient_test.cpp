// The HTTP client against a scripted loopback peer: URL parsing, request bytes, reply framing,
// limits, time-outs and the 401 retries.
#include "lib_base/stringlist.h"
#include "lib_comm/httpclient.h"
#include "http_peer.h"
#include "http_services.h"
#include "tests/lib_base/test_seam.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace lib_comm_httpclient_test {

namespace {

using Step = HttpPeer::Step;
using After = HttpPeer::After;

std::string reply(const std::string& status, const std::string& headers, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\n" + headers + "\r\n" + body;
}
std::string ok(const std::string& body) {
    return reply("200 OK", "Content-Length: " + std::to_string(body.size()) + "\r\n", body);
}

// MD5 as OpenSSL computes it (not the client's own digest class).
std::string md5(const std::string& text) { return httpservices::md5Hex(text); }

// The value of `name="..."` or `name=token` in an authorization line.
std::string param(const std::string& line, const std::string& name) {
    size_t p = line.find(" " + name + "=");
    if (p == std::string::npos) return "<none>";
    p += name.size() + 2;
    if (line[p] == '"') return line.substr(p + 1, line.find('"', p + 1) - p - 1);
    size_t e = line.find_first_of(",\r", p);
    return line.substr(p, e - p);
}

std::string headerLine(const std::string& request, const std::string& name) {
    size_t p = request.find("\r\n" + name + ": ");
    if (p == std::string::npos) return "";
    return request.substr(p + 2, request.find("\r\n", p + 2) - p - 2);
}

struct Scratch {
    std::string dir;
    Scratch() {
        std::string t = (std::filesystem::temp_directory_path() / "lf-http-XXXXXX").string();
        if (char* m = ::mkdtemp(t.data())) dir = m;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

} // namespace

TEST(HttpClientUrl, HostPortAndPath) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"http://example.org/a/b", true, "example.org", 80, "/a/b"},
        {"https://secure.example.org/x/y.php", true, "secure.example.org", 80, "/x/y.php"},
        {"HTTP://Example.org", true, "Example.org", 80, "/"},
        {"host:8080", true, "host", 8080, "/"},
        {"//host:81/p", true, "host", 81, "/p"},
        {"http://[::1]:8443/v6", true, "::1", 8443, "/v6"},
        {"http://[fe80::1]/", true, "fe80::1", 80, "/"},
        {"host:0/p", true, "host", 80, "/p"},
        {"", false, "", 0, ""},
        {"http://:80/", false, "", 0, ""},
        {"host:99999/", false, "", 0, ""},
        {"host:8a/", false, "", 0, ""},
        {"http://[::1]x/", false, "", 0, ""},
        {"http://host/a\r\nX: y", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        tHttpClient client(5);
        SCOPED_TRACE(c.url);
        ASSERT_EQ(client.ParseURL(c.url), c.ok);
        if (!c.ok) continue;
        EXPECT_STREQ(client.Host().c_str(), c.host);
        EXPECT_EQ(client.Port(), c.port);
        EXPECT_STREQ(client.Path().c_str(), c.path);
    }
}

TEST(HttpClientRequest, GetPostAndPostFileBytes) {
    HttpPeer peer({{ok("one")}, {ok("two")}, {ok("three")}});
    tStringList headers;
    headers.Add("X-Token: abc");
    headers.Add("");
    headers.Add("X-Injected: a\r\n\r\nGET /evil HTTP/1.1");
    tHttpClient client(5);
    client.SetHeaders(&headers);
    tString body;
    ASSERT_TRUE(client.Get(peer.url("/get").c_str(), "a=1&b=2", body));
    EXPECT_STREQ(body.c_str(), "one");
    ASSERT_TRUE(client.Post(peer.url("/post").c_str(), "", tString("k=v&w=z"), body));
    EXPECT_STREQ(body.c_str(), "two");

    Scratch scratch;
    const std::string file = scratch.dir + "/data.xml";
    std::string content(5000, 'x');
    content += "<end/>";
    std::ofstream(file, std::ios::binary) << content;
    ASSERT_TRUE(client.PostFile(peer.url("/file").c_str(), "q=1", file.c_str(), body));
    EXPECT_STREQ(body.c_str(), "three");
    ASSERT_TRUE(peer.finished());

    const std::string host = "Host: 127.0.0.1:" + std::to_string(peer.port()) + "\r\n";
    auto got = peer.requests();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "GET /get?a=1&b=2 HTTP/1.1\r\n" + host +
                          "Connection: Keep-Alive\r\nX-Token: abc\r\nAccept: */*\r\n\r\n")
        << "empty lines and lines with line breaks are left out";
    EXPECT_EQ(got[1], "POST /post HTTP/1.1\r\n" + host + "Accept: */*\r\nX-Token: abc\r\nContent-Length: 7\r\n\r\nk=v&w=z");
    EXPECT_EQ(got[2], "POST /file?q=1 HTTP/1.1\r\n" + host +
                          "Accept: */* \r\nContent-Type: text/xml\r\nContent-Length: 5006\r\n\r\n" + content);
    EXPECT_EQ(peer.connections(), 1) << "the connection is kept between requests";
}

TEST(HttpClientRequest, ConnectionClosedMeanwhileIsOpenedAgain) {
    HttpPeer peer({{ok("one"), After::Close}, {ok("two")}, {ok("three"), After::Close}});
    tHttpClient client(2);
    tString body;
    ASSERT_TRUE(client.Get(peer.url().c_str(), "", body));
    EXPECT_STREQ(body.c_str(), "one");
    ASSERT_TRUE(client.HasConnection()) << "nothing said the server would close";
    ASSERT_TRUE(client.Post(peer.url().c_str(), "", tString("x"), body));
    EXPECT_STREQ(body.c_str(), "two");
    EXPECT_EQ(peer.connections(), 2);
    ASSERT_TRUE(client.Get(peer.url().c_str(), "", body));
    EXPECT_STREQ(body.c_str(), "three");
    EXPECT_EQ(peer.requests().size(), 3u);
}

TEST(HttpClientRequest, HostLine) {
    struct Exposed : tHttpClient {
        using tHttpClient::tHttpClient;
        using tHttpClient::hostLine;
    };
    const char* cases[][2] = {
        {"http://h:80/", "Host: h\r\n"},
        {"http://h:8080/", "Host: h:8080\r\n"},
        {"http://[::1]/", "Host: [::1]\r\n"},
        {"http://[::1]:8080/", "Host: [::1]:8080\r\n"},
    };
    for (auto& c : cases) {
        Exposed client(5);
        ASSERT_TRUE(client.ParseURL(c[0]));
        EXPECT_STREQ(client.hostLine().c_str(), c[1]);
    }
}

TEST(HttpClientRequest, MissingFileFailsWithoutSending) {
    HttpPeer peer({{ok("never")}});
    tHttpClient client(2);
    tString body;
    EXPECT_FALSE(client.PostFile(peer.url().c_str(), "", "/nonexistent/lf-http/none.xml", body));
    EXPECT_TRUE(peer.requests().empty());
}

// Replies: how the body ends, and what the client makes of bad ones.
TEST(HttpClientReply, BodyFraming) {
    struct Case {
        const char* name;
        std::string reply;
        After after;
        bool ok;
        std::string body;
        int status;
        bool keepsConnection;
    } cases[] = {
        {"content-length", ok("hello"), After::Keep, true, "hello", 200, true},
        {"chunked", reply("200 OK", "Transfer-Encoding: chunked\r\n", "4\r\nWiki\r\n0\r\n\r\n"), After::Keep, true, "Wiki", 200, false},
        {"chunked, several, extension", reply("200 OK", "Transfer-Encoding: Chunked\r\n", "3;x=y\r\nabc\r\nA\r\n0123456789\r\n0\r\n\r\n"),
         After::Keep, true, "abc0123456789", 200, false},
        {"close-delimited", reply("200 OK", "Content-Type: text/plain\r\n", "until the end\r\n\r\nand more"), After::Close, true,
         "until the end\r\n\r\nand more", 200, false},
        {"connection close with length", reply("200 OK", "Connection: close\r\nContent-Length: 3\r\n", "abc"), After::Close, true, "abc", 200, false},
        {"204 has no body", reply("204 No Content", "", ""), After::Stall, true, "", 204, true},
        {"304 has no body", reply("304 Not Modified", "ETag: \"x\"\r\n", ""), After::Stall, true, "", 304, true},
        {"explicit zero length", reply("200 OK", "Content-Length: 0\r\n", ""), After::Stall, true, "", 200, true},
        {"HTTP/1.0 closes", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", After::Keep, true, "ok", 200, false},
        {"version 2.0", "HTTP/2.0 200 OK\r\nContent-Length: 2\r\n\r\nok", After::Keep, false, "", 998, false},
        {"short status line", "HTTP/1.1\r\n\r\n", After::Keep, false, "", 999, false},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2p1 Debian\r\n", After::Keep, false, "", 999, false},
        {"letters as status", "HTTP/1.1 abc Bad\r\n\r\n", After::Keep, false, "", 999, false},
        {"cut short", reply("200 OK", "Content-Length: 10\r\n", "abc"), After::Close, false, "", 200, false},
        {"chunked cut short", reply("200 OK", "Transfer-Encoding: chunked\r\n", "4\r\nWi"), After::Close, false, "", 200, false},
        {"bad length", reply("200 OK", "Content-Length: -5\r\n", "abc"), After::Close, false, "", 200, false},
        {"headers end early", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n", After::Close, false, "", 200, false},
        {"name inside another header", reply("200 OK", "X-Content-Length: 99\r\nContent-Length: 2\r\n", "ok"), After::Keep, true, "ok", 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpPeer peer({{c.reply, c.after}});
        tHttpClient client(2);
        // A failed call hands nothing over: the caller's text stays as it was, whatever the status
        // line said (the status stays that of the reply, so it is no sign of success by itself).
        tString body("untouched");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.Get(peer.url().c_str(), "", body), c.ok);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1800)) << "no wait for a time-out";
        EXPECT_EQ(std::string(body.c_str(), body.Length()), c.ok ? c.body : std::string("untouched"));
        tString text;
        EXPECT_EQ(client.GetStatus(text), c.status);
        EXPECT_EQ(client.HasConnection(), c.keepsConnection);
    }
}

TEST(HttpClientReply, StatusTextAndRawResponse) {
    HttpPeer peer({{reply("404 Not Found", "Content-Type: text/html\r\nContent-Length: 4\r\n", "gone")}});
    tHttpClient client(2);
    tString body, text, raw;
    ASSERT_TRUE(client.Get(peer.url().c_str(), "", body));
    EXPECT_EQ(client.GetStatus(text), 404);
    EXPECT_STREQ(text.c_str(), "Not Found\r\n");
    client.GetResponse(raw);
    EXPECT_STREQ(raw.c_str(), "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 4\r\n");
    EXPECT_STREQ(client.ContentType().c_str(), "text/html");
}

TEST(HttpClientReply, ContinueBeforeTheAnswer) {
    HttpPeer peer({{"HTTP/1.1 100 Continue\r\n\r\n" + ok("posted")}});
    tHttpClient client(2);
    tString body;
    ASSERT_TRUE(client.Post(peer.url().c_str(), "", tString("x"), body));
    EXPECT_STREQ(body.c_str(), "posted");
}

TEST(HttpClientReply, BodyLimitIsKeptWhateverTheFraming) {
    TestSeam app;
    app.flagsA = appflags::Trace;
    TLogFile& log = app.openLog();
    const std::string big(1048576, 'b');
    struct Case {
        const char* name;
        std::string reply;
    } cases[] = {
        {"announced", reply("200 OK", "Content-Length: 2000000\r\n", "")},
        {"one chunk", reply("200 OK", "Transfer-Encoding: chunked\r\n", "1E8480\r\n")},
        {"chunks adding up", reply("200 OK", "Transfer-Encoding: chunked\r\n",
                                   "80000\r\n" + big.substr(0, 524288) + "\r\n80000\r\n")},
        {"until close", reply("200 OK", "", big)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpPeer peer({{c.reply, After::Close}});
        tHttpClient client(2);
        tString body("untouched");
        EXPECT_FALSE(client.Get(peer.url().c_str(), "", body));
        EXPECT_STREQ(body.c_str(), "untouched") << "no part of a refused body is handed over";
        tString text;
        EXPECT_EQ(client.GetStatus(text), 200) << "the status stays that of the reply";
    }
    const std::string written = readFile(log.FilePath());
    EXPECT_NE(written.find("HttpGet (1.907349 Mb) exceeded the 1.000000 Mb limit of data to receive\n"), std::string::npos)
        << written;
    EXPECT_NE(written.find("HttpGet (1.000000 Mb) exceeded"), std::string::npos) << written;
}

TEST(HttpClientReply, LargestBodyBelowTheLimit) {
    const std::string body(1048575, 'z');
    HttpPeer peer({{ok(body)}});
    tHttpClient client(5);
    tString got;
    ASSERT_TRUE(client.Get(peer.url().c_str(), "", got));
    EXPECT_EQ(got.Length(), 1048575);
}

TEST(HttpClientFailure, TimeOutAndRefusedConnection) {
    {
        HttpPeer peer({{"", After::Stall}});
        tHttpClient client(1);
        tString body, text;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(client.Get(peer.url().c_str(), "", body));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        EXPECT_EQ(client.GetStatus(text), 999) << "no status line in time";
    }
    {
        HttpPeer peer({{"HTTP/1.1 200 OK\r", After::Stall}});
        tHttpClient client(1);
        tString body;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(client.Get(peer.url().c_str(), "", body));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "the wait after CR is bounded";
    }
    {
        HttpPeer peer({{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", After::Stall}});
        tHttpClient client(1);
        tString body;
        EXPECT_FALSE(client.Get(peer.url().c_str(), "", body)) << "a body cut by the time-out is no success";
    }
    int port;
    {
        HttpPeer gone({});
        port = gone.port();
    }
    tHttpClient client(2);
    tString body, text;
    EXPECT_FALSE(client.Get(("http://127.0.0.1:" + std::to_string(port) + "/").c_str(), "", body));
    EXPECT_EQ(client.GetStatus(text), 10061);
    EXPECT_STREQ(text.c_str(), "Connection refused.");
}

// The 401 retries and the authorization lines.
TEST(HttpClientAuth, BasicRetriesAtMostFiveRequests) {
    const std::string challenge = reply("401 Unauthorized", "WWW-Authenticate: Basic realm=\"lumen\"\r\nContent-Length: 6\r\n", "denied");
    std::vector<Step> steps(5, Step{challenge});
    steps.push_back(Step{ok("never")});
    HttpPeer peer(steps);
    tHttpClient client(2);
    client.SetCredentials("Aladdin", "open sesame");
    tString body, text;
    EXPECT_TRUE(client.Get(peer.url("/basic/").c_str(), "", body));
    EXPECT_STREQ(body.c_str(), "denied") << "the last reply's body";
    EXPECT_EQ(client.GetStatus(text), 401);
    auto got = peer.requests();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(headerLine(got[0], "Authorization"), "");
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_EQ(headerLine(got[i], "Authorization"), "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

TEST(HttpClientAuth, WithoutUserTheRetryIsNotSent) {
    HttpPeer peer({{reply("401 Unauthorized", "WWW-Authenticate: Basic realm=\"x\"\r\nContent-Length: 0\r\n", "")},
                   {ok("never")}});
    tHttpClient client(2);
    tString body;
    EXPECT_FALSE(client.Get(peer.url().c_str(), "", body));
    EXPECT_EQ(peer.requests().size(), 1u);
}

TEST(HttpClientAuth, UnknownSchemeOnlyFails) {
    HttpPeer peer({{reply("401 Unauthorized", "WWW-Authenticate: Negotiate\r\nContent-Length: 0\r\n", "")}});
    tHttpClient client(2);
    client.SetCredentials("u", "p");
    tString body;
    EXPECT_FALSE(client.Get(peer.url().c_str(), "", body));
}

TEST(HttpClientAuth, DigestWithQopIsPreferredOverBasic) {
    HttpPeer peer({{reply("401 Unauthorized",
                          "WWW-Authenticate: Basic realm=\"other\"\r\n"
                          "WWW-Authenticate: Digest realm=\"test@lumen\", qop=\"auth,auth-int\", "
                          "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"\r\n"
                          "Content-Length: 0\r\n",
                          "")},
                   {ok("welcome")}, {ok("again")}});
    tHttpClient client(2);
    client.SetCredentials("Mufasa", "Circle Of Life");
    tString body;
    ASSERT_TRUE(client.Post(peer.url("/dir/index.html").c_str(), "x=1", tString("data"), body));
    EXPECT_STREQ(body.c_str(), "welcome");
    auto got = peer.requests();
    ASSERT_EQ(got.size(), 2u);
    const std::string line = headerLine(got[1], "Authorization");
    EXPECT_EQ(line.find("Basic"), std::string::npos);
    ASSERT_EQ(line.rfind("Authorization: Digest ", 0), 0u) << line;
    EXPECT_EQ(param(line, "username"), "Mufasa");
    EXPECT_EQ(param(line, "realm"), "test@lumen");
    EXPECT_EQ(param(line, "uri"), "/dir/index.html?x=1");
    EXPECT_EQ(param(line, "algorithm"), "MD5");
    EXPECT_EQ(param(line, "qop"), "auth");
    EXPECT_EQ(param(line, "nc"), "00000001");
    EXPECT_EQ(param(line, "opaque"), "5ccc069c403ebaf9f0171e9517f40e41");
    const std::string cnonce = param(line, "cnonce");
    EXPECT_EQ(cnonce.size(), 16u);
    const std::string ha1 = md5("Mufasa:test@lumen:Circle Of Life");
    const std::string ha2 = md5("POST:/dir/index.html?x=1");
    EXPECT_EQ(param(line, "response"),
              md5(ha1 + ":dcd98b7102dd2f0e8b11d0f600bfb0c093:00000001:" + cnonce + ":auth:" + ha2));
}

TEST(HttpClientAuth, DigestWithoutQop) {
    HttpPeer peer({{reply("401 Unauthorized", "WWW-Authenticate: Digest realm=\"r\", nonce=\"n1\"\r\nContent-Length: 0\r\n", "")},
                   {ok("in")}});
    tHttpClient client(2);
    client.SetCredentials("u", "p");
    tString body;
    ASSERT_TRUE(client.Get(peer.url("/a").c_str(), "", body));
    const std::string line = headerLine(peer.requests()[1], "Authorization");
    EXPECT_EQ(param(line, "qop"), "<none>");
    EXPECT_EQ(param(line, "cnonce"), "<none>");
    EXPECT_EQ(param(line, "opaque"), "<none>");
    EXPECT_EQ(param(line, "response"), md5(md5("u:r:p") + ":n1:" + md5("GET:/a")));
}

}  // namespace lib_comm_httpclient_test
