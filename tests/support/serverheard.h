#pragma once
// What reaches the test server, in order, as its reading sees it: the desktop tests note each
// message on the server's thread (the demonstration's onReceived, a responder's handler) and read
// the list on the test's thread, for what to check and for a failure's message.
#include "tests/server/codec.h"
#include "tests/server/server.h"
#include "tests/support/wirecodes.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class ServerHeard {
public:
    void add(const ts::Received& r) {
        std::lock_guard<std::mutex> g(m_lock);
        m_all.push_back(r);
    }
    // A message as a responder's handler has it (its field bytes not kept).
    void add(const ts::Message& m) {
        ts::Received r;
        r.message = m;
        add(r);
    }
    size_t size() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_all.size();
    }
    // The messages from the `from`th on.
    std::vector<ts::Received> since(size_t from) {
        std::lock_guard<std::mutex> g(m_lock);
        return from < m_all.size() ? std::vector<ts::Received>(m_all.begin() + long(from), m_all.end())
                                   : std::vector<ts::Received>();
    }
    // How many messages of that code and object came from the `from`th on.
    int count(uint16_t code, uint16_t id, size_t from = 0) {
        int n = 0;
        for (const ts::Received& r : since(from)) n += r.message.code == code && r.message.objectId == id;
        return n;
    }
    // The values a field sent (its ZR_UPDATEGETSERVERVALUE) from the `from`th message on, as text
    // without the spaces that fill the field's width.
    std::vector<std::string> values(uint16_t id, size_t from = 0) {
        std::vector<std::string> out;
        for (const ts::Received& r : since(from))
            if (r.message.code == wire::ZR_UPDATEGETSERVERVALUE && r.message.objectId == id) {
                const ts::Variant v = ts::decodeFields(r.body, ts::parseKinds("Value")).at(0).variant;
                std::string text = v.type == 'N' ? std::to_string(v.number) : v.text;
                while (!text.empty() && text.back() == ' ') text.pop_back();  // a field's width
                out.push_back(text);
            }
        return out;
    }
    // The focus reports (" focus from>to") and the values `id` sent (" value") from the `from`th
    // message on, in order.
    std::string focusAndValues(uint16_t id, size_t from = 0) {
        std::string out;
        for (const ts::Received& r : since(from)) {
            const ts::Message& m = r.message;
            const std::string& b = r.body;
            if (m.code == wire::ZR_FOCUSCHANGED && b.size() >= 4) {
                const auto u16 = [&b](size_t at) { return unsigned(uint8_t(b[at])) | unsigned(uint8_t(b[at + 1])) << 8; };
                out += " focus " + std::to_string(u16(0)) + ">" + std::to_string(u16(2));
            } else if (m.code == wire::ZR_UPDATESERVERVALUE && m.objectId == id) {
                out += " value";
            }
        }
        return out;
    }
    // " code@object" for each message from the `from`th on (answers and acknowledgements aside).
    std::string text(size_t from = 0) {
        std::string out;
        char item[24];
        for (const ts::Received& r : since(from)) {
            const ts::Message& m = r.message;
            if (m.code == wire::ZR_RETURN || m.code == wire::ZR_ACKL) continue;
            std::snprintf(item, sizeof item, " %04X@%u", m.code, unsigned(m.objectId));
            out += item;
        }
        return out;
    }

private:
    std::mutex m_lock;
    std::vector<ts::Received> m_all;
};
