#include "tests/server/broker.h"

#include <algorithm>

namespace ts {

namespace {

// A zero-padded text field of `size` bytes whose last byte must stay zero.
std::string textField(std::string_view all, std::size_t at, std::size_t size, const char* name,
                      std::vector<std::string>& faults) {
    std::string_view f = all.substr(at, size);
    std::size_t end = f.find('\0');
    if (end == std::string_view::npos) {
        faults.push_back(std::string(name) + " has no terminating zero");
        return std::string(f);
    }
    if (f.find_first_not_of('\0', end) != std::string_view::npos)
        faults.push_back(std::string(name) + " is not zero-padded after its text");
    return std::string(f.substr(0, end));
}

void zeros(std::string_view all, std::size_t at, std::size_t size, std::vector<std::string>& faults) {
    std::string_view f = all.substr(at, size);
    if (f.find_first_not_of('\0') != std::string_view::npos)
        faults.push_back("bytes " + std::to_string(at) + ".." + std::to_string(at + size - 1) + " are not zero");
}

void put(std::string& out, std::size_t at, std::string_view text, std::size_t max) {
    out.replace(at, std::min(text.size(), max), text.substr(0, max));
}

}  // namespace

BrokerHello parseHello(std::string_view hello, std::string_view extra) {
    BrokerHello h;
    h.raw = std::string(hello) + std::string(extra);
    if (hello.size() != kHelloSize) {
        h.faults.push_back("hello has " + std::to_string(hello.size()) + " bytes, not 134");
        return h;
    }
    h.tag = std::string(hello.substr(0, 14));
    if (h.tag != "--QUELMARINT--")
        h.faults.push_back("tag is not --QUELMARINT--");
    zeros(hello, 14, 1, h.faults);
    h.kind = static_cast<uint8_t>(hello[15]);
    h.user = textField(hello, 16, 33, "user name", h.faults);
    zeros(hello, 49, 33, h.faults);
    h.computer = textField(hello, 82, 33, "computer name", h.faults);
    h.build = std::string(hello.substr(115, 14));
    zeros(hello, 129, 3, h.faults);
    h.windowsKind = static_cast<uint8_t>(hello[132]);
    h.firstAttempt = static_cast<uint8_t>(hello[133]);
    if (h.firstAttempt > 1)
        h.faults.push_back("first-attempt flag is " + std::to_string(h.firstAttempt));
    if (!extra.empty()) {
        h.hasExtra = true;
        if (extra.size() != kExtraSize) {
            h.faults.push_back("extra block has " + std::to_string(extra.size()) + " bytes, not 66");
            return h;
        }
        h.firstText = textField(extra, 0, 33, "first text", h.faults);
        h.secondText = textField(extra, 33, 33, "second text", h.faults);
    }
    return h;
}

std::string makeHello(uint8_t kind, std::string_view user, std::string_view computer, uint8_t windowsKind,
                      bool firstAttempt, std::string_view build) {
    std::string out(kHelloSize, '\0');
    put(out, 0, "--QUELMARINT--", 14);
    out[15] = static_cast<char>(kind);
    put(out, 16, user, 32);
    put(out, 82, computer, 32);
    put(out, 115, build, 14);
    out[132] = static_cast<char>(windowsKind);
    out[133] = firstAttempt ? 1 : 0;
    return out;
}

std::string makeExtraBlock(std::string_view first, std::string_view second) {
    std::string out(kExtraSize, '\0');
    put(out, 0, first, 32);
    put(out, 33, second, 32);
    return out;
}

std::string BrokerReply::encode() const {
    std::string out(kReplySize, '\0');
    out[17] = static_cast<char>(status);
    put(out, 18, host, 254);
    put(out, 273, port, 264);
    out[538] = tlsSwitch ? 1 : 0;
    return out;
}

}  // namespace ts
