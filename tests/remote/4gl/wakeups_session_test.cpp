// How often a session's thread wakes while it waits, in every state it waits in, through real
// sessions against the test server: a program of forms between its user's actions (the
// announcement's exchange), inside a request of the server's that the GUI thread carries out, and
// inside a form's activation (a modal dialog); a 4GL program at its input (ZR_4GLWAITSUBMIT) and in
// its menu. The thread sleeps until its socket or the GUI thread has something for it: over each
// window it wakes a few times (the liveness check every few seconds), not four times a second.
#include "formsession.h"

#include "remote/4gl/mainwindow4gl.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message_codes.h"
#include "remote/session/terminal_hook.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fourglsession.h"

// This file's names in a namespace of its own: the unity build compiles it in one unit with other
// tests whose helpers have the same names.
namespace session_wakeups_test {

using formsession::kForm;

// How long each state is watched, and the most wake-ups allowed in it: the liveness check wakes the
// thread once in five seconds (a tick of 250 ms made 24 in this window).
constexpr auto kWindow = std::chrono::seconds(6);
constexpr long kMostWakeUps = 6;

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The thread of session `number` by its name; 0 unless exactly one thread has it.
pid_t sessionThreadId(int number) {
    const std::string name = "lf-session " + std::to_string(number);
    pid_t found = 0;
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm = fileText(task.path().string() + "/comm");
        while (!comm.empty() && comm.back() == '\n') comm.pop_back();
        if (comm != name) continue;
        found = pid_t(std::stol(task.path().filename().string()));
        ++count;
    }
    return count == 1 ? found : 0;
}

// How often the thread has gone to sleep and woken again so far (its voluntary context switches:
// a busy machine's preemptions are counted apart).
long wakeUpsOf(pid_t thread) {
    const std::string status = fileText("/proc/self/task/" + std::to_string(thread) + "/status");
    const std::string key = "\nvoluntary_ctxt_switches:";
    const size_t at = status.find(key);
    return at == std::string::npos ? -1 : std::stol(status.substr(at + key.size()));
}

// The wake-ups of each state watched, by its name.
struct WakeUps {
    std::vector<std::pair<std::string, long>> states;

    // Counts the session thread's wake-ups while the GUI thread goes on for the window (the state
    // has begun: what led into it is over first).
    void watch(const std::string& state, int session) {
        const pid_t thread = sessionThreadId(session);
        if (thread == 0) {
            states.emplace_back(state + " (no session thread)", -1);
            return;
        }
        pumpFor(std::chrono::milliseconds(500));
        const long before = wakeUpsOf(thread);
        pumpFor(kWindow);
        const long after = wakeUpsOf(thread);
        states.emplace_back(state, before < 0 || after < 0 ? -1 : after - before);
    }
};

