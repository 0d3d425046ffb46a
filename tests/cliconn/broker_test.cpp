// The broker handshake against the test server's broker side: the hello byte for byte, accepting,
// switching to TLS, redirecting, and every way the reply can fail.
#include "cliconn/broker.h"
#include "cliconn/cliconnmanager.h"
#include "lib_comm/sockets.h"
#include "lib_comm/sslconfig.h"
#include "platform/hostinfo.h"
#include "platform/system.h"
#include "tests/server/server.h"
#include "tests/support/childproc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <cstring>
#include <memory>

using namespace std::chrono_literals;

namespace {

struct Outcome {
    std::unique_ptr<tSocketBase> socket;
    uint8_t status = 0;
    std::string host;
    int port = 0;
};

// Runs the handshake against the server (from 127.0.0.1:port) with a short reply time-out.
Outcome handshake(uint16_t port, int kind = 1, const broker::Identity* identity = nullptr, const char* first = nullptr,
              const char* second = nullptr, uint8_t status = 0) {
    tBrokerHandshake h;
    h.setReplyTimeout(3);
    if (identity) h.setIdentity(*identity);
    Outcome r;
    r.status = status;
    r.socket.reset(h.run(kind, "127.0.0.1", port, &r.status, first, second));
    r.host = h.host();
    r.port = h.port();
    return r;
}

TEST(BrokerHello, LayoutMatchesTheBrokersOwnBuilder) {
    const broker::Identity id{std::string(40, 'u'), "desk-07", 5};
    const std::string hello = broker::makeHello(1, id, true);
    EXPECT_EQ(hello, ts::makeHello(1, std::string(32, 'u'), "desk-07", 5, true));
    const ts::BrokerHello parsed = ts::parseHello(hello);
    EXPECT_TRUE(parsed.faults.empty()) << parsed.faults.front();
    EXPECT_EQ(parsed.user, std::string(32, 'u'));  // cut at 32 bytes, zeros up to offset 49
    EXPECT_EQ(parsed.build, "20131227104539");

    const std::string extra = broker::makeExtraBlock(std::string(50, 'a').c_str(), nullptr);
    const ts::BrokerHello withExtra = ts::parseHello(broker::makeHello(12, id, false), extra);
    EXPECT_TRUE(withExtra.faults.empty());
    EXPECT_EQ(withExtra.firstText, std::string(32, 'a'));
    EXPECT_EQ(withExtra.secondText, "");
}

TEST(BrokerHello, LocalIdentityIsTheLoginAndHostName) {
    const broker::Identity id = broker::localIdentity();
    EXPECT_EQ(id.user, platform::userName());
    EXPECT_EQ(id.computer, platform::hostName());
    EXPECT_EQ(id.osCode, platform::kOsCodeLinux);
}

TEST(BrokerHello, ComputerNameIsCutToTheBuffer) {
    const std::string name = platform::hostName();
    char buffer[300];
    std::memset(buffer, 'x', sizeof buffer);
    getComputerName(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), name);
    char small[3] = {'x', 'x', 'x'};
    getComputerName(small, 2);
    EXPECT_EQ(std::string(small, 3), name.substr(0, 2) + std::string(2 - std::min<size_t>(2, name.size()), '\0') + "x");
    getComputerName(nullptr, 10);
    getComputerName(small, 0);
}

TEST(BrokerHandshake, AcceptSendsTheExactHelloAndKeepsTheSocket) {
    const broker::Identity local = broker::localIdentity();
    ts::Script script;
    script.expectHello().reply(ts::BrokerReply::accept()).expect(0x1234, 7).timeout(2000ms).expectClosed();
    ts::Server server(std::move(script));
    server.start();

    Outcome r = handshake(server.port());
    ASSERT_TRUE(r.socket) << int(r.status);
    EXPECT_EQ(r.status, 0);
    // The accepted socket carries the session: one plain frame with one message.
    const unsigned char frame[] = {0x0E, 0, 0, 0, 0x21, 0xAB, 0x0E, 0, 0, 0, 4, 0, 0, 0, 7, 0, 0x34, 0x12};
    EXPECT_EQ(r.socket->Send(frame, sizeof frame, 0), int(sizeof frame));
    r.socket.reset();

    ts::Result result = server.wait();
    ASSERT_TRUE(result.ok) << result.text();
    ASSERT_EQ(result.hellos.size(), 1u);
    const ts::BrokerHello& h = result.hellos[0];
    EXPECT_EQ(h.raw, ts::makeHello(1, local.user.substr(0, 32), local.computer.substr(0, 32), 5, true));
    EXPECT_EQ(h.tag, "--QUELMARINT--");
    EXPECT_EQ(h.windowsKind, platform::kOsCodeLinux);
    EXPECT_FALSE(h.hasExtra);
}

