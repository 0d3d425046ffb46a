#pragma once
// Shared by the library-manager session tests: a real session against the test server whose
// server side (a function of the test) sends the library requests one at a time and checks every
// answer byte for byte through the server's own codec, while the client's GUI thread runs.
#include "remote/services/libmanager.h"
#include "sessiontest.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "lib_base/logging.h"
#include "tests/support/wirecodes.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace libsession {

namespace f = ts::f;

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether the process has ended (gone, or a zombie nobody has reaped yet).
inline bool processEnded(int pid) {
    const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return true;
    const size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Whether a library file of that name is mapped into this process.
inline bool mapped(const std::string& fileName) {
    return fileText("/proc/self/maps").find("/" + fileName + "\n") != std::string::npos;
}

// The server's side of one request for the session hook: sends it and returns the answer's field
// bytes (the message must be the answer).
inline std::string ask(ts::Session& s, uint16_t code, std::vector<ts::Field> fields) {
    s.sendPack({ts::Message{1, code, std::move(fields)}});
    const ts::Received r = s.next();
    if (r.message.code != wire::ZR_RETURN || r.message.objectId != 1)
        throw ts::ScriptError("not an answer to " + std::to_string(code) + ": code " + std::to_string(r.message.code));
    return r.body;
}

// A request without answer: the client acknowledges its pack.
inline void tell(ts::Session& s, uint16_t code, std::vector<ts::Field> fields) {
    s.sendPack({ts::Message{1, code, std::move(fields)}});
    const ts::Received r = s.next();
    if (r.message.code != wire::ZR_ACKL)
        throw ts::ScriptError("not an acknowledgement of " + std::to_string(code) + ": code " +
                              std::to_string(r.message.code));
}

// A table of requests and the answer bytes each must get.
struct Call {
    const char* what;
    uint16_t code;
    std::vector<ts::Field> fields;
    std::string answer;
};
inline void askAll(ts::Session& s, const std::vector<Call>& calls) {
    for (const Call& c : calls) EXPECT_EQ(ask(s, c.code, c.fields), c.answer) << c.what;
}

// The answers, as the server's codec writes them.
inline std::string intAnswer(int v) { return ts::encodeFields({f::Int(v)}); }
inline std::string textAnswer(const std::string& v) { return ts::encodeFields({f::String(v)}); }
inline std::string blockAnswer(const std::string& block, int v) {
    return ts::encodeFields({f::BinaryBuffer(block), f::Int(v)});
}
// A block of `size` bytes that starts with `text`, zeros after it.
inline std::string padded(const std::string& text, size_t size) {
    std::string block = text;
    block.resize(size, '\0');
    return block;
}

// A request that answers at once whatever the manager: the requests before it have run when its
// answer comes (an acknowledgement only says that their pack arrived).
inline void sync(ts::Session& s) {
    if (ask(s, wire::ZR_EXECINDLLRUN, {f::Int(0), f::Int(0), f::String("")}) !=
        ts::encodeFields({f::String("")}))
        throw ts::ScriptError("the handle 0 answered");
}

// ZR_ROZAVADAVIRA: the agent's log flag, in-process or the agent, two fields nobody reads.
inline void switchKind(ts::Session& s, bool log, bool inProcess) {
    tell(s, wire::ZR_ROZAVADAVIRA, {f::Boolean(log), f::Boolean(inProcess), f::String("x"), f::Int(0)});
    sync(s);
}

struct Outcome {
    std::vector<BoxRecorder::Box> boxes;
    std::string clientLog;
    std::string privateDir;
};

// One session: the client made (and `setup` run on it), the server runs `serve` after the
// client's announcement and ends the session; the GUI thread pumps until both are done.
// `ended`, when given, runs after the session's end while its private folder is still there.
inline Outcome run(const std::function<void(ts::Session&, const std::string& privateDir)>& serve,
                   const std::function<void(SessionClient&)>& setup = {}, const std::string& moreIni = {},
                   const std::function<void()>& ended = {}) {
    registerLibraryManagers();
    Outcome out;
    std::atomic<bool> served{false};
    std::string privateDir;
    std::atomic<bool> ready{false};
    ts::Script script;
    // a sanitizer client on a loaded machine starts slowly: its connection and hello are waited for
    // as long as the session's end below
    script.timeout(std::chrono::seconds(60)).expectHello({}, true).reply(ts::BrokerReply::accept());
    script.call("libraries", [&](ts::Session& s) {
        s.timeout = std::chrono::milliseconds(15000);
        s.next();  // the announcement: answered by the end of the session
        waitFor([&] { return ready.load(); });
        try {
            serve(s, privateDir);
        } catch (...) {
            served = true;
            throw;
        }
        served = true;
        s.sendPack({{1, wire::ZR_QUIT, {}}});
        while (s.nextOrClose()) {
        }
    });
    ts::Server server(std::move(script), {.acceptWithin = std::chrono::seconds(60)});
    server.start();
    SessionClient client(server.port(), "[config]\nlocallog=1\n" + moreIni);
    out.privateDir = privateDir = client.env.privateDir();
    if (setup) setup(client);
    ready = true;
    pumpUntil([&] { return served && client.ended(); }, std::chrono::seconds(60));
    const ts::Result result = server.wait(std::chrono::seconds(30));
    EXPECT_TRUE(result.ok) << result.text();
    // The session hook and its sub-hooks go with the terminal: what they do then counts too.
    client.terminal.reset();
    pumpFor(std::chrono::milliseconds(20));
    if (ended) ended();
    out.boxes = client.boxes.boxes;
    if (TLogFile* log = (*client.app)->clientLog()) out.clientLog = fileText(log->FilePath());
    return out;
}

// The texts of the boxes with that title.
inline std::vector<std::string> boxTexts(const Outcome& o, const char* title) {
    std::vector<std::string> texts;
    for (const BoxRecorder::Box& b : o.boxes)
        if (b.title == QString::fromUtf8(title)) texts.push_back(b.text.toStdString());
    return texts;
}

}  // namespace libsession
