// A whole session over TLS, as an administrator sets it up: the test server behind a TLS front
// (socat) whose certificate comes from a private CA, and the client told about that CA only through
// its settings file. Without the CA the server is refused with the TLS layer's reason in the error
// box; with "sslverify" off it is accepted with one warning line in the client log. The minimum and
// maximum versions of the settings decide whether a server that speaks only TLS 1.1
// (`openssl s_server -tls1_1`) is reached.
#include "lib_base/logging.h"
#include "remote/messages/message_codes.h"
#include "remote/session/terminal.h"
#include "remote/session/terminal_hook.h"
#include "tests/lib_comm/http_services.h"
#include "tests/remote/app/apptest.h"
#include "tests/server/server.h"
#include "tests/support/qtpump.h"
#include "tests/remote/session/tlssession.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <regex>
#include <thread>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace session_tls_session_test {

using namespace tlssession;

namespace {

struct TlsSession : ::testing::Test {
    Folder dir;
    std::unique_ptr<Certificates> certs;

    void SetUp() override {
        certs = std::make_unique<Certificates>(dir);
        if (!certs->error.empty()) LF_UNAVAILABLE(certs->error);
    }
};

// The test server with a short session behind the TLS front.
struct TlsFrontSession : TlsSession {
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<TlsFront> front;

    void SetUp() override {
        TlsSession::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        server = std::make_unique<ts::Server>(announcedAndQuit(), behindTheFront());
        server->start();
        front = std::make_unique<TlsFront>(*certs, server->port());
        if (!front->missing.empty()) LF_UNAVAILABLE(front->missing);
    }
    // The connection section's keys that name the front.
    std::string address() const { return "server=127.0.0.1\nport=" + std::to_string(front->port) + "\n"; }
};

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

} // namespace

TEST_F(TlsFrontSession, ThePrivateCaOfTheSettingsFileOpensTheSession) {
    Client client(address() + "sslcafile=" + certs->ca + "\n");
    ASSERT_TRUE(client.runSession());
    ts::Result r = server->wait(kFrontWait);
    EXPECT_TRUE(r.ok) << r.text();
    ASSERT_EQ(r.received.size(), 1u) << r.text();
    EXPECT_TRUE(client.boxes.boxes.empty());
}

TEST_F(TlsFrontSession, WithoutTheCaTheServerIsRefusedWithTheReason) {
    Client client(address());
    ASSERT_TRUE(client.runSession());
    ASSERT_EQ(client.boxes.boxes.size(), 1u);
    const std::string text = client.boxes.boxes[0].text.toStdString();
    EXPECT_EQ(text.rfind("ERR0002: ", 0), 0u) << text;
    EXPECT_NE(text.find("Server certificate verification failed: unable to get local issuer certificate (host "
                        "127.0.0.1)"),
              std::string::npos)
        << text;
    EXPECT_FALSE(server->wait(1s).ok) << "the server never saw a hello";
}

TEST_F(TlsFrontSession, VerificationOffIsAcceptedWithOneLogLine) {
    Client client(address() + "sslverify=0\n");
    ASSERT_TRUE(client.runSession());
    ts::Result r = server->wait(kFrontWait);
    EXPECT_TRUE(r.ok) << r.text();
    EXPECT_TRUE(client.boxes.boxes.empty());
    const std::string log = client.clientLog();
    EXPECT_EQ(occurrences(log, "[WARN ][SSL] Server certificate verification is off for 127.0.0.1 (setting "
                               "\"sslverify\")."),
              1u)
        << log;
}

// Every spelling of "sslverify" against a server whose certificate is self-signed: only the off
// spellings connect; a spelling that is no switch keeps the check on and says so in the client log.
TEST_F(TlsSession, OnlyTheOffSpellingsOfSslverifyReachASelfSignedServer) {
    const std::string pem = dir / "self.pem";
    if (childproc::run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                        "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir / "self.key",
                        "-out", dir / "self.crt"},
                       dir / "self.log") != 0)
        LF_UNAVAILABLE("openssl failed: " + httpservices::readAll(dir / "self.log"));
    httpservices::writeFile(pem, httpservices::readAll(dir / "self.crt") + httpservices::readAll(dir / "self.key"),
                            0644);
    struct Row {
        const char* value;
        bool connects;
        bool warned;
    };
    const Row rows[] = {
        {"0", true, false},     {"no", true, false},    {"false", true, false},  {"off", true, false},
        {"NO", true, false},    {"False", true, false}, {" Off ", true, false},  {"1", false, false},
        {"yes", false, false},  {"true", false, false}, {"on", false, false},    {"YES", false, false},
        {"True", false, false}, {"banana", false, true}, {"2", false, true},     {"-1", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("sslverify=") + row.value);
        ts::Server server(announcedAndQuit(), behindTheFront());
        server.start();
        TlsFront front(pem, server.port());
        if (!front.missing.empty()) LF_UNAVAILABLE(front.missing);
        Client client("server=127.0.0.1\nport=" + std::to_string(front.port) + "\nsslverify=" + row.value + "\n");
        ASSERT_TRUE(client.runSession());
        if (row.connects) {
            ts::Result r = server.wait(kFrontWait);
            EXPECT_TRUE(r.ok) << r.text();
            EXPECT_TRUE(client.boxes.boxes.empty());
        } else {
            ASSERT_EQ(client.boxes.boxes.size(), 1u);
            const std::string text = client.boxes.boxes[0].text.toStdString();
            EXPECT_EQ(text.rfind("ERR0002: ", 0), 0u) << text;
            EXPECT_NE(text.find("Server certificate verification failed: self-signed certificate"), std::string::npos)
                << text;
            EXPECT_FALSE(server.wait(1s).ok) << "the server never saw a hello";
        }
        const std::string log = client.clientLog();
        EXPECT_EQ(log.find("[WARN ][SETTINGS] [tcp] sslverify: not a switch (1, yes, true, on or 0, no, false, off); "
                           "the built-in default stays.") != std::string::npos,
                  row.warned)
            << log;
    }
}

