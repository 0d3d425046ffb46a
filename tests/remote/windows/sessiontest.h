#pragma once
// Shared by the tests that run forms through a real session against the test server: the
// application with a settings file naming the server, the session, and a responder script on the
// server side that records what the client sends and answers it through a handler of the test.
#include "remote/hooks/componentfactory.h"
#include "remote/session/terminal.h"
#include "remote/session/terminal_hook.h"
#include "remote/windows/registration.h"
#include "tests/remote/app/apptest.h"
#include "tests/server/server.h"
#include "tests/support/qtpump.h"
#include "tests/support/wirecodes.h"

#include <QCoreApplication>
#include <QPointer>

#include <chrono>
#include <functional>
#include <mutex>
#include <cstdio>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// What the client sent, in order, as the server saw it.
class Transcript {
public:
    void add(const ts::Received& r) {
        std::lock_guard<std::mutex> g(m_lock);
        m_messages.push_back(r.message);
        m_bodies.push_back(r.body);
        m_packs.push_back(r.pack);
    }
    // The index of the data pack message `index` travelled in.
    int pack(int index) const {
        std::lock_guard<std::mutex> g(m_lock);
        return m_packs.at(index);
    }
    std::vector<ts::Message> messages() const {
        std::lock_guard<std::mutex> g(m_lock);
        return m_messages;
    }
    // Each message as "<object>:<code> ", for failure messages.
    std::string codes() const {
        std::string out;
        char buf[32];
        for (const ts::Message& m : messages()) {
            std::snprintf(buf, sizeof buf, "%u:%04X ", m.objectId, m.code);
            out += buf;
        }
        return out;
    }
    int count(uint16_t code, uint16_t id) const {
        int n = 0;
        for (const ts::Message& m : messages()) n += m.code == code && m.objectId == id;
        return n;
    }
    // The fields of message `index`, decoded by the kinds.
    std::vector<ts::Field> fields(int index, const char* kinds) const {
        std::lock_guard<std::mutex> g(m_lock);
        return ts::decodeFields(m_bodies.at(index), ts::parseKinds(kinds));
    }
    // The field bytes of message `index`.
    std::string body(int index) const {
        std::lock_guard<std::mutex> g(m_lock);
        return m_bodies.at(index);
    }
    // The field bytes of the message received last.
    std::string lastBody() const {
        std::lock_guard<std::mutex> g(m_lock);
        return m_bodies.empty() ? std::string() : m_bodies.back();
    }
    // The index of the first message with this code and id at or after `from`; -1 when none.
    int find(uint16_t code, uint16_t id, int from = 0) const {
        const auto all = messages();
        for (int i = from; i < int(all.size()); ++i)
            if (all[i].code == code && all[i].objectId == id) return i;
        return -1;
    }

private:
    mutable std::mutex m_lock;
    std::vector<ts::Message> m_messages;
    std::vector<std::string> m_bodies;
    std::vector<int> m_packs;
};

// The server side: after the handshake and the client's announcement it sends `form`, then hands
// every message of the client to `react`, which may send packs (inside the client's exchange) and
// answers for itself or leaves the standard answer (every BIT_COMMIT code, empty) to the caller by
// returning false. The script ends when `react` says so (sets `done`) or the client closes.
struct Responder {
    using React = std::function<bool(ts::Session& s, const ts::Message& m, bool& done)>;
    Transcript transcript;
    // Packs sent right after the form, each on its own (the client reads them while it waits for
    // the announcement's answer).
    std::vector<std::vector<ts::Message>> followUps;
    // How long the server waits for the client's next message before it gives up.
    std::chrono::seconds quiet{60};
    // A server at a distance: every message of the client that waits for its answer is taken up
    // (reacted to, answered) only this long after it came.
    std::chrono::milliseconds answerDelay{0};