TEST(BrokerHandshake, KindTwelveSendsTheExtraBlock) {
    ts::Script script;
    script.expectHello().reply(ts::BrokerReply::accept());
    ts::Server server(std::move(script));
    server.start();
    const broker::Identity id{"ana", "pc1", 5};
    Outcome r = handshake(server.port(), 12, &id, "primeiro", "segundo");
    ASSERT_TRUE(r.socket);
    ts::Result result = server.wait();
    ASSERT_TRUE(result.ok) << result.text();
    ASSERT_EQ(result.hellos.size(), 1u);
    EXPECT_EQ(result.hellos[0].kind, 12);
    EXPECT_TRUE(result.hellos[0].hasExtra);
    EXPECT_EQ(result.hellos[0].firstText, "primeiro");
    EXPECT_EQ(result.hellos[0].secondText, "segundo");
}

TEST(BrokerHandshake, TwoRedirectsAcknowledgeOnTwoSocketsAndTheThirdHelloIsNotAFirstAttempt) {
    std::atomic<uint16_t> port{0};
    auto redirect = [&](const char* host) {
        return [&port, host](ts::Session& s) { s.reply(ts::BrokerReply::redirect(host, port.load())); };
    };
    ts::Script script;
    script.expectHello([](const ts::BrokerHello& h) { EXPECT_EQ(h.firstAttempt, 1); })
        .call("redirect", redirect("  127.0.0.1  "))
        .expectByte(1)
        .accept()
        .expectHello([](const ts::BrokerHello& h) { EXPECT_EQ(h.firstAttempt, 0); })
        .call("redirect", redirect("localhost"))
        .expectByte(1)
        .accept()
        .expectHello([](const ts::BrokerHello& h) { EXPECT_EQ(h.firstAttempt, 0); })
        .reply(ts::BrokerReply::accept());
    ts::Server server(std::move(script));
    server.start();
    port = server.port();

    Outcome r = handshake(server.port());
    EXPECT_TRUE(r.socket);
    EXPECT_EQ(r.host, "localhost");
    EXPECT_EQ(r.port, server.port());
    ts::Result result = server.wait();
    ASSERT_TRUE(result.ok) << result.text();
    EXPECT_EQ(result.hellos.size(), 3u);
}

tSocket* plainInsteadOfTls(const char* host, int port) { return new tSocket(host, port, 1); }

// A TLS broker: `openssl s_server` with a certificate for 127.0.0.1 made in a scratch folder. Its
// standard input is a pipe that holds the 539-byte acceptance, which it sends once a client's TLS
// handshake is done; it prints what the client sends.
class TlsBroker {
public:
    bool start() {
        char tmpl[] = "/tmp/lf-broker-XXXXXX";
        if (!::mkdtemp(tmpl)) return false;
        dir = tmpl;
        cert = dir + "/cert.pem";
        const std::string key = dir + "/key.pem", fifo = dir + "/reply", log = dir + "/req.out";
        if (childproc::run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                            "-nodes", "-keyout", key, "-out", cert, "-subj", "/CN=localhost", "-addext",
                            "subjectAltName=DNS:localhost,IP:127.0.0.1", "-days", "2"},
                           log) != 0)
            return false;
        // The pipe is open (and filled) before the server starts, so that opening it never waits.
        if (::mkfifo(fifo.c_str(), 0600) != 0) return false;
        writer = ::open(fifo.c_str(), O_RDWR);
        if (writer < 0) return false;
        const std::string reply = ts::BrokerReply::accept().encode();
        if (::write(writer, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) return false;
        out = dir + "/server.out";
        pid = childproc::start({"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", cert, "-key", key,
                                "-naccept", "2"},
                               out, fifo);
        if (pid <= 0) return false;
        childproc::waitUntil(
            [&] {
                const std::string text = output();
                const size_t at = text.find("ACCEPT 127.0.0.1:");
                if (at != std::string::npos && text.find('\n', at) != std::string::npos)
                    port = std::atoi(text.c_str() + at + 17);
                return port != 0;
            },
            [&] { return running(); });
        return port > 0;
    }
    // Whether the server still runs (an ended one is reaped and forgotten).
    bool running() {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == pid) pid = -1;
        return pid > 0;
    }
    std::string output() const {
        std::ifstream in(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    ~TlsBroker() {
        if (writer >= 0) ::close(writer);
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            childproc::wait(pid, 3000);
        }
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    std::string dir, cert, out;
    pid_t pid = -1;
    int writer = -1;
    int port = 0;
};

// The plain broker's side of a switch: the hello, then TLS on `tlsPort`, then the acknowledgement.
Outcome switchToTls(uint16_t tlsPort) {
    ts::Script script;
    script.expectHello().reply(ts::BrokerReply::switchToTls(tlsPort)).expectByte(1);
    ts::Server server(std::move(script));
    server.start();
    Outcome r = handshake(server.port());
    ts::Result result = server.wait();
    EXPECT_TRUE(result.ok) << result.text();
    return r;
}

TEST(BrokerHandshake, TlsSwitchContinuesOverVerifiedTls) {
    TlsBroker tls;
    ASSERT_TRUE(tls.start()) << tls.output();
    {
        tWaiting lock(&sslConfigLock());
        GetSSLConfig().SetCAFile(tls.cert.c_str());
    }
    Outcome r = switchToTls(static_cast<uint16_t>(tls.port));
    {
        tWaiting lock(&sslConfigLock());
        GetSSLConfig().SetCAFile(nullptr);
    }
    ASSERT_TRUE(r.socket) << int(r.status) << tls.output();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.socket->IsSecure());
    r.socket.reset();
    // The hello went over TLS, again as a first attempt.
    childproc::waitUntil(
        [&] {
            const std::string text = tls.output();
            const size_t at = text.find("--QUELMARINT--");
            return at != std::string::npos && text.size() >= at + broker::HelloSize;
        },
        [&] { return tls.running(); });
    const std::string seen = tls.output();
    const size_t at = seen.find("--QUELMARINT--");
    ASSERT_NE(at, std::string::npos) << seen;
    ASSERT_GE(seen.size(), at + broker::HelloSize);
    EXPECT_EQ(seen[at + 133], 1);

    // Without the certificate trusted the TLS handshake fails like a connect failure.
    Outcome refused = switchToTls(static_cast<uint16_t>(tls.port));
    EXPECT_FALSE(refused.socket);
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.port, tls.port);
}

