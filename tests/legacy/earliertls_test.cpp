// The earlier build's TLS set-up against `openssl s_server` pinned to each TLS version: the
// versions each combination of its three protocol flags agrees on, the TLS value of the server's
// settings message read by its lowest bit, SSL 2 or SSL 3 alone refused with a log line, the
// settings logged at every call, the server name and the TLS close seen by the server, and that
// build's log texts beside this build's.
#include "tests/legacy/tlspeer.h"

#include "lib_comm/sslsocket.h"
#include "tests/support/unavailable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace legacy_earliertls_test {

namespace {

using httpservices::Certificates;
using httpservices::Folder;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The server's settings message as the HSM hook hands it over (verbose off unless asked).
void configure(bool ssl2, bool ssl3, int tlsValue, bool verbose = false) {
    SSLConfigure(ssl2, ssl3, tlsValue, "", "", "", false, verbose, false, false, "", false);
}

std::unique_ptr<tSSLSocketClientAPI> client(const Certificates& certs, int port) {
    auto s = std::make_unique<tSSLSocketClientAPI>("localhost", port);
    s->SetOption(tSSLSocketAPI::OptCAFile, 0, certs.ca.c_str());
    return s;
}

struct Peers : ::testing::Test {
    Folder dir;
    std::unique_ptr<Certificates> certs;
    void SetUp() override {
        certs = std::make_unique<Certificates>(dir);
        if (!certs->error.empty()) LF_UNAVAILABLE(certs->error);
    }
};

using EarlierTlsPeers = Peers;

} // namespace

TEST_F(EarlierTlsPeers, EachFlagCombinationAgreesOnTheVersionsItsMappingAllows) {
    EarlierTls earlier;
    const std::map<std::string, std::string> servers = {
        {"-tls1", "TLSv1"}, {"-tls1_1", "TLSv1.1"}, {"-tls1_2", "TLSv1.2"}, {"-tls1_3", "TLSv1.3"}};
    std::map<std::string, std::unique_ptr<SServer>> running;
    for (const auto& [flag, version] : servers) {
        running[flag] = std::make_unique<SServer>(dir, *certs, std::vector<std::string>{flag});
        if (!running[flag]->missing.empty()) LF_UNAVAILABLE(running[flag]->missing);
    }
    const std::set<std::string> all = {"TLSv1", "TLSv1.1", "TLSv1.2", "TLSv1.3"}, noTls10 = {"TLSv1.1", "TLSv1.2", "TLSv1.3"},
                                tls10 = {"TLSv1"}, none = {};
    struct Row {
        bool ssl2, ssl3;
        int tlsValue;  // as the message carries it: only its lowest bit counts
        std::set<std::string> agreed;
        const char* refusal;  // the log line when no connection can be made at all
    };
    const Row rows[] = {
        {false, false, 0, noTls10, nullptr},
        {false, false, 1, tls10, nullptr},
        {false, false, 2, noTls10, nullptr},
        {false, false, 3, tls10, nullptr},
        {true, true, 0, noTls10, nullptr},
        {true, true, 1, all, nullptr},
        {true, true, 2, noTls10, nullptr},
        {false, true, 0, none, "Only SSL 3 is asked for (SSL2 0, SSL3 1, TLS1 0), which this system does not have"},
        {false, true, 1, none, "Only SSL 3 is asked for (SSL2 0, SSL3 1, TLS1 1), which this system does not have"},
        {true, false, 0, none, "Only SSL 2 is asked for (SSL2 1, SSL3 0, TLS1 0), which this system does not have"},
        {true, false, 3, none, "Only SSL 2 is asked for (SSL2 1, SSL3 0, TLS1 1), which this system does not have"},
    };
    for (const Row& r : rows) {
        configure(r.ssl2, r.ssl3, r.tlsValue);
        {
            tWaiting guard(&sslConfigLock());
            GetSSLConfig().SetMinVersion("1.0");
        }
        for (const auto& [flag, version] : servers) {
            SCOPED_TRACE(::testing::Message() << "SSL2 " << r.ssl2 << " SSL3 " << r.ssl3 << " TLS value " << r.tlsValue
                                              << " against s_server " << flag);
            auto s = client(*certs, running[flag]->port);
            const bool connected = s->Connect();
            EXPECT_EQ(connected, r.agreed.count(version) == 1) << earlier.log();
            if (connected) EXPECT_STREQ(s->ProtocolVersion(), version.c_str());
            if (r.refusal) {
                tString why;
                s->GetLastErrorText(why);
                EXPECT_EQ(why, r.refusal);
                EXPECT_TRUE(has(earlier.log(), std::string("\n[ERROR][SSL] ") + r.refusal + ".\n")) << earlier.log();
            }
        }
    }
    // With the settings' own limits (TLS 1.2 and newer): TLS 1.0 alone is refused with its line,
    // and no flag at all keeps to the limits.
    sslCleanup();
    configure(false, false, 1);
    auto pinned = client(*certs, running["-tls1_2"]->port);
    EXPECT_FALSE(pinned->Connect());
    EXPECT_TRUE(has(earlier.log(), "\n[ERROR][SSL] Only TLS 1.0 is asked for, outside the allowed versions (TLS1.2 to newest).\n"));
    configure(false, false, 0);
    EXPECT_FALSE(client(*certs, running["-tls1_1"]->port)->Connect());
    auto newest = client(*certs, running["-tls1_3"]->port);
    EXPECT_TRUE(newest->Connect()) << earlier.log();
}