    ts::Script script(std::vector<ts::Message> form, React react) {
        ts::Script s;
        // A form waits for its user: a loaded machine may leave the client quiet for seconds between
        // two messages, and a server that gave up then would free the form under the test.
        // the bound covers the client's connection too: a loaded machine starts it slowly
        s.timeout(quiet).expectHello({}, true).reply(ts::BrokerReply::accept());
        s.call("responder", [this, form, react](ts::Session& session) {
            bool started = false, done = false;
            while (!done) {
                std::optional<ts::Received> next = session.nextOrClose();
                if (!next) return;
                transcript.add(*next);
                const ts::Message& m = next->message;
                if (!started) {
                    started = true;
                    session.sendPack(form);
                    for (const auto& pack : followUps) session.sendPack(pack);
                    continue;  // the announcement is answered by the end of the session
                }
                if (m.code == wire::ZR_RETURN || m.code == wire::ZR_ACKL) {
                    if (react) react(session, m, done);
                    continue;
                }
                if (answerDelay.count() > 0 &&
                    ((m.code & wire::BIT_COMMIT) || ts::clientWaitsWithoutCommit(m.code)))
                    std::this_thread::sleep_for(answerDelay);
                if (react && react(session, m, done)) continue;
                if (m.code & wire::BIT_COMMIT)
                    session.sendPack({ts::Message{m.objectId, wire::ZR_RETURN, {}}});
            }
            while (session.nextOrClose()) {
            }
        });
        return s;
    }
};

// The server's side of closing form `form`: the close request (ZR_SYSCLOSE) ends the form
// (ZR_FORMEND, before the request's answer); the answer to the form's activation frees the form and
// ends the session. True when it answered the message itself.
inline bool endFormOnClose(ts::Session& s, const ts::Message& m, bool& done, uint16_t form) {
    if (m.code == wire::ZR_SYSCLOSE && m.objectId == form) {
        s.sendPack({{form, wire::ZR_FORMEND, {}}});
        return false;
    }
    if (m.code == wire::ZR_RETURN && m.objectId == form) {
        s.sendPack({{form, wire::ZR_FREE, {}}, {1, wire::ZR_QUIT, {}}});
        done = true;
        return true;
    }
    return false;
}

// The application with settings naming the server, the registered hooks and one main session.
struct SessionClient {
    AppEnv env;
    BoxRecorder boxes;
    std::unique_ptr<AppHolder> app;
    std::unique_ptr<TTerminal> terminal;
    // Null once the session ended: its end frees it.
    QPointer<TTerminalMessageHook> session;

    // `moreIni` is added to the settings file (a repeated section merges); `name` is the session's
    // (any other than "MAIN_THREAD" makes it an MDI session); `moreArgs` go on the command line
    // ("-AC" for the accessibility mode).
    explicit SessionClient(uint16_t port, const std::string& moreIni = std::string(),
                           const QString& name = QStringLiteral("MAIN_THREAD"),
                           const std::vector<std::string>& moreArgs = {}) {
        env.writeIni("[config]\nlatencylog=0\n[drivers]\nactive=demo\n[demo]\nserver=127.0.0.1\nport=" +
                     std::to_string(port) + "\n" + moreIni);
        std::vector<std::string> args{"/opt/lf/lumenfront", "-m"};
        args.insert(args.end(), moreArgs.begin(), moreArgs.end());
        app = std::make_unique<AppHolder>(args, env.socket());
        (*app)->detectBrand();
        (*app)->parseCommandLine();
        (*app)->readSettings();
        registerCoreSubHooks();
        registerWindowHooks();
        terminal = std::make_unique<TTerminal>();
        session = terminal->createSession(name, QStringLiteral("TESTE"), {}, nullptr, false, nullptr, nullptr);
    }
    ~SessionClient() { terminal.reset(); }
    bool ended() const { return terminal->sessionCount() == 0; }
};

// The object hook of that id in the client's session, as that hook class (null when it is not, or
// when the session ended).
template <class Hook>
Hook* hookOf(SessionClient& c, uint16_t id) {
    return c.session ? qobject_cast<Hook*>(c.session->findObjectHook(id)) : nullptr;
}
