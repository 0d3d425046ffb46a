// The broker side of the handshake: the client's 134-byte hello (and the 66-byte block of request
// kind 12) and the server's 539-byte reply.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ts {

constexpr std::size_t kHelloSize = 134;
constexpr std::size_t kExtraSize = 66;
constexpr std::size_t kReplySize = 539;
constexpr uint8_t kExtraBlockKind = 12;

struct BrokerHello {
    std::string raw;  // the 134 bytes as received, then the 66 of the extra block when there is one
    std::string tag;  // "--QUELMARINT--"
    uint8_t kind = 0;
    std::string user;
    std::string computer;
    std::string build;
    uint8_t windowsKind = 0;
    uint8_t firstAttempt = 0;
    bool hasExtra = false;
    std::string firstText;   // the kind-12 block's texts
    std::string secondText;
    std::vector<std::string> faults;  // every way the bytes break the layout (empty when sound)
};

// Parses a hello (134 bytes) and, for kind 12, the extra block that follows it.
BrokerHello parseHello(std::string_view hello, std::string_view extra = {});
// Builds a hello the way a client must send it (for tests of the server itself).
std::string makeHello(uint8_t kind, std::string_view user, std::string_view computer, uint8_t windowsKind,
                      bool firstAttempt, std::string_view build = "20131227104539");
std::string makeExtraBlock(std::string_view first, std::string_view second);

struct BrokerReply {
    uint8_t status = 0;     // 0 go on, else an error code
    std::string host;       // redirect host, empty = none
    std::string port;       // decimal text for a TLS switch or a redirect
    bool tlsSwitch = false;

    static BrokerReply accept() { return {}; }
    static BrokerReply switchToTls(uint16_t port) { return {0, "", std::to_string(port), true}; }
    static BrokerReply redirect(std::string host, uint16_t port) { return {0, std::move(host), std::to_string(port), false}; }
    static BrokerReply error(uint8_t status) { return {status, "", "", false}; }
    std::string encode() const;  // exactly 539 bytes
};

}  // namespace ts
