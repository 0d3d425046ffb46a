// lf-testserver: the test server for manual use. It listens on the loopback address, optionally
// answers the broker handshake, then prints every message the client sends and answers each one
// that carries BIT_COMMIT with an empty answer, until the client closes or stays quiet too long.
//
//   lf-testserver [--ipv6] [--broker accept|tls:PORT|redirect:HOST:PORT|error:N] [--idle MS]
//                 [--demo [--title TEXT] [--answer-delay MS]] [--port-file PATH]
//
// With --demo it serves the demonstration form instead (tests/server/demo.h) and ends when the
// client's session has ended; --answer-delay makes it a server at a distance, taking up every
// message that waits for its answer that many milliseconds late. --port-file writes the port there
// once the server listens.
#include "tests/server/demo.h"
#include "tests/server/server.h"
#include "tests/support/wirecodes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: lf-testserver [--ipv6] [--broker accept|tls:PORT|redirect:HOST:PORT|error:N] [--idle MS]\n"
                 "                     [--demo [--title TEXT] [--answer-delay MS]] [--port-file PATH]\n");
    return 2;
}

// UTF-8 text of the command line to the wire's code page (cp1252); characters outside Latin-1
// become '?'.
std::string toWireText(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
            out += cp < 0x100 ? static_cast<char>(cp) : '?';
        } else if ((c & 0xC0) != 0x80) {
            out += '?';
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    ts::Server::Options options;
    std::optional<ts::BrokerReply> broker;
    long idleMs = 600000;
    bool demo = false;
    ts::demo::Options demoOptions;
    demoOptions.echo = true;
    demoOptions.askBeforeClosing = true;
    std::string portFile;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string next = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--ipv6") {
            options.ipv6 = true;
        } else if (a == "--demo") {
            demo = true;
        } else if (a == "--title" && i + 1 < argc) {
            demoOptions.title = toWireText(next);
            ++i;
        } else if (a == "--answer-delay" && !next.empty()) {
            demoOptions.answerDelayMs = std::clamp(std::atoi(next.c_str()), 0, 10000);
            ++i;
        } else if (a == "--port-file" && !next.empty()) {
            portFile = next;
            ++i;
        } else if (a == "--idle" && !next.empty()) {
            idleMs = std::atol(next.c_str());
            ++i;
        } else if (a == "--broker" && !next.empty()) {
            ++i;
            if (next == "accept") {
                broker = ts::BrokerReply::accept();
            } else if (next.rfind("tls:", 0) == 0) {
                broker = ts::BrokerReply::switchToTls(static_cast<uint16_t>(std::atoi(next.c_str() + 4)));
            } else if (next.rfind("redirect:", 0) == 0 && next.rfind(':') > 9) {
                std::size_t colon = next.rfind(':');
                broker = ts::BrokerReply::redirect(next.substr(9, colon - 9),
                                                   static_cast<uint16_t>(std::atoi(next.c_str() + colon + 1)));
            } else if (next.rfind("error:", 0) == 0) {
                broker = ts::BrokerReply::error(static_cast<uint8_t>(std::atoi(next.c_str() + 6)));
            } else {
                return usage();
            }
        } else {
            return usage();
        }
    }

    // The first client is awaited as long as any later message (a client started by hand, or one
    // built with the sanitizers on a busy machine, may take more than the default few seconds).
    ts::Script script;
    script.timeout(std::chrono::milliseconds(idleMs));
    options.acceptFirst = false;
    script.accept();
    if (broker) {
        script.expectHello({}, true).reply(*broker);
        if (broker->status || broker->tlsSwitch || !broker->host.empty())
            script.expectByte(1).expectClosed();
    }
    const bool serving = !broker || (!broker->status && !broker->tlsSwitch && broker->host.empty());
    if (serving && demo) {
        ts::demo::addDemo(script, demoOptions);
    } else if (serving) {
        script.call("serve", [](ts::Session& s) {
            while (std::optional<ts::Received> next = s.nextOrClose()) {
                const ts::Received& r = *next;
                std::printf("O %5u code 0x%04X%s fields [%s]\n", r.message.objectId, r.message.code,
                            r.compressed ? " (z)" : "", ts::hex(r.body, 4096).c_str());
                std::fflush(stdout);
                if ((r.message.code & wire::BIT_COMMIT) && r.message.code != wire::ZR_QUIT)
                    s.sendPack({ts::Message{r.message.objectId, wire::ZR_RETURN, {}}});
            }
        });
    }
    ts::Server server(std::move(script), options);
    try {
        server.start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("listening on %s port %u\n", options.ipv6 ? "::1" : "127.0.0.1", server.port());
    std::fflush(stdout);
    if (!portFile.empty()) {
        if (FILE* f = std::fopen(portFile.c_str(), "w")) {
            std::fprintf(f, "%u\n", server.port());
            std::fclose(f);
        }
    }
    ts::Result r = server.wait(std::chrono::hours(24));
    for (const std::string& line : r.log)
        std::fprintf(stderr, "%s\n", line.c_str());
    return r.ok ? 0 : 1;
}