TEST(BrokerHandshake, TlsSwitchReconnectsToTheSwitchedPortWithAFirstAttemptHello) {
    // With one (a plain socket standing in) the next hello goes to the switched port, again first.
    broker::setTlsSocketFactory(&plainInsteadOfTls);
    std::atomic<uint16_t> port{0};
    ts::Script script;
    script.expectHello()
        .call("switch", [&](ts::Session& s) { s.reply(ts::BrokerReply::switchToTls(port.load())); })
        .expectByte(1)
        .accept()
        .expectHello([](const ts::BrokerHello& h) { EXPECT_EQ(h.firstAttempt, 1); })
        .reply(ts::BrokerReply::accept());
    ts::Server server(std::move(script));
    server.start();
    port = server.port();
    Outcome r = handshake(server.port());
    broker::setTlsSocketFactory(nullptr);
    EXPECT_TRUE(r.socket);
    ts::Result result = server.wait();
    EXPECT_TRUE(result.ok) << result.text();
}

TEST(BrokerHandshake, FailedRepliesGiveTheirStatus) {
    struct Case {
        const char* what;
        std::function<void(ts::Session&)> serve;
        uint8_t status;
    };
    const Case cases[] = {
        {"reply cut after 100 bytes", [](ts::Session& s) { s.sendBytes(ts::BrokerReply::accept().encode().substr(0, 100)); }, 17},
        {"no reply at all", [](ts::Session&) {}, 10},
        {"status byte 12", [](ts::Session& s) { s.reply(ts::BrokerReply::error(12)); }, 12},
        {"port text that is no port", [](ts::Session& s) { s.reply({0, "127.0.0.1", "8o80", false}); }, 10},
        {"silent broker (time-out)", [](ts::Session& s) { s.stall(3500ms); }, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ts::Script script;
        script.expectHello().call(c.what, c.serve).close();
        ts::Server server(std::move(script));
        server.start();
        Outcome r = handshake(server.port());
        EXPECT_FALSE(r.socket);
        EXPECT_EQ(r.status, c.status);
        ts::Result result = server.wait();
        EXPECT_TRUE(result.ok) << result.text();
    }
}

TEST(BrokerHandshake, RedirectsStopAfterTheBound) {
    std::atomic<uint16_t> port{0};
    ts::Script script;
    for (int i = 0; i < tBrokerHandshake::MaxHops; ++i)
        script.expectHello()
            .call("redirect", [&](ts::Session& s) { s.reply(ts::BrokerReply::redirect("127.0.0.1", port.load())); })
            .expectByte(1)
            .accept();
    script.expectHello()
        .call("redirect", [&](ts::Session& s) { s.reply(ts::BrokerReply::redirect("127.0.0.1", port.load())); })
        .expectClosed();
    ts::Server server(std::move(script));
    server.start();
    port = server.port();
    Outcome r = handshake(server.port());
    EXPECT_FALSE(r.socket);
    EXPECT_EQ(r.status, 10);
    ts::Result result = server.wait();
    EXPECT_TRUE(result.ok) << result.text();
    EXPECT_EQ(result.hellos.size(), size_t(tBrokerHandshake::MaxHops + 1));
}

TEST(BrokerHandshake, ConnectFailureKeepsTheStatus) {
    uint16_t closedPort = 0;
    {
        ts::Server server(ts::Script{}, ts::Server::Options{false, false});
        server.start();
        closedPort = server.port();
    }
    Outcome r = handshake(closedPort, 1, nullptr, nullptr, nullptr, 99);
    EXPECT_FALSE(r.socket);
    EXPECT_EQ(r.status, 99);
}

}  // namespace