TEST(SessionWakeUps, TheSessionThreadSleepsInEveryStateItWaitsIn) {
    WakeUps wakeUps;
    {
        // A program of forms: the form shown, then (when the client sends a pulse) a request of the
        // server's inside the pulse's exchange, whose handler on the GUI thread watches that state,
        // then the pulse's answer and the form's activation.
        constexpr uint16_t kRequest = ZR_GETCLIENTRECT | BIT_COMMIT;
        SessionClient* running = nullptr;
        TTerminalMessageHook::registerRequest(kRequest, [&](TTerminalMessageHook&, TReceiveMessage&) {
            if (running && running->session) wakeUps.watch("a waited request", running->session->thread()->sessionId());
        });
        struct Unregister {
            ~Unregister() { TTerminalMessageHook::registerRequest(kRequest, {}); }
        } unregister;
        // A question the client answers ends the form's pack (a pack that ends in none is only
        // acknowledged, and its messages wait for the next).
        std::atomic<bool> formAsked{false}, requestAnswered{false};
        Responder responder;
        std::vector<ts::Message> form{{1, wire::ZR_CREATEFORM, {f::HandleC(kForm), f::HandleC(1)}},
                                      {kForm, wire::ZR_SETSTYLE, {f::Int(formsession::kFormStyle)}},
                                      {kForm, wire::ZR_SETTEXT, {f::String("Espera")}},
                                      {kForm, wire::ZR_SHOW, {}},
                                      {kForm, wire::ZR_GETWHANDLE, {}}};
        ts::Server server(responder.script(form, [&](ts::Session& s, const ts::Message& m, bool& done) {
            if (m.code == wire::ZR_RETURN && m.objectId == kForm && !formAsked) {
                formAsked = true;
                return true;
            }
            if (m.code == ZR_PULSESERVER && m.objectId == 1) {
                s.sendPack({{1, kRequest, {}}});
                return true;
            }
            if (m.code == wire::ZR_RETURN && m.objectId == 1 && !requestAnswered) {
                requestAnswered = true;
                s.sendPack({{1, wire::ZR_RETURN, {f::String("OK")}}});
                s.sendPack({{kForm, wire::ZR_FORMACTIVATE, {}}});
                return true;
            }
            return endFormOnClose(s, m, done, kForm);
        }));
        server.start();
        SessionClient c(server.port());
        running = &c;
        ASSERT_TRUE(c.session);
        const int session = c.session->thread()->sessionId();
        const auto formOf = [&]() -> TWindowHook* {
            return c.session ? qobject_cast<TWindowHook*>(c.session->findObjectHook(kForm)) : nullptr;
        };
        // The form made and its question answered: the server has said what it had to say and keeps
        // the announcement's exchange open.
        ASSERT_TRUE(pumpUntil([&] { return c.ended() || (formOf() && formAsked); }, kClientLimit));
        ASSERT_FALSE(c.ended());
        wakeUps.watch("the announcement", session);
        // The pulse the GUI thread sends wakes the sleeping thread (no tick would send it).
        c.session->SendMessage(new MESSAGE_ZR_PULSESERVER(1));
        // The form's activation has begun: its modal level is open on the connection.
        ASSERT_TRUE(pumpUntil(
            [&] {
                if (c.ended()) return true;
                TConnectionSocket* connection = c.session->thread()->connection();
                return connection && connection->modalLevelsInUse() == 1 && formOf() && formOf()->blockCount() == 0;
            },
            kClientLimit));
        ASSERT_FALSE(c.ended());
        wakeUps.watch("a modal dialog", session);
        running = nullptr;
        formOf()->widget()->close();
        EXPECT_TRUE(pumpUntil([&] { return c.ended(); }, kClientLimit));
        ts::Result r = server.wait();
        EXPECT_TRUE(r.ok) << r.text();
        EXPECT_TRUE(c.boxes.boxes.empty());
    }
    {
        // A 4GL program: its input, then its menu.
        auto option = [](const std::string& caption, const std::string& key) {
            return ts::Message{kMain, wire::ZR_4GLMENUCOMMAND,
                               {f::String(caption), f::String(""), f::Boolean(true), f::StringList({key}), f::Int(0)}};
        };
        Program program({{create(kMain), wait(kMain)},
                         {option("Incluir", "incluir"), option("Excluir", "excluir"),
                          {kMain, wire::ZR_4GLENTERMENU, {f::String("Incluir")}}, wait(kMain)}});
        program.start();
        FourGLClient client(program.server->port());
        t4JSMainWindow* w = client.waiting(kMain);
        ASSERT_NE(w, nullptr);
        const int session = client.session->thread()->sessionId();
        wakeUps.watch("a 4GL input", session);
        w->submit();
        ASSERT_TRUE(pumpUntil([&] { return client.ended() || (program.answerCount() == 1 && client.waiting(kMain) &&
                                                             client.current()->menuMode()); },
                              kClientLimit));
        ASSERT_FALSE(client.ended());
        wakeUps.watch("a 4GL menu", session);
        client.current()->submit();
        EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, kClientLimit));
        EXPECT_TRUE(program.server->wait().ok);
    }
    ASSERT_EQ(wakeUps.states.size(), 5u);
    for (const auto& [state, count] : wakeUps.states) {
        std::printf("%s: the session thread woke %ld times in %lld s\n", state.c_str(), count,
                    static_cast<long long>(kWindow.count()));
        EXPECT_GE(count, 0) << state;
        EXPECT_LE(count, kMostWakeUps) << state;
    }
}

}  // namespace session_wakeups_test
