// The HSM hook's HTTPS GET and POST through a real session of the earlier program against the test
// server: its settings message logged as that build logs it, lighttpd over "http:" and "https:"
// (asking for a client certificate of the test CA), with header lines and Basic credentials, and
// squid as the proxy of an HTTPS target (one tunnel).
#include "tests/legacy/variant.h"

#include "tests/remote/services/servicesession.h"

#include "legacy/earlierhttp.h"
#include "legacy/earliertls.h"
#include "lib_comm/sslconfig.h"
#include "tests/lib_comm/http_services.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

#include <gtest/gtest.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace legacy_https_session_test {

namespace {

using services::Exchange;
namespace f = ts::f;

ts::Message req(uint16_t code, std::vector<ts::Field> fields = {}) { return ts::Message{1, code, std::move(fields)}; }
ts::Variant text(const std::string& t) { return ts::Variant{'C', t, 0, false, {}}; }

} // namespace

TEST(EarlierHttpsSession, GetAndPostWithTheEarlierClientsDirectAndThroughSquid) {
    using namespace httpservices;
    ScopedBuildVariant earlier(BuildVariant::R11572);
    installEarlierTls();
    installEarlierHttpClients();
    HttpsPeers peers;
    if (!peers.unavailable.empty()) LF_UNAVAILABLE(peers.unavailable);
    ASSERT_TRUE(peers.failure.empty()) << peers.failure;
    const std::string &clientCrt = peers.clientCrt, &clientKey = peers.clientKey;
    Lighttpd& server = *peers.server;
    Squid& proxy = *peers.proxy;
    peers.trustTestCa();
    const std::string env = server.tlsUrl("/basic/env.sh", "localhost");
    auto get = [&](const std::string& url) {
        return req(wire::ZR_HTTPSGET,
                   {f::String(url), f::String(clientCrt), f::String(clientKey), f::String(""),
                    f::String("a=1"), f::Int(10), f::VariantList({text("X-Lumen: um")})});
    };
    std::vector<Exchange> x = {
        // TLS value 2: TLS 1.0 off (its lowest bit); SSL 2 and SSL 3 on: the negotiating method
        {req(wire::ZR_HTTPSSLCLIENT,
             {f::Int(1), f::Int(1), f::Int(2), f::String(""), f::String(""), f::String(""), f::Int(0),
              f::Int(0), f::Int(0), f::Int(0), f::String("")}),
         nullptr, std::nullopt},
        {req(wire::ZR_HTTPSETPASS, {f::String(Lighttpd::User), f::String(Lighttpd::Password)}), nullptr,
         std::nullopt},
        {get(env), "Boolean String String", std::nullopt},                         // 2
        {get(server.url("/basic/env.sh")), "Boolean String String", std::nullopt}, // 3: plain HTTP
        {req(wire::ZR_HTTPSPOST,
             {f::String(env), f::String(clientCrt), f::String(clientKey), f::String(""), f::String(""),
              f::String("corpo do pedido"), f::Int(10), f::VariantList({text("X-Lumen: post")})}),
         "Boolean String String", std::nullopt},                   // 4
        {req(wire::ZR_HTTPGETSTATUS), "Int String", std::nullopt}, // 5
        {req(wire::ZR_SETPROXY,
             {f::String("127.0.0.1"), f::Int(proxy.port), f::String("pxuser"), f::String("pxsecret")}),
         nullptr, std::nullopt},
        {get(server.tlsUrl("/hello.txt", "localhost")), "Boolean String String", std::nullopt}, // 7
    };
    std::string log;
    const std::vector<services::Answer> a = services::runSession(x, nullptr, &log);
    ASSERT_EQ(a.size(), x.size());
    auto content = [&](size_t i) { return a[i].fields.size() == 3 ? a[i].fields[1].bytes : std::string("?"); };
    auto succeeded = [&](size_t i) { return a[i].fields.size() == 3 && a[i].fields[0].integer == 1; };
    auto raw = [&](size_t i) { return a[i].fields.size() == 3 ? a[i].fields[2].bytes : std::string(); };
    // the settings, logged as the earlier build does whatever its Verbose flag
    EXPECT_NE(log.find("[INFO ][SSL] SSL2:    1\n[INFO ][SSL] SSL3:    1\n[INFO ][SSL] TLS1:    0"), std::string::npos) << log;
    ASSERT_TRUE(succeeded(2)) << raw(2) << server.errorLog() << log;
    EXPECT_EQ(content(2), "HTTP_X_LUMEN=um\nQUERY_STRING=a=1\nREMOTE_USER=alice\nSSL_CLIENT_S_DN_CN=lumen client\nGET:");
    ASSERT_TRUE(succeeded(3)) << raw(3);
    EXPECT_EQ(content(3), "HTTP_X_LUMEN=um\nQUERY_STRING=a=1\nREMOTE_USER=alice\nGET:");  // no TLS, no certificate
    ASSERT_TRUE(succeeded(4)) << raw(4);
    EXPECT_EQ(content(4), "HTTP_X_LUMEN=post\nQUERY_STRING=\nREMOTE_USER=alice\nSSL_CLIENT_S_DN_CN=lumen client\n"
                          "POST:corpo do pedido");
    ASSERT_EQ(a[5].fields.size(), 2u);
    EXPECT_EQ(a[5].fields[0].integer, 200);
    ASSERT_TRUE(succeeded(7)) << raw(7) << proxy.accessLog();
    EXPECT_EQ(content(7), Lighttpd::Hello);
    const std::string passed = proxy.accessLogWith("TCP_TUNNEL/200");
    size_t tunnels = 0;
    for (size_t p = passed.find("TCP_TUNNEL/200"); p != std::string::npos; p = passed.find("TCP_TUNNEL/200", p + 1)) ++tunnels;
    EXPECT_EQ(tunnels, 1u) << passed;
    for (const char* secret : {Lighttpd::Password, "pxsecret"}) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    sslCleanup();
}

}  // namespace legacy_https_session_test
