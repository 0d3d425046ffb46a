#pragma once
// A whole session over TLS for the tests: the test server behind a TLS front (socat) with the test
// certificate, and the application with a settings file whose connection section is secure.
#include "lib_base/logging.h"
#include "remote/messages/message_codes.h"
#include "remote/session/terminal.h"
#include "remote/session/terminal_hook.h"
#include "tests/lib_comm/http_services.h"
#include "tests/remote/app/apptest.h"
#include "tests/server/server.h"
#include "tests/support/qtpump.h"
#include "tests/support/wirecodes.h"

#include <chrono>
#include <thread>

namespace tlssession {

using namespace std::chrono_literals;
using httpservices::Certificates;
using httpservices::findProgram;
using httpservices::Folder;
using httpservices::freePort;
using httpservices::tiedToTest;

inline const std::vector<ts::Kind> kStarted =
    ts::parseKinds("Int Int String HandleT Boolean String String StringArray HandleC Int Int Int");

// The test server's waits behind the TLS front: its client comes through socat, which starts a
// process for each connection once the client's TLS handshake is done. On a loaded machine, with
// the client in a sanitizer build, that takes far longer than the server's defaults; each wait still
// ends with its event.
inline constexpr std::chrono::milliseconds kFrontWait = 60s;

inline ts::Server::Options behindTheFront() {
    ts::Server::Options options;
    options.acceptWithin = kFrontWait;
    return options;
}

// The server's side of a short session: the hello over TLS, the client's announcement, the quit.
inline ts::Script announcedAndQuit() {
    ts::Script s;
    s.timeout(kFrontWait).expectHello({}, true).reply(ts::BrokerReply::accept());
    s.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted)
        .send(ts::Message{1, wire::ZR_QUIT, {}})
        .expectClosed();
    return s;
}

// socat in front of a plain port: TLS with the test certificate on a free port of its own.
struct TlsFront {
    Folder dir;
    childproc::Background process;
    int port = 0;
    std::string missing;

    TlsFront(const Certificates& certs, int backend) : TlsFront(certs.serverPem, backend) {}
    // With the certificate and key of a PEM file of its own (a self-signed one, for one).
    TlsFront(const std::string& pem, int backend) {
        const std::string socat = findProgram("socat");
        if (socat.empty()) {
            missing = "socat is not installed (scripts/install-deps.sh installs it)";
            return;
        }
        port = freePort();
        const std::string log = dir / "socat.log";
        if (!process.start(tiedToTest({socat, "-d", "-d",
                                       "OPENSSL-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork,cert=" +
                                           pem + ",verify=0",
                                       "TCP:127.0.0.1:" + std::to_string(backend)}),
                           log)) {
            missing = "socat did not start";
            return;
        }
        // Ready once it listens (a probe connection would reach the server's script).
        if (!process.waitReady([&] { return httpservices::readAll(log).find("listening on") != std::string::npos; }))
            missing = "socat did not listen: " + httpservices::readAll(log);
    }
};

// The application with a settings file: the connection section "tcp" (secure, the given keys) and
// the client log on.
struct Client {
    AppEnv env;
    BoxRecorder boxes;
    std::unique_ptr<AppHolder> app;

    explicit Client(const std::string& connection) {
        env.writeIni("[config]\nlatencylog=0\nlocallog=1\n[drivers]\nactive=TCP\n[tcp]\nsecureconnection=1\n" +
                     connection);
        app = std::make_unique<AppHolder>(std::vector<std::string>{"/opt/lf/lumenfront", "-m"}, env.socket());
        (*app)->detectBrand();
        (*app)->parseCommandLine();
        (*app)->readSettings();
        // The broker's reply comes through socat, which starts a process for each connection: on a
        // loaded machine that takes far longer than the server's answer itself.
        TTerminalThread::setHandshakeTimeout(60);
    }
    // Runs the main session to its end; false when it did not end in time.
    bool runSession() {
        TTerminal terminal;
        TTerminalMessageHook* hook = terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("TLS"), {},
                                                            nullptr, false, nullptr, nullptr);
        return hook && pumpUntil([&] { return terminal.sessionCount() == 0; }, 90s);
    }
    std::string clientLog() const {
        TLogFile* log = (*app)->clientLog();
        return log ? httpservices::readAll(log->FilePath()) : std::string();
    }
};

} // namespace tlssession
