#pragma once
// The 4GL session tests' program and client: a scripted test server that sends one step of packs
// per answered request, and the application with a session running a ".4gl" program.
#include "sessiontest.h"

#include "remote/4gl/application4gl.h"
#include "remote/4gl/mainwindow4gl.h"
#include "remote/input/eventbuffer.h"
#include "remote/hooks/sessionstate.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <set>

namespace {

namespace f = ts::f;

constexpr uint16_t kMain = 600, kSecond = 601;
constexpr const char* kAnswerKinds = "Boolean String String String HandleC String";

inline ts::Message create(uint16_t id) {
    return {1, wire::ZR_4GLCREATEMAINWINDOW, {f::HandleC(id), f::HandleC(0)}};
}
inline ts::Message wait(uint16_t id) { return {id, wire::ZR_4GLWAITSUBMIT, {f::HandleC(0)}}; }
inline ts::Message registerKey(uint16_t id, const std::string& key) {
    return {id, wire::ZR_4GLREGISTERKEY, {f::String(key), f::Boolean(true), f::HandleC(0)}};
}

struct Answer {
    uint16_t id = 0;
    std::string body;
    bool done = false;
    std::string value, key, lastKey, other;
    int64_t focused = -1;
    bool exact = false;  // the body re-encodes to the same bytes
    bool ack = false;    // not an answer: the client acknowledged a pack
};

// Opens a program's gate when the row ends (by a failed assertion too), so that its server can end.
struct OpenAtTheEnd {
    std::atomic<bool>& gate;
    ~OpenAtTheEnd() { gate = true; }
};

// The server: sends packs[0] after the announcement, then the next pack each time a main window
// answers a request (ZR_4GLWAITSUBMIT or another request that waits) or the client acknowledges a
// pack; the last answer ends the session. `gate`, when set for a step, holds that
// step's pack until the test opens it.
struct Program {
    Responder responder;
    std::vector<std::vector<ts::Message>> packs;
    std::mutex lock;
    std::vector<Answer> answers;
    std::atomic<int> gateAt{-1};
    std::atomic<bool> gateOpen{false};
    // The longest the gate holds its step back.
    std::chrono::milliseconds gateLimit{10000};
    // A server at a distance: the step that follows an answer goes this long after it came.
    std::chrono::milliseconds answerDelay{0};
    std::unique_ptr<ts::Server> server;
    // The objects whose answers count as steps (the main windows; a field's own requests too).
    std::set<uint16_t> answering{kMain, kSecond};
    ts::Server::Options options;
    // A program that goes where the answers lead it: called with each answer (and acknowledged
    // pack) in turn, it gives the packs to send next (a message of code 0 splits them; none: it
    // sends nothing); nullopt ends the session. Without it the steps go in their fixed order.
    std::function<std::optional<std::vector<ts::Message>>(const Answer&)> follow;

    explicit Program(std::vector<std::vector<ts::Message>> steps) : packs(std::move(steps)) {}

    void start() {
        std::vector<std::vector<ts::Message>> rest(packs.begin() + 1, packs.end());
        server = std::make_unique<ts::Server>(responder.script(packs.front(), [this, rest](ts::Session& s, const ts::Message& m, bool& done) {
            // A pack that ends in nothing the client answers is acknowledged: the next step follows.
            const bool ack = m.code == wire::ZR_ACKL;
            if (!ack && (m.code != wire::ZR_RETURN || !answering.count(m.objectId))) return false;
            Answer a;
            a.id = m.objectId;
            a.body = responder.transcript.lastBody();
            size_t next;
            {
                std::lock_guard<std::mutex> g(lock);
                answers.push_back(a);
                next = answers.size();
            }
            std::optional<std::vector<ts::Message>> step;
            if (follow) {
                a.ack = ack;
                step = follow(a);
            } else if (next <= rest.size()) {
                step = rest[next - 1];
            }
            if (!step) {
                s.sendPack({{1, wire::ZR_QUIT, {}}});
                done = true;
                return true;
            }
            if (step->empty()) return true;  // nothing to send for this one
            if (answerDelay.count() > 0) std::this_thread::sleep_for(answerDelay);
            if (gateAt.load() == int(next)) {
                const auto end = std::chrono::steady_clock::now() + gateLimit;
                while (!gateOpen.load() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
            }
            // A message of code 0 splits a step into packs of its own.
            std::vector<ts::Message> pack;
            for (const ts::Message& out : *step) {
                if (out.code != 0) {
                    pack.push_back(out);
                    continue;
                }
                s.sendPack(pack);
                pack.clear();
            }
            s.sendPack(pack);
            return true;
        }), options);
        server->start();
    }
    size_t answerCount() {
        std::lock_guard<std::mutex> g(lock);
        return answers.size();
    }
    // Answer i decoded as the answer of ZR_4GLWAITSUBMIT.
    Answer answer(size_t i) {
        Answer a;
        {
            std::lock_guard<std::mutex> g(lock);
            if (i >= answers.size()) return a;
            a = answers[i];
        }
        return decoded(a);
    }
    // An answer's body read as the answer of ZR_4GLWAITSUBMIT.
    static Answer decoded(Answer a) {
        const auto fields = ts::decodeFields(a.body, ts::parseKinds(kAnswerKinds));
        a.done = fields.at(0).integer != 0;
        a.value = fields.at(1).bytes;
        a.key = fields.at(2).bytes;
        a.lastKey = fields.at(3).bytes;
        a.focused = fields.at(4).integer;
        a.other = fields.at(5).bytes;
        a.exact = ts::encodeMessage({a.id, wire::ZR_RETURN, fields}).substr(4) == a.body;
        return a;
    }
    // The raw answer bytes of step i (the other requests that wait for an answer).
    std::string body(size_t i) {
        std::lock_guard<std::mutex> g(lock);
        return i < answers.size() ? answers[i].body : std::string();
    }
};

// The application with settings naming the server and a main session running a 4GL program.
struct FourGLClient {
    AppEnv env;
    BoxRecorder boxes;
    std::unique_ptr<AppHolder> app;
    std::unique_ptr<TTerminal> terminal;
    TTerminalMessageHook* session = nullptr;

