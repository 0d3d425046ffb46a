// The HTTP client against lighttpd: plain requests, a streamed CGI reply, Basic and Digest.
#include "lib_comm/httpclient.h"
#include "http_services.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include "tests/support/unavailable.h"

using httpservices::Lighttpd;

namespace {
// lighttpd writes its access log line after the reply; give it a moment (bounded).
int settledRequests(const Lighttpd& server, int expected) {
    childproc::waitUntil([&] { return server.requests() >= expected; }, [] { return true; });
    return server.requests();
}
} // namespace

TEST(HttpLighttpd, GetAndStreamedPost) {
    Lighttpd server;
    if (!server.missing.empty()) LF_UNAVAILABLE(server.missing);
    tHttpClient client(10);
    tString body, text;
    ASSERT_TRUE(client.Get(server.url("/hello.txt").c_str(), "", body));
    EXPECT_STREQ(body.c_str(), Lighttpd::Hello);
    EXPECT_EQ(client.GetStatus(text), 200);
    EXPECT_STREQ(client.ContentType().c_str(), "text/plain");

    const tString data = "name=value&other=1";
    ASSERT_TRUE(client.Post(server.url("/echo.sh").c_str(), "q=2", data, body));
    EXPECT_STREQ(body.c_str(), "POST:name=value&other=1");
    EXPECT_TRUE(client.WasChunked()) << "lighttpd streams the CGI output in chunks";
    tString raw;
    client.GetResponse(raw);
    EXPECT_NE(std::string(raw.c_str()).find("X-Echo: yes\r\n"), std::string::npos);

    EXPECT_TRUE(client.Get(server.url("/missing.txt").c_str(), "", body));
    EXPECT_EQ(client.GetStatus(text), 404);
}

TEST(HttpLighttpd, BasicAndDigestAuthentication) {
    Lighttpd server;
    if (!server.missing.empty()) LF_UNAVAILABLE(server.missing);
    for (const char* path : {"/basic/secret.txt", "/digest/secret.txt"}) {
        SCOPED_TRACE(path);
        tHttpClient client(10);
        client.SetCredentials(Lighttpd::User, Lighttpd::Password);
        tString body, text;
        ASSERT_TRUE(client.Get(server.url(path).c_str(), "", body));
        EXPECT_EQ(client.GetStatus(text), 200) << server.errorLog();
        EXPECT_STREQ(body.c_str(), std::string(path).find("basic") != std::string::npos ? "basic secret\n" : "digest secret\n");
        // A POST with a query: the Digest uri is the whole request target.
        tHttpClient poster(10);
        poster.SetCredentials(Lighttpd::User, Lighttpd::Password);
        ASSERT_TRUE(poster.Get(server.url(path).c_str(), "a=1&b=2", body));
        EXPECT_EQ(poster.GetStatus(text), 200) << server.errorLog();
    }
}

TEST(HttpLighttpd, WrongPasswordStopsAfterFiveRequests) {
    Lighttpd server;
    if (!server.missing.empty()) LF_UNAVAILABLE(server.missing);
    for (const char* path : {"/basic/secret.txt", "/digest/secret.txt"}) {
        SCOPED_TRACE(path);
        const int before = settledRequests(server, 0);
        tHttpClient client(10);
        client.SetCredentials(Lighttpd::User, "wrong");
        tString body, text;
        EXPECT_TRUE(client.Get(server.url(path).c_str(), "", body)) << "the last 401 reply is the answer";
        EXPECT_EQ(client.GetStatus(text), 401);
        EXPECT_EQ(settledRequests(server, before + 5) - before, 5);
    }
}