TEST_F(EarlierTlsPeers, ServerNameAndCloseNotificationReachTheServer) {
    EarlierTls earlier;
    // the server refuses a handshake without the name "localhost"
    SServer server(dir, *certs, {"-servername", "localhost", "-servername_fatal", "-cert2", certs->serverPem});
    if (!server.missing.empty()) LF_UNAVAILABLE(server.missing);
    auto s = client(*certs, server.port);
    ASSERT_TRUE(s->Connect()) << earlier.log() << server.output();
    ASSERT_EQ(s->Send("abc\n", 4, 0), 4);
    char reply[16] = {};
    EXPECT_EQ(s->Receive(reply, sizeof reply - 1, 0, 60), 4);
    EXPECT_STREQ(reply, "cba\n");
    s.reset();
    EXPECT_TRUE(server.waitFor("Alert [length 0002], warning close_notify")) << server.output();
    // through a tunnel: the name is the target's, given to the socket without an address
    SServer again(dir, *certs, {"-servername", "localhost", "-servername_fatal", "-cert2", certs->serverPem});
    if (!again.missing.empty()) LF_UNAVAILABLE(again.missing);
    tSocket tunnel("127.0.0.1", again.port);
    ASSERT_TRUE(tunnel.Connect());
    tSSLSocketClientAPI overTunnel("localhost");
    overTunnel.SetOption(tSSLSocketAPI::OptCAFile, 0, certs->ca.c_str());
    EXPECT_TRUE(overTunnel.ConnectWithProxy(&tunnel)) << earlier.log();
}

TEST(EarlierTls, SettingsAreLoggedAtEveryCallWhateverTheVerboseFlag) {
    const std::string line = "\n[INFO ][SSL] SSL2:    0\n[INFO ][SSL] SSL3:    0\n[INFO ][SSL] TLS1:    1\n"
                             "[INFO ][SSL] HSM:     0\n[INFO ][SSL] Verbose: 0\n[INFO ][SSL] Bugs:    0\n"
                             "[INFO ][SSL] State:   0";
    for (BuildVariant build : kBothBuilds) {
        SCOPED_TRACE(buildName(build));
        EarlierTls scope(build);
        configure(false, false, 3);
        configure(false, false, 1);
        const std::string log = scope.log();
        size_t count = 0;
        for (size_t p = log.find("[INFO ][SSL] SSL2:"); p != std::string::npos; p = log.find("[INFO ][SSL] SSL2:", p + 1)) ++count;
        if (build == BuildVariant::R11572) {
            EXPECT_EQ(count, 2u) << log;
            EXPECT_TRUE(has(log, line)) << log;
            EXPECT_FALSE(has(log, "Try Protocols"));
        } else {
            EXPECT_EQ(count, 0u) << log;  // this build: with Verbose only
        }
        tWaiting guard(&sslConfigLock());
        EXPECT_EQ(GetSSLConfig().tlsVersion, 1);
    }
}

