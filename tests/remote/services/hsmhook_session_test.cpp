// The token and HTTPS request hook through real sessions against the test server: a SoftHSM2
// token made by the test (slots, objects, modulus and exponent against openssl's, a signature per
// digest kind verified with openssl dgst, the certificate file), HTTPS GET and POST against
// lighttpd asking for a client certificate, with header lines and Basic credentials, the proxy
// decision through squid (its access log shows what passed it) and the last status.
// The token layer first: its members are named like Qt's keyword macros.
#include "tests/lib_comm/softhsm_token.h"

#include "servicesession.h"

#include "lib_comm/sslconfig.h"
#include "remote/services/hsmhook.h"
#include "tests/lib_comm/http_services.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace services_hsmhook_session_test {

namespace {

using services::Exchange;
namespace f = ts::f;
namespace fs = std::filesystem;

ts::Message req(uint16_t code, std::vector<ts::Field> fields = {}) { return ts::Message{1, code, std::move(fields)}; }

ts::Variant text(const std::string& t) { return ts::Variant{'C', t, 0, false, {}}; }

std::string hexBytes(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// What openssl writes for these arguments (bounded); its exit status in `status`.
std::string openssl(const std::vector<std::string>& args, int* status = nullptr) {
    const std::string out = softhsm::Token::get().dir + "/openssl.out";
    std::vector<std::string> all = {"openssl"};
    all.insert(all.end(), args.begin(), args.end());
    const int rc = childproc::run(all, out);
    if (status) *status = rc;
    return softhsm::slurp(out);
}

std::string afterEquals(std::string line) {
    line = line.substr(line.find('=') + 1);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

TEST(HSMHookSession, TokenSlotsObjectsKeyPartsSignaturesAndCertificate) {
    softhsm::Token& token = softhsm::Token::get();
    if (!token.missing.empty()) LF_UNAVAILABLE(token.missing);
    int mainSlot = -1, keysSlot = -1;
    ASSERT_TRUE(softhsm::openContext(&mainSlot, &keysSlot));
    ASSERT_GE(mainSlot, 0);
    Pkcs11Release();  // the session initialises the module itself
    const std::string slot = "slot_" + std::to_string(mainSlot) + "-";
    const std::string certOut = token.dir + "/saida.pem";
    static const char* digests[] = {"", "-md5", "-ripemd160", "-sha1", "-sha224", "-sha256", "-sha384", "-sha512"};
    // Signatures with a zero byte cannot travel (about 63 % of 2048-bit ones): enough data for some
    // without one with every digest (0.63^40: never in practice).
    constexpr int kTries = 40;
    std::vector<Exchange> x = {
        {req(wire::ZR_HSMSLOTLIST), "VariantList", {{f::VariantList({})}}},
        {req(wire::ZR_HTTPSSLCLIENT,
             {f::Int(0), f::Int(0), f::Int(0), f::String(softhsm::UserPin), f::String(slot + "label_lfcert"),
              f::String(slot + "id_0a0b"), f::Int(1), f::Int(1), f::Int(0), f::Int(0), f::String("")}),
         nullptr, std::nullopt},
        {req(wire::ZR_HSMINITIALIZE, {f::String(token.module)}), "Int", {{f::Int(1)}}},
        {req(wire::ZR_HSMSLOTLIST), "VariantList", std::nullopt},
        {req(wire::ZR_HSMOBJLIST, {f::Int(mainSlot), f::String(softhsm::UserPin)}), "VariantList",
         std::nullopt},
        {req(wire::ZR_HSMOBJLIST, {f::Int(-1), f::String(softhsm::UserPin)}),
         "VariantList",
         {{f::VariantList({})}}},
        {req(wire::ZR_HSMOBJLIST, {f::Int(999), f::String(softhsm::UserPin)}),
         "VariantList",
         {{f::VariantList({})}}},
        {req(wire::ZR_HSMMODULUS, {f::String(slot + "id_0a0b"), f::String("")}), "Boolean String",
         std::nullopt},
        {req(wire::ZR_HSMEXPONENT, {f::String(slot + "id_0a0b"), f::String(softhsm::UserPin)}),
         "Boolean String", std::nullopt},
        {req(wire::ZR_HSMMODULUS, {f::String(slot + "id_0c0d"), f::String("")}),
         "Boolean String",
         {{f::Boolean(false), f::String("")}}},
        {req(wire::ZR_HSMPRIVSIGN, {f::String("x"), f::String(slot + "id_0a0b"), f::String(""), f::Int(0)}),
         "String String",
         {{f::String(""), f::String("Failed to initialize sign buffer.")}}},
        {req(wire::ZR_HSMPRIVSIGN, {f::String("x"), f::String(slot + "id_0a0b"), f::String(""), f::Int(8)}),
         "String String",
         {{f::String(""), f::String("Failed to initialize sign buffer.")}}},
        {req(wire::ZR_HSMPRIVSIGN, {f::String("x"), f::String(slot + "id_0c0d"), f::String(""), f::Int(5)}),
         "String String",
         {{f::String(""), f::String("Failed to read key file.")}}},
        {req(wire::ZR_HSMGETCERTFILE, {f::String(slot + "label_lfcert"), f::String(""), f::String(certOut)}),
         "Boolean",
         {{f::Boolean(true)}}},
        {req(wire::ZR_HSMGETCERTFILE,
             {f::String(slot + "label_nada"), f::String(""), f::String(token.dir + "/nada.pem")}),
         "Boolean",
         {{f::Boolean(false)}}},
    };
    const size_t firstSign = x.size();
    for (int digest = 1; digest <= 7; ++digest)
        for (int i = 0; i < kTries; ++i)
            x.push_back(
                {req(wire::ZR_HSMPRIVSIGN,
                     {f::String("dados para assinar " + std::to_string(i) + std::string(100, 'z')),
                      f::String(slot + "id_0a0b"), f::String(i % 2 ? softhsm::UserPin : ""), f::Int(digest)}),
                 "String String", std::nullopt});
    std::string log;
    const std::vector<services::Answer> a = services::runSession(x, nullptr, &log);
    ASSERT_EQ(a.size(), x.size());
    EXPECT_NE(log.find("[SSL]"), std::string::npos) << "the settings were not logged";
    EXPECT_EQ(log.find(softhsm::UserPin), std::string::npos) << "a PIN reached the log";

    // the slots: seven values each, the test's token among them
    const std::vector<ts::Variant>& slotValues = a[3].fields.at(0).variants;
    ASSERT_EQ(slotValues.size() % 7, 0u);
    ASSERT_GE(slotValues.size(), 14u);
    bool found = false;
    for (size_t i = 0; i < slotValues.size(); i += 7) {
        EXPECT_EQ(slotValues[i].type, 'N');
        EXPECT_EQ(slotValues[i].number, double(i / 7));
        if (slotValues[i + 1].text != "lftoken") continue;
        found = true;
        EXPECT_EQ(slotValues[i].number, double(mainSlot));
        EXPECT_TRUE(slotValues[i + 3].boolean && slotValues[i + 4].boolean && slotValues[i + 5].boolean);  // initialised, PIN, login
        EXPECT_FALSE(slotValues[i + 6].boolean);                                                 // not read-only
    }
    EXPECT_TRUE(found);
    // the objects: the key first, then the certificates (in the token's order)
    const std::vector<ts::Variant> objects = a[4].fields.at(0).variants;
    const ts::Variant yes{'L', "", 0, true, {}}, no{'L', "", 0, false, {}};
    auto number = [](double n) { return ts::Variant{'N', "", n, false, {}}; };
    ASSERT_EQ(objects.size(), 12u);
    EXPECT_EQ(std::vector<ts::Variant>(objects.begin(), objects.begin() + 4),
              (std::vector<ts::Variant>{text("lfkey"), yes, number(2), text("\x0a\x0b")}));
    std::vector<std::vector<ts::Variant>> certificates = {std::vector<ts::Variant>(objects.begin() + 4, objects.begin() + 8),
                                                          std::vector<ts::Variant>(objects.begin() + 8, objects.end())};
    std::sort(certificates.begin(), certificates.end(), [](const auto& l, const auto& r) { return l[0].text < r[0].text; });
    EXPECT_EQ(certificates[0], (std::vector<ts::Variant>{text("hyphencert"), no, number(5), text("1c-2d")}));
    EXPECT_EQ(certificates[1], (std::vector<ts::Variant>{text("lfcert"), no, number(2), text("\x0a\x0b")}));
    // modulus and exponent as openssl sees them (a part holding a zero byte cannot travel)
    const std::string modulus = hexBytes(afterEquals(openssl({"rsa", "-pubin", "-in", token.pubPem, "-noout", "-modulus"})));
    ASSERT_EQ(modulus.size(), 256u);
    const bool modulusTravels = modulus.find('\0') == std::string::npos;
    EXPECT_EQ(a[7].fields.at(0).integer, modulusTravels ? 1 : 0);
    EXPECT_EQ(a[7].fields.at(1).bytes, modulusTravels ? modulus : "");
    // the exponent 65537 (01 00 01) holds a zero byte: refused, never cut short
    EXPECT_NE(openssl({"rsa", "-pubin", "-in", token.pubPem, "-noout", "-text"}).find("Exponent: 65537"), std::string::npos);
    EXPECT_EQ(a[8].fields.at(0).integer, 0);
    EXPECT_EQ(a[8].fields.at(1).bytes, "");
    // the certificate file: PEM, the token's certificate
    const std::string written = softhsm::slurp(certOut);
    EXPECT_EQ(written.rfind("-----BEGIN CERTIFICATE-----", 0), 0u) << written;
    EXPECT_EQ(openssl({"x509", "-in", certOut, "-noout", "-fingerprint", "-sha256"}),
              openssl({"x509", "-in", token.certPem, "-noout", "-fingerprint", "-sha256"}));
    // the signatures: those that travel verify with openssl (two per digest are checked)
    const std::string sigFile = token.dir + "/sig.bin", dataFile = token.dir + "/data.bin";
    for (int digest = 1; digest <= 7; ++digest) {
        int verified = 0;
        for (int i = 0; i < kTries; ++i) {
            const size_t k = firstSign + size_t((digest - 1) * kTries + i);
            const std::string& signature = a[k].fields.at(0).bytes;
            const std::string& error = a[k].fields.at(1).bytes;
            if (signature.empty()) {
                EXPECT_EQ(error, "The signature holds a zero byte, which cannot be sent.") << digests[digest];
                continue;
            }
            EXPECT_EQ(error, "");
            EXPECT_EQ(signature.size(), 256u);
            if (verified == 2) continue;  // two verified per digest are enough
            softhsm::writeFile(sigFile, signature);
            softhsm::writeFile(dataFile, x[k].request.fields[0].bytes);
            int status = -1;
            const std::string out =
                openssl({"dgst", digests[digest], "-verify", token.pubPem, "-signature", sigFile, dataFile}, &status);
            EXPECT_EQ(status, 0) << digests[digest] << ": " << out;
            verified += status == 0;
        }
        EXPECT_GT(verified, 0) << digests[digest];
    }
    sslCleanup();
    Pkcs11Release();
}

TEST(HSMHookHosts, UserPartAndPortComeOffBeforeTheHostIsCompared) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://www.exemplo.test:8443/a/b?c", "www.exemplo.test"},
        {"https://user:pw@host.test:443/x", "host.test"},  // the user part goes first
        {"user@host.test", "host.test"},
        {"*.exemplo.test", "*.exemplo.test"},
        {"http://*.exemplo.test/", "*.exemplo.test"},
        {"host.test:99", "host.test"},
        {"", ""},
    };
    for (const auto& [url, host] : cases) EXPECT_STREQ(extractHost(url).c_str(), host) << url;
}

// The HTTPS side: lighttpd asking for a client certificate of the test CA, squid as the proxy.
TEST(HSMHookSession, HttpsRequestsWithClientCertificateCredentialsHeadersAndProxy) {
    using namespace httpservices;
    HttpsPeers peers;
    if (!peers.unavailable.empty()) LF_UNAVAILABLE(peers.unavailable);
    ASSERT_TRUE(peers.failure.empty()) << peers.failure;
    // the client's certificate, issued by the test CA
    const std::string &clientCrt = peers.clientCrt, &clientKey = peers.clientKey;
    Lighttpd& server = *peers.server;
    Squid& proxy = *peers.proxy;
    peers.trustTestCa();
    const std::string env = server.tlsUrl("/basic/env.sh");
    // (each request's time-out in seconds: longer than a TLS request of a sanitizer client on a busy
    // machine takes)
    auto get = [&](const std::string& url, bool withCertificate, int32_t timeout = 60) {
        return req(wire::ZR_HTTPSGET, {f::String(url), f::String(withCertificate ? clientCrt : ""),
                          f::String(withCertificate ? clientKey : ""), f::String(""), f::String("a=1&b=dois"), f::Int(timeout),
                          f::VariantList({text("X-Lumen: um"), text(""), text("X-Outro: dois")})});
    };
    std::vector<Exchange> x = {
        {req(wire::ZR_HTTPGETSTATUS), "Int String", {{f::Int(0), f::String("")}}},
        {req(wire::ZR_HTTPSETPASS, {f::String(Lighttpd::User), f::String(Lighttpd::Password)}), nullptr,
         std::nullopt},
        {get(env, true), "Boolean String String", std::nullopt},   // 2
        {req(wire::ZR_HTTPGETSTATUS), "Int String", std::nullopt}, // 3
        {req(wire::ZR_HTTPSPOST,
             {f::String(env), f::String(clientCrt), f::String(clientKey), f::String(""), f::String(""),
              f::String("corpo do pedido"), f::Int(60), f::VariantList({text("X-Lumen: post")})}),
         "Boolean String String", std::nullopt},                  // 4
        {get(env, false), "Boolean String String", std::nullopt}, // 5: no client certificate
        {req(wire::ZR_HTTPSETPASS, {f::String(Lighttpd::User), f::String("errada")}), nullptr, std::nullopt},
        {get(env, true), "Boolean String String", std::nullopt},   // 7
        {req(wire::ZR_HTTPGETSTATUS), "Int String", std::nullopt}, // 8
        // the proxy: direct for hosts of the no-proxy list, through squid for the others
        {req(wire::ZR_SETPROXY,
             {f::String("127.0.0.1"), f::Int(proxy.port), f::String("pxuser"), f::String("pxsecret")}),
         nullptr, std::nullopt},
        {req(wire::ZR_SETNOPROXYFOR, {f::String("https://*.exemplo.test:1/x,https://user:pw@127.0.0.?/")}),
         nullptr, std::nullopt},
        {get(server.tlsUrl("/hello.txt", "127.0.0.1"), true), "Boolean String String", std::nullopt}, // 11
        {get(server.tlsUrl("/hello.txt", "localhost"), true), "Boolean String String", std::nullopt}, // 12
        {req(wire::ZR_SETPROXY, {f::String("127.0.0.1"), f::Int(65536 + proxy.port), f::String("pxuser"),
                                 f::String("pxsecret")}),
         nullptr, std::nullopt},
        {get(server.tlsUrl("/hello.txt?porta", "localhost"), true),
         "Boolean String String",
         {{f::Boolean(false), f::String(""), f::String("")}}}, // 14
        {req(wire::ZR_SETPROXY, {f::String(""), f::Int(proxy.port), f::String(""), f::String("")}), nullptr,
         std::nullopt},
        // (the longest time-out the server can give: bounded, in milliseconds no int holds it)
        {get(server.tlsUrl("/hello.txt?direto", "localhost"), true, 2147483647), "Boolean String String",
         std::nullopt}, // 16
    };
    std::string log;
    const std::vector<services::Answer> a = services::runSession(x, nullptr, &log);
    ASSERT_EQ(a.size(), x.size());
    EXPECT_NE(log.find("[HSMHook] Proxy port"), std::string::npos) << log;
    for (const char* secret : {Lighttpd::Password, "errada", "pxsecret"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " reached the log";
    auto content = [&](size_t i) { return a[i].fields.size() == 3 ? a[i].fields[1].bytes : std::string("?"); };
    auto succeeded = [&](size_t i) { return a[i].fields.size() == 3 && a[i].fields[0].integer == 1; };
    auto raw = [&](size_t i) { return a[i].fields.size() == 3 ? a[i].fields[2].bytes : std::string(); };
    // GET with the client certificate, the header lines (the empty one skipped), Basic credentials
    ASSERT_TRUE(succeeded(2)) << raw(2) << server.errorLog();
    EXPECT_EQ(content(2), "HTTP_X_LUMEN=um\nHTTP_X_OUTRO=dois\nQUERY_STRING=a=1&b=dois\nREMOTE_USER=alice\n"
                          "SSL_CLIENT_S_DN_CN=lumen client\nGET:");
    EXPECT_EQ(raw(2).rfind("HTTP/1.1 200", 0), 0u) << raw(2);
    ASSERT_TRUE(succeeded(4)) << raw(4);
    ASSERT_EQ(a[3].fields.size(), 2u);
    EXPECT_EQ(a[3].fields[0].integer, 200);
    EXPECT_EQ(a[3].fields[1].bytes.rfind("OK", 0), 0u) << a[3].fields[1].bytes;  // the client's status text
    EXPECT_EQ(content(4), "HTTP_X_LUMEN=post\nQUERY_STRING=\nREMOTE_USER=alice\nSSL_CLIENT_S_DN_CN=lumen client\n"
                          "POST:corpo do pedido");
    // without a client certificate the server refuses the connection
    EXPECT_FALSE(succeeded(5));
    EXPECT_EQ(content(5), "");
    // wrong credentials: the server's refusal is the content, and the status tells
    EXPECT_NE(content(7).find("401 Unauthorized"), std::string::npos) << raw(7);
    ASSERT_EQ(a[8].fields.size(), 2u);
    EXPECT_EQ(a[8].fields[0].integer, 401);
    // the proxy decision, as squid saw it
    ASSERT_TRUE(succeeded(11)) << raw(11);
    EXPECT_EQ(content(11), Lighttpd::Hello);
    ASSERT_TRUE(succeeded(12)) << raw(12) << proxy.accessLog();
    EXPECT_EQ(content(12), Lighttpd::Hello);
    ASSERT_TRUE(succeeded(16)) << raw(16);
    const std::string passed = proxy.accessLogWith("TCP_TUNNEL/200");
    const std::string tls = std::to_string(server.tlsPort);
    EXPECT_EQ(passed.find("127.0.0.1:" + tls), std::string::npos) << passed;
    size_t through = 0;  // tunnels made (a first CONNECT is answered 407 and asked again with the credentials)
    for (size_t p = passed.find("TCP_TUNNEL/200"); p != std::string::npos; p = passed.find("TCP_TUNNEL/200", p + 1))
        through += passed.compare(passed.find("CONNECT ", p) + 8, 10 + tls.size(), "localhost:" + tls) == 0;
    EXPECT_EQ(through, 1u) << passed;  // the port out of range and the proxy turned off never reach it
    sslCleanup();
    SSLConnectionClear();
}

}  // namespace

}  // namespace services_hsmhook_session_test