TEST_F(TlsSession, TheBrokersSwitchToTlsTakesTheCaOfTheSettingsFile) {
    // A plain connection whose broker switches to TLS on the front's port: the second leg is the
    // same server behind the front, trusted only through the settings' CA.
    std::atomic<int> frontPort{0};
    ts::Script script;
    script.timeout(kFrontWait)
        .expectHello()
        .call("switch", [&](ts::Session& s) { s.reply(ts::BrokerReply::switchToTls(uint16_t(frontPort.load()))); })
        .expectByte(1)
        .accept()
        .expectHello({}, true)
        .reply(ts::BrokerReply::accept())
        .expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted)
        .send(ts::Message{1, wire::ZR_QUIT, {}})
        .expectClosed();
    ts::Server server(std::move(script));
    server.start();
    TlsFront front(*certs, server.port());
    if (!front.missing.empty()) LF_UNAVAILABLE(front.missing);
    frontPort = front.port;
    Client client("server=127.0.0.1\nport=" + std::to_string(server.port()) + "\nsecureconnection=0\nsslcafile=" +
                  certs->ca + "\n");
    ASSERT_TRUE(client.runSession());
    ts::Result r = server.wait(kFrontWait);
    EXPECT_TRUE(r.ok) << r.text();
    EXPECT_EQ(r.hellos.size(), 2u) << r.text();
    EXPECT_TRUE(client.boxes.boxes.empty());
}

TEST_F(TlsSession, TheVersionRangeOfTheSettingsDecidesAboutATls11Server) {
    // openssl s_server speaking only TLS 1.1 (security level 0: OpenSSL 3 refuses TLS 1.1 above it);
    // it is no broker, so a session never starts: the handshake is what is looked at.
    struct Row {
        const char* settings;
        bool handshake;
        const char* why;
    };
    const Row rows[] = {
        {"", false, "Handshake failed: tlsv1 alert protocol version (host 127.0.0.1)"},                                          // the default: 1.2 and later
        {"sslminversion=1.1\n", true, nullptr},                                     // 1.1 allowed
        {"sslminversion=1.0\nsslmaxversion=1.0\n", false, "Handshake failed: tlsv1 alert protocol version"},  // only 1.0
        {"sslminversion=1.3\n", false, "Handshake failed: tlsv1 alert protocol version"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.settings);
        const int port = freePort();
        const std::string out = dir / ("s_server-" + std::to_string(port) + ".out");
        childproc::Background server;
        ASSERT_TRUE(server.start(tiedToTest({findProgram("openssl"), "s_server", "-accept",
                                             "127.0.0.1:" + std::to_string(port), "-cert", certs->serverPem,
                                             "-tls1_1", "-cipher", "DEFAULT:@SECLEVEL=0", "-www", "-trace", "-msgfile",
                                             out + ".trace"}),
                                 out));
        if (!server.waitReady([&] { return httpservices::readAll(out).find("ACCEPT") != std::string::npos; }))
            LF_UNAVAILABLE("openssl s_server -tls1_1 did not start: " + httpservices::readAll(out));
        Client client("server=127.0.0.1\nport=" + std::to_string(port) + "\nsslcafile=" + certs->ca + "\n" +
                      row.settings);
        TTerminalThread::setHandshakeTimeout(1);
        ASSERT_TRUE(client.runSession());
        ASSERT_EQ(client.boxes.boxes.size(), 1u);  // the server never accepts the session
        const std::string text = client.boxes.boxes[0].text.toStdString();
        if (row.handshake) {
            // the TLS 1.1 connection was made; the web page s_server answers is no broker's reply
            EXPECT_EQ(text.rfind("ERR0027: ", 0), 0u) << text;
            EXPECT_EQ(text.find("Handshake failed"), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find(row.why), std::string::npos) << text;
        }
    }
}

}  // namespace session_tls_session_test