TEST_F(EarlierTlsPeers, LogTextsAreThoseOfEachBuild) {
    SServer server(dir, *certs, {"-tls1_2"});
    if (!server.missing.empty()) LF_UNAVAILABLE(server.missing);
    struct Texts {
        std::vector<std::string> present, absent;
    };
    const std::map<BuildVariant, Texts> expected = {
        {BuildVariant::R11572,
         {{"\n[INFO ][SSL] SSL CIPHERS DEFAULT:@SECLEVEL=1\n", "\n[INFO ][SSL] [tSSLSocketAPI][Initialize] SSL2 (1), SSL3 (1), TLS1(0)",
           "\n[ERROR][SSL] SSL erro = -1",
           "\n[INFO ][SSL] [tSSLSocketAPI][Connect] Connecting SSL\n", "\n[INFO ][SSL] [tSSLSocketAPI][Connect] Connecting SSL Ok",
           "\n[INFO ][SSL] [tSSLSocketAPI][Connect] Connecting SSL with Proxy\n",
           "\n[INFO ][SSL] [tSSLSocketAPI][Connect] Connecting SSL with Proxy Ok", "\n[ERROR][SSL] Failed Handshake SSL..\n"},
          {"Using TLS protocol", "Connecting SSL OK."}}},
        {BuildVariant::Current,
         {{"[Initialize] SSL2 (0), SSL3 (0), TLS1 (0)",
           "\n[INFO ][SSL] [tSSLSocketAPI][Connect] Connecting SSL OK.\n", "\n[ERROR][SSL] Failed Handshake SSL.\n",
           "Using TLS protocol"},
          {"Connecting SSL Ok", "Failed Handshake SSL..", "SSL CIPHERS", "SSL erro"}}},
    };
    for (const auto& [build, texts] : expected) {
        SCOPED_TRACE(buildName(build));
        EarlierTls scope(build);
        // both builds agree on TLS 1.2 (SSL 2 and SSL 3 on is the earlier build's negotiating method)
        const bool earlierBuild = build == BuildVariant::R11572;
        configure(earlierBuild, earlierBuild, 0, true);
        auto s = client(*certs, server.port);
        // set after the socket copied the settings: the earlier build reads it at the handshake
        {
            tWaiting guard(&sslConfigLock());
            GetSSLConfig().SetCipherList("DEFAULT:@SECLEVEL=1");
        }
        EXPECT_TRUE(s->Connect()) << scope.log();
        s.reset();
        {
            tWaiting guard(&sslConfigLock());
            GetSSLConfig().SetCipherList("");
        }
        tSocket tunnel("127.0.0.1", server.port);
        ASSERT_TRUE(tunnel.Connect());
        auto overTunnel = client(*certs, server.port);
        EXPECT_TRUE(overTunnel->ConnectWithProxy(&tunnel)) << scope.log();
        overTunnel.reset();
        // without the test CA the server is not trusted: the handshake fails; Verbose turned on
        // after the socket copied the settings writes the library's error lines in the earlier
        // build only
        configure(earlierBuild, earlierBuild, 0, false);
        auto untrusted = std::make_unique<tSSLSocketClientAPI>("localhost", server.port);
        {
            tWaiting guard(&sslConfigLock());
            GetSSLConfig().verbose = true;
        }
        EXPECT_FALSE(untrusted->Connect());
        const std::string log = scope.log();
        for (const std::string& text : texts.present) EXPECT_TRUE(has(log, text)) << text << "\n" << log;
        for (const std::string& text : texts.absent) EXPECT_FALSE(has(log, text)) << text;
    }
}

TEST(EarlierTls, SocketOptionsOfThatBuild) {
    for (BuildVariant build : kBothBuilds) {
        SCOPED_TRACE(buildName(build));
        EarlierTls scope(build);
        tSSLSocketClientAPI s("localhost");
        s.SetOption(tSSLSocketAPI::OptTLSVersion, 2);  // TLS 1.0 on or off there, a version here
        s.SetOption(tSSLSocketAPI::OptCipherList, 0, "DEFAULT");
        s.SetOption(tSSLSocketAPI::OptTryProtocols, 1);
        const bool earlier = build == BuildVariant::R11572;
        EXPECT_EQ(s.Config().tlsVersion, earlier ? 1 : 2);
        EXPECT_EQ(s.Config().cipherList, earlier ? "" : "DEFAULT");
        EXPECT_EQ(s.Config().tryProtocols, !earlier);
    }
}

}  // namespace legacy_earliertls_test
