#pragma once
// The local commands through a real session against the test server: a form with a label is made,
// then the server sends one ZR_EXECINCLIENT after the other inside the form's first exchange, each
// once the previous one is answered. Every answer is decoded by the server's own codec as exactly
// one string array; a probe of the test runs on the server's thread the moment an answer arrives
// (before the next request goes), so it sees the client's state between two commands. The server
// answers the client's ZR_EXECINSERVER with "ok" and keeps its text.
#include "formsession.h"

#include "remote/controls/registration.h"
#include "remote/services/execinclient.h"
#include "tests/support/wirecodes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

namespace execsession {

using namespace formsession;

constexpr uint16_t kLabel = 401;

// A text parameter as the server sends it: with its NUL.
inline std::string z(const std::string& text) { return text + std::string(1, '\0'); }

struct Step {
    int code;
    std::vector<std::string> parameters;
    std::function<std::string()> probe = nullptr;  // run when the answer has come
};

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of /proc/self/maps that name a file ending in `name`.
inline bool mapped(const std::string& name) {
    std::istringstream maps(readText("/proc/self/maps"));
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0) return true;
    return false;
}

struct ExecSession {
    Responder responder;
    SetupPacks setup;
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<SessionClient> client;
    TWindowHook* hook = nullptr;
    std::mutex lock;
    std::vector<std::optional<std::vector<std::string>>> answers;  // empty: not one string array
    std::vector<std::string> probes;
    std::vector<std::string> serverTexts;  // the ZR_EXECINSERVER texts

    // Runs the steps; false (with the reason in the test's failures) when they did not all run.
    // `before` runs once the application and the session exist, before any request comes.
    bool run(std::vector<Step> steps, std::function<void(SessionClient&)> before = nullptr) {
        registerControlHooks();
        registerExecInClient();
        std::vector<ts::Message> all;
        for (const Step& s : steps)
            all.push_back(
                {1, wire::ZR_EXECINCLIENT, {ts::f::Int(s.code), ts::f::BinaryBufferList(s.parameters)}});
        setup.split(all);
        const auto made = form(
            {control(wire::ZR_CREATESAY, kLabel, 0, {{kLabel, wire::ZR_SETTEXT, {ts::f::String("Texto")}}})});
        server = std::make_unique<ts::Server>(responder.script(made, [this, steps](ts::Session& s, const ts::Message& m, bool& done) {
            if (m.code == wire::ZR_RETURN && m.objectId == 1) {
                std::optional<std::vector<std::string>> items;
                try {
                    std::vector<ts::Field> f = ts::decodeFields(responder.transcript.lastBody(), ts::parseKinds("StringArray"));
                    items = f.at(0).items;
                } catch (const std::exception&) {
                }
                std::lock_guard<std::mutex> g(lock);
                const size_t i = answers.size();
                answers.push_back(items);
                probes.push_back(i < steps.size() && steps[i].probe ? steps[i].probe() : std::string());
            }
            if (m.code == wire::ZR_EXECINSERVER && m.objectId == 1) {
                std::vector<ts::Field> f = ts::decodeFields(responder.transcript.lastBody(), ts::parseKinds("String"));
                {
                    std::lock_guard<std::mutex> g(lock);
                    serverTexts.push_back(f.at(0).bytes);
                }
                s.sendPack({{1, wire::ZR_RETURN, {ts::f::StringList({"ok"})}}});
                return true;
            }
            if (setup.react(s, m)) return true;
            return formsession::answer(s, m, done);
        }));
        server->start();
        client = std::make_unique<SessionClient>(server->port());
        if (before) before(*client);
        if (!pumpUntil([&] { return client->ended() || setup.done; }, 60s) || client->ended()) {
            ADD_FAILURE() << "the requests did not all run: " << server->wait(1s).text();
            return false;
        }
        hook = activeForm(*client, [] { return true; });
        if (!hook) ADD_FAILURE() << "no form";
        return hook != nullptr;
    }
    ~ExecSession() {
        if (hook && client && !client->ended()) closeForm(hook, *client, *server);
        client.reset();
    }
    std::vector<std::string> answer(size_t i) {
        std::lock_guard<std::mutex> g(lock);
        if (i >= answers.size() || !answers[i]) return {"<no answer or not one string array>"};
        return *answers[i];
    }
    // The first lines of the error boxes' texts (the rest tells where it was raised), in order.
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        for (const auto& b : client->boxes.boxes) out.push_back(b.text.section(QLatin1Char('\n'), 0, 0).toStdString());
        return out;
    }
};

inline std::string err7(int code) {
    return "ERR0007: Erro interno no plugin executado pela função ExecInClient() Função " + std::to_string(code) + ".";
}

}  // namespace execsession