    // `host` makes the widget the session opens in, once the application exists.
    explicit FourGLClient(uint16_t port, std::function<QWidget*()> host = {}, const QString& program = "MENU.4gl") {
        env.writeIni("[config]\nlatencylog=0\n[drivers]\nactive=demo\n[demo]\nserver=127.0.0.1\nport=" +
                     std::to_string(port) + "\n");
        app = std::make_unique<AppHolder>(std::vector<std::string>{"/opt/lf/lumenfront", "-m"}, env.socket());
        (*app)->detectBrand();
        (*app)->parseCommandLine();
        (*app)->readSettings();
        registerCoreSubHooks();
        registerWindowHooks();
        register4GLHooks();
        terminal = std::make_unique<TTerminal>();
        session = terminal->createSession(QStringLiteral("MAIN_THREAD"), program, {}, host ? host() : nullptr, false,
                                          nullptr, nullptr);
    }
    ~FourGLClient() {
        terminal.reset();
        TComponentFactoryHook::set4GLMakers({}, {});
    }
    bool ended() const { return terminal->sessionCount() == 0; }
    t4JSApplication* application() {
        if (ended()) return nullptr;
        auto* state = TSessionHookState::of(session);
        return state ? qobject_cast<t4JSApplication*>(state->fourGLApplication.data()) : nullptr;
    }
    t4JSMainWindow* current() {
        t4JSApplication* a = application();
        return a ? a->currentMainWindow() : nullptr;
    }
    // The current main window once it has request `id` open.
    t4JSMainWindow* waiting(uint16_t id) {
        pumpUntil([&] { return current() && current()->objectId() == id && current()->hasPendingRequest(); },
                  kClientLimit);
        t4JSMainWindow* w = current();
        return w && w->objectId() == id && w->hasPendingRequest() ? w : nullptr;
    }
    void activate() {
        t4JSApplication* a = application();
        a->window()->show();
        a->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(a->window(), 5000));
    }
};

inline void expectAnswer(const Answer& a, uint16_t id, const std::string& value, const std::string& key,
                  const std::string& lastKey) {
    EXPECT_EQ(a.id, id);
    EXPECT_TRUE(a.done);
    EXPECT_TRUE(a.exact) << "the answer is not the server's encoding";
    EXPECT_EQ(a.value, value);
    EXPECT_EQ(a.key, key);
    EXPECT_EQ(a.lastKey, lastKey);
    EXPECT_EQ(a.focused, 0);
    EXPECT_EQ(a.other, "");
}

// A client on a busy machine: installed on the application, it holds the GUI thread a moment before
// each replay of held input, so that the keys a person types meanwhile are already waiting when the
// replay runs - what a loaded machine (or a slow client) makes common, and a quiet one rare.
class SlowReplay : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == TFlushEventsEvent::kType) QThread::msleep(60);
        return false;
    }
};

// Runs `act` once a top-level widget of type T is visible (the boxes run their own event loop).
template <typename T>
void whenShown(std::function<void(T*)> act, int tries = 500) {
    QTimer::singleShot(10, [act, tries] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) {
                act(t);
                return;
            }
        if (tries > 0) whenShown<T>(act, tries - 1);
    });
}

}  // namespace
