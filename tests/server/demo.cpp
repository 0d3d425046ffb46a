#include "tests/server/demo.h"

#include <cstdio>

namespace ts::demo {

namespace {

struct ButtonSpec {
    uint16_t id;
    const char* caption;  // cp1252
    int align;            // the server's codes: 1 top, 2 bottom, 3 left, 4 right, 5 client
    int width, height;
};

const ButtonSpec kButtons[] = {
    {kTopButton, "&T\xEDtulo", 1, 120, 32},
    {kLeftButton, "&Contar", 3, 110, 30},
    {kRightButton, "&Sobre", 4, 110, 30},
    {kCloseButton, "&Fechar", 2, 120, 32},
    {kClientButton, "&Ol\xE1", 5, 100, 30},
};

const ButtonSpec* findButton(uint16_t id) {
    for (const ButtonSpec& b : kButtons)
        if (b.id == id) return &b;
    return nullptr;
}

std::string plainCaption(const char* caption) {
    std::string out;
    for (const char* p = caption; *p; ++p)
        if (*p != '&') out += *p;
    return out;
}

void send(Session& s, std::vector<Message> messages) { s.sendPack(messages); }

}  // namespace

std::vector<Message> formMessages(const Options& options) {
    std::vector<Message> m;
    m.push_back({1, kCreateForm, {f::HandleC(kFormId), f::HandleC(1)}});
    m.push_back({kFormId, kSetStyle, {f::Int(kFormStyle)}});
    m.push_back({kFormId, kSetText, {f::String(options.title)}});
    m.push_back({kFormId, kSetBounds, {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(520), f::Coords(320)}});
    m.push_back({kFormId, kSetCentered, {f::Boolean(true)}});
    m.push_back({kFormId, kEscClose, {f::Boolean(true)}});
    int y = 10;
    for (const ButtonSpec& b : kButtons) {
        m.push_back({1, kCreatePushButton, {f::HandleC(b.id), f::HandleC(kFormId)}});
        m.push_back({b.id, kSetText, {f::String(b.caption)}});
        m.push_back({b.id, kSetBounds, {f::Boolean(false), f::Coords(10), f::Coords(y), f::Coords(b.width), f::Coords(b.height)}});
        m.push_back({b.id, kSetAlign, {f::Int(b.align)}});
        m.push_back({b.id, kHasSrvClick, {f::Boolean(true)}});
        m.push_back({b.id, kShow, {}});
        y += 40;
    }
    m.push_back({kFormId, kShow, {}});
    m.push_back({kFormId, kFormActivate, {}});
    return m;
}

std::string titleAfterClick(const Options& options, const std::string& caption, int clicks) {
    return options.title + " - " + caption + " (" + std::to_string(clicks) + ")";
}

void serve(Session& s, const Options& options) {
    enum class State { Waiting, Running, Ending, Done } state = State::Waiting;
    int clicks = 0;
    auto startForm = [&] {
        send(s, formMessages(options));
        state = State::Running;
        s.log("demo: form sent");
    };
    auto endForm = [&] {
        send(s, {{kFormId, kFormEnd, {}}});
        state = State::Ending;
        s.log("demo: form ended");
    };
    // A client that says nothing first still gets its form after a moment.
    const auto patience = s.timeout;
    s.timeout = std::chrono::milliseconds(1500);
    while (state != State::Done) {
        std::optional<Received> next;
        try {
            next = s.nextOrClose();
        } catch (const ScriptError&) {
            if (state != State::Waiting) throw;
            startForm();
            s.timeout = patience;
            continue;
        }
        if (!next) throw ScriptError("demo: the client closed before the form ended");
        const Message& m = next->message;
        if (options.echo) {
            std::printf("O %5u code 0x%04X fields [%s]\n", m.objectId, m.code, hex(next->body, 256).c_str());
            std::fflush(stdout);
        }
        if (m.code == kReturn) {
            // The client answers the form's activation once the form has ended.
            if (m.objectId == kFormId && state == State::Ending) {
                send(s, {{kFormId, kFree, {}}, {1, kQuit, {}}});
                state = State::Done;
                s.log("demo: session ended");
            }
            continue;
        }
        if (m.code == kAck) continue;
        if (state == State::Waiting) {
            s.timeout = patience;
            // the announcement is answered first, then the form follows
            if (m.code & kBitCommit) send(s, {{m.objectId, kReturn, {}}});
            startForm();
            continue;
        }
        bool close = false;
        if (m.code == kClick && state == State::Running) {
            if (const ButtonSpec* b = findButton(m.objectId)) {
                if (b->id == kCloseButton) {
                    close = true;
                } else {
                    ++clicks;
                    send(s, {{kFormId, kSetText, {f::String(titleAfterClick(options, plainCaption(b->caption), clicks))}}});
                }
            }
        } else if (m.code == kSysClose && m.objectId == kFormId && state == State::Running) {
            close = true;
        }
        if (m.code == kPulseServer) send(s, {{m.objectId, kReturn, {f::String("OK")}}});
        else if (m.code == kSendPingInfo) send(s, {{m.objectId, kReturn, {f::String("0")}}});
        else if (m.code & kBitCommit) send(s, {{m.objectId, kReturn, {}}});
        if (close) endForm();
    }
    s.timeout = patience;
    // The client closes the connection after the quit; a late message is not an error.
    while (s.nextOrClose()) {
    }
}

Script& addDemo(Script& script, const Options& options) {
    return script.call("demo form", [options](Session& s) { serve(s, options); });
}

}  // namespace ts::demo
