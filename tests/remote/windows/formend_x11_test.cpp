// The end of a form, on a real X server with a window manager (private Xvfb, jwm, xdotool), against
// a strict scripted server: one that answers no request of a form it has ended. Once the client has
// read a form's ZR_FORMEND nothing more is sent for that form or its controls, whatever makes the
// message - input held behind a wait and replayed after the close, keys typed while the dialog's
// timer request is out, a Tab as the server ends the dialog on its own - and a request that crossed
// the end on the wire is not waited for: the window under an ended dialog takes input at once.
#include "robot.h"
#include "sessiontest.h"

#include "remote/controls/registration.h"
#include "remote/entry/registration.h"
#include "remote/windows/buttonhook.h"
#include "remote/windows/windowhook.h"
#include "tests/legacy/variant.h"
#include "tests/support/desktop.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <sstream>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

namespace f = ts::f;

constexpr uint16_t kForm = 100, kName = 101, kCode = 102, kNovo = 103;
constexpr uint16_t kDialog = 200, kFirst = 201, kSecond = 202, kThird = 203, kTimer = 205;
constexpr int32_t kFormStyle = 0x00CB0000, kDialogStyle = 0x00C80080;

// The window of a control or window id (the windows' controls are numbered after them).
uint16_t windowOf(uint16_t id) { return id >= kDialog ? kDialog : id >= kForm ? kForm : 0; }

std::vector<ts::Message> control(uint16_t create, uint16_t id, uint16_t window, int x, int y, int w, int h) {
    return {{1, create, {f::HandleC(id), f::HandleC(window)}},
            {id, wire::ZR_SETPARENTWINDOW, {f::HandleC(window)}},
            {id,
             wire::ZR_SETBOUNDS,
             {f::Boolean(false), f::Coords(x), f::Coords(y), f::Coords(w), f::Coords(h)}}};
}

void addField(std::vector<ts::Message>& m, uint16_t id, uint16_t window, int y) {
    for (ts::Message& c : control(wire::ZR_CREATEGET, id, window, 16, y, 200, 24))
        m.push_back(std::move(c));
    m.push_back({id, wire::ZR_UPDATECLIENTVALUE, {f::Value(ts::v::C(std::string(10, ' ')))}});
    m.push_back({id, wire::ZR_SHOW, {}});
}

// "Clientes": a name field, a code field and a server button "Novo".
std::vector<ts::Message> form() {
    std::vector<ts::Message> m{
        {1, wire::ZR_CREATEFORM, {f::HandleC(kForm), f::HandleC(1)}},
        {kForm, wire::ZR_SETSTYLE, {f::Int(kFormStyle)}},
        {kForm, wire::ZR_SETTEXT, {f::String("Clientes")}},
        {kForm,
         wire::ZR_SETBOUNDS,
         {f::Boolean(false), f::Coords(60), f::Coords(60), f::Coords(420), f::Coords(260)}}};
    addField(m, kName, kForm, 16);
    addField(m, kCode, kForm, 50);
    for (ts::Message& c : control(wire::ZR_CREATEPUSHBUTTON, kNovo, kForm, 16, 100, 100, 30))
        m.push_back(std::move(c));
    m.push_back({kNovo, wire::ZR_SETTEXT, {f::String("Novo")}});
    m.push_back({kNovo, wire::ZR_HASSRVCLICK, {f::Boolean(true)}});
    m.push_back({kNovo, wire::ZR_SHOW, {}});
    m.push_back({kForm, wire::ZR_SHOW, {}});
    m.push_back({kForm, wire::ZR_FORMACTIVATE, {}});
    return m;
}

// A modal dialog "Novo cliente" over the form with three fields, and with a timer that reports its
// ticks (each a waited request) when `timer`.
std::vector<ts::Message> dialog(bool timer) {
    std::vector<ts::Message> m{
        {1, wire::ZR_CREATEDIALOG, {f::HandleC(kDialog), f::HandleC(kForm)}},
        {kDialog, wire::ZR_SETSTYLE, {f::Int(kDialogStyle)}},
        {kDialog, wire::ZR_SETTEXT, {f::String("Novo cliente")}},
        {kDialog,
         wire::ZR_SETBOUNDS,
         {f::Boolean(false), f::Coords(200), f::Coords(200), f::Coords(320), f::Coords(180)}}};
    addField(m, kFirst, kDialog, 16);
    addField(m, kSecond, kDialog, 50);
    addField(m, kThird, kDialog, 84);
    if (timer) {
        m.push_back({1, wire::ZR_CREATETIMER, {f::HandleC(kTimer), f::HandleC(kDialog)}});
        m.push_back({kTimer, wire::ZR_HASSRVACTION, {f::Boolean(true)}});
        m.push_back({kTimer, wire::ZR_SETENABLED, {f::Boolean(true)}});
    }
    m.push_back({kDialog, wire::ZR_SHOW, {}});
    m.push_back({kDialog, wire::ZR_FORMACTIVATE, {}});
    return m;
}

bool waits(uint16_t code) { return (code & wire::BIT_COMMIT) || ts::clientWaitsWithoutCommit(code); }

// The strict side of the server: it answers no request of a window it has ended, and tells what the
// client sent for a window after it had read its end. An end sent while the client waits for the
// answer to its own request is read before anything the client sends afterwards; one sent on the
// server's own is read at the latest when the client acknowledges it.
class Strict {
public:
    explicit Strict(const Transcript& t) : m_t(t) {}

    // A message of an ended window: not answered (true).
    bool ignores(const ts::Message& m) {
        if (m.code == wire::ZR_RETURN || m.code == wire::ZR_ACKL) return false;
        std::lock_guard<std::mutex> g(m_lock);
        if (!m_ends.count(windowOf(m.objectId))) return false;
        if (waits(m.code)) ++m_unanswered;
        return true;
    }
    // Sends the pack, which ends `window`; `inside`: inside the client's request.
    void end(ts::Session& s, uint16_t window, std::vector<ts::Message> pack, bool inside) {
        {
            std::lock_guard<std::mutex> g(m_lock);
            // (The request being answered is already in the transcript.)
            m_ends[window] = End{int(m_t.messages().size()), inside};
        }
        s.sendPack(pack);
    }
    bool ended(uint16_t window) const {
        std::lock_guard<std::mutex> g(m_lock);
        return m_ends.count(window) != 0;
    }
    int unanswered() const {
        std::lock_guard<std::mutex> g(m_lock);
        return m_unanswered;
    }
    // What the client sent for an ended window after it had read the end ("" when nothing).
    std::string sentAfterEnd() const {
        const std::vector<ts::Message> all = m_t.messages();
        std::lock_guard<std::mutex> g(m_lock);
        std::ostringstream out;
        for (const auto& [window, e] : m_ends) {
            int from = e.sentAt;
            if (!e.inside) {
                from = -1;
                for (int i = e.sentAt; i < int(all.size()) && from < 0; ++i)
                    if (all[i].code == wire::ZR_ACKL && all[i].objectId == window) from = i + 1;
                if (from < 0) {
                    out << "the end of " << window << " was never acknowledged; ";
                    continue;
                }
            }
            for (int i = from; i < int(all.size()); ++i)
                if (windowOf(all[i].objectId) == window && all[i].code != wire::ZR_RETURN && all[i].code != wire::ZR_ACKL)
                    out << "0x" << std::hex << all[i].code << std::dec << " for " << all[i].objectId << "; ";
        }
        return out.str();
    }

private:
    struct End {
        int sentAt;
        bool inside;
    };
    const Transcript& m_t;
    mutable std::mutex m_lock;
    std::map<uint16_t, End> m_ends;
    int m_unanswered = 0;
};

// A session against the strict server: the form up and taking input.
struct StrictRun {
    Responder responder;
    Strict strict{responder.transcript};
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<SessionClient> client;
    QPointer<TWindowHook> hook;

    // `react` is asked after the strict side; the form's close ends it and the session (the close is
    // answered after the end, its activation's answer frees it).
    void start(int delayMs, Responder::React react) {
        responder.answerDelay = std::chrono::milliseconds(delayMs);
        server = std::make_unique<ts::Server>(
            responder.script(form(),
                             [this, react](ts::Session& s, const ts::Message& m, bool& done) {
                                 if (strict.ignores(m)) return true;
                                 if (react && react(s, m, done)) return true;
                                 if (m.code == wire::ZR_SYSCLOSE && m.objectId == kForm) {
                                     strict.end(s, kForm, {{kForm, wire::ZR_FORMEND, {}}}, true);
                                     return false;  // the close's answer follows
                                 }
                                 if (m.code == wire::ZR_RETURN && m.objectId == kForm) {
                                     s.sendPack({{kForm, wire::ZR_FREE, {}}, {1, wire::ZR_QUIT, {}}});
                                     done = true;
                                     return true;
                                 }
                                 return false;
                             }),
            ts::Server::Options{.acceptWithin = 60s});
        server->start();
        client = std::make_unique<SessionClient>(server->port());
        registerEntryHooks();
        registerControlHooks();
    }
    bool formUp() {
        return pumpUntil(
                   [&] {
                       if (client->ended()) return true;
                       hook = hookOf<TWindowHook>(*client, kForm);
                       return hook && hook->widget() && hook->widget()->isVisible() && hook->blockCount() == 0;
                   },
                   kClientLimit) &&
               !client->ended();
    }
    QWidget* widgetOf(uint16_t id) {
        TObjectHook* h = hookOf<TObjectHook>(*client, id);
        return h ? h->widget() : nullptr;
    }
    int count(uint16_t code, uint16_t id) const { return responder.transcript.count(code, id); }
    // The form takes input again: a click on "Novo" reaches the server.
    bool formTakesAClick(Desktop& desktop, int clicksBefore) {
        if (!hook || !desktop.activate(hook->widget())) return false;
        desktop.click(widgetOf(kNovo));
        return pumpUntil([&] { return client->ended() || count(wire::ZR_CLICK, kNovo) > clicksBefore; },
                         20s) &&
               count(wire::ZR_CLICK, kNovo) > clicksBefore;
    }
    // Alt+F4 on the form: the session ends by the server's end.
    bool closeForm(Desktop& desktop) {
        for (int attempt = 0; attempt < 3 && !client->ended(); ++attempt) {
            if (!hook || !hook->widget() || !desktop.activate(hook->widget())) break;
            desktop.key("alt+F4");
            pumpUntil([&] { return client->ended(); }, 20s);
        }
        return client->ended();
    }
};

std::string delayName(int ms) { return "Delay" + std::to_string(ms); }

// ---- a click made just after a held close ----

class HeldClickAfterTheClose : public ::testing::TestWithParam<std::tuple<BuildVariant, int>> {};

// The focus is in the code field. A click into the name field (its focus report waits for the
// server), then Alt+F4, held behind that wait, then a click on "Novo": the close goes once the focus
// report is answered, the server ends the form, and nothing of the click reaches it - neither its
// ZR_CLICK nor the coordinates before it. The session ends by the server's end, with no question.
TEST_P(HeldClickAfterTheClose, SendsNothingForTheEndedForm) {
    const auto [variant, delayMs] = GetParam();
    const ScopedBuildVariant build(variant);
    Desktop desktop;
    if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    StrictRun run;
    run.start(delayMs, {});
    ASSERT_TRUE(run.formUp()) << run.server->wait(1s).text();
    QWidget* name = run.widgetOf(kName);
    QWidget* code = run.widgetOf(kCode);
    QWidget* novo = run.widgetOf(kNovo);
    ASSERT_TRUE(name && code && novo);
    ASSERT_TRUE(desktop.activate(run.hook->widget()));
    desktop.click(code);
    ASSERT_TRUE(pumpUntil([&] { return code->hasFocus() && run.hook && run.hook->blockCount() == 0; }, 20s));
    pumpFor(300ms);
    const int reports = run.count(wire::ZR_FOCUSCHANGED, kForm);
    // Queued on the display together, taken in by the client in one go.
    desktop.click(name);
    std::this_thread::sleep_for(20ms);
    desktop.key("alt+F4");
    std::this_thread::sleep_for(30ms);
    desktop.click(novo);
    EXPECT_TRUE(pumpUntil([&] { return run.client->ended(); }, 30s))
        << "the session went on: " << run.strict.unanswered() << " requests of the ended form unanswered; sent after the end: "
        << run.strict.sentAfterEnd();
    EXPECT_GT(run.count(wire::ZR_FOCUSCHANGED, kForm), reports) << "the focus report did not go";
    EXPECT_EQ(run.count(wire::ZR_SYSCLOSE, kForm), 1);
    EXPECT_EQ(run.strict.sentAfterEnd(), "");
    EXPECT_EQ(run.strict.unanswered(), 0);
    EXPECT_TRUE(run.client->boxes.boxes.empty()) << run.client->boxes.boxes.front().text.toStdString();
    run.client.reset();
    const ts::Result r = run.server->wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}

INSTANTIATE_TEST_SUITE_P(OnTheDesktop, HeldClickAfterTheClose,
                         ::testing::Combine(::testing::Values(BuildVariant::Current, BuildVariant::R11572),
                                            ::testing::Values(0, 150)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == BuildVariant::Current ? "Current" : "Earlier") +
                                    delayName(std::get<1>(info.param));
                         });

// ---- the dialog: ended with the timer's answer, or on the server's own as the person tabs ----

enum class DialogEnd {
    WithTheTick,  // keys typed while the timer's tick is out; [the dialog's end, the tick's answer]
    OnItsOwn,     // Tab, Tab, Tab; after the first focus report's answer, the end alone
};

class EndedDialog : public ::testing::TestWithParam<std::tuple<DialogEnd, int>> {};

// "Novo" opens the dialog inside its request. The server ends the dialog while the person works in
// it: with the answer of the timer's tick while "abc", Tab, "def" are typed, or on its own after
// answering the first of three Tabs' focus reports. Nothing of the dialog is sent once its end has
// been read (the field's value, the focus reports); a report already on its way when the end was
// read is not waited for, so the dialog goes, its activation is answered and the form under it
// takes a click at once - against a server that never answers that report.
TEST_P(EndedDialog, LeavesAFormThatTakesInput) {
    const DialogEnd how = std::get<0>(GetParam());
    const int delayMs = std::get<1>(GetParam());
    Desktop desktop;
    if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    std::atomic<bool> tickOut{false}, typed{false};
    StrictRun run;
    run.start(delayMs, [&](ts::Session& s, const ts::Message& m, bool&) {
        if (m.code == wire::ZR_CLICK && m.objectId == kNovo && run.count(wire::ZR_CLICK, kNovo) == 1) {
            s.sendPack(dialog(how == DialogEnd::WithTheTick));
            return true;  // answered once the dialog has gone
        }
        if (m.code == wire::ZR_RETURN && m.objectId == kDialog) {  // its activation answered
            s.sendPack({{kDialog, wire::ZR_FREE, {}}, {kNovo, wire::ZR_RETURN, {}}});
            return true;
        }
        if (how == DialogEnd::WithTheTick && m.code == wire::ZR_ACTION && m.objectId == kTimer) {
            if (run.strict.ended(kDialog) || tickOut.exchange(true)) return false;
            // The answer waits until the person has typed (bounded).
            for (int i = 0; i < 1000 && !typed; ++i)
                std::this_thread::sleep_for(10ms);
            run.strict.end(s, kDialog, {{kDialog, wire::ZR_FORMEND, {}}, {kTimer, wire::ZR_RETURN, {}}},
                           true);
            return true;
        }
        if (how == DialogEnd::OnItsOwn && m.code == wire::ZR_FOCUSCHANGED && m.objectId == kDialog &&
            !run.strict.ended(kDialog)) {
            s.sendPack({{kDialog, wire::ZR_RETURN, {}}});
            run.strict.end(s, kDialog, {{kDialog, wire::ZR_FORMEND, {}}}, false);
            return true;
        }
        return false;
    });
    ASSERT_TRUE(run.formUp()) << run.server->wait(1s).text();
    // The dialog runs its own loop: what the person does in it comes from steps inside it.
    std::string failure;
    bool done = false;
    Robot robot;
    robot.then([&] {
        auto* d = hookOf<TWindowHook>(*run.client, kDialog);
        QWidget* w = d ? d->widget() : nullptr;
        QWidget* first = run.widgetOf(kFirst);
        if (run.client->ended()) return done = true;
        if (!w || !w->isVisible() || d->blockCount() != 0 || !first) return false;
        if (!desktop.activate(w)) {
            failure = "the dialog could not be activated";
            return done = true;
        }
        desktop.click(first);
        if (!pumpUntil([&] { return first->hasFocus(); }, 10s)) {
            failure = "the first field did not take the focus";
            return done = true;
        }
        if (how == DialogEnd::WithTheTick) {
            if (!pumpUntil([&] { return tickOut.load(); }, 20s)) {
                failure = "no tick came";
                typed = true;
                return done = true;
            }
            desktop.type("abc");
            desktop.key("Tab");
            desktop.type("def");
            pumpFor(400ms);
            typed = true;
        } else {
            desktop.key("Tab");
            desktop.key("Tab");
            desktop.key("Tab");
        }
        return done = true;
    });
    ASSERT_TRUE(run.hook && desktop.activate(run.hook->widget()));
    desktop.click(run.widgetOf(kNovo));
    ASSERT_TRUE(pumpUntil([&] { return done; }, 60s)) << "the dialog did not come";
    ASSERT_TRUE(failure.empty()) << failure;
    // The dialog goes, its activation answered; the form takes a click.
    EXPECT_TRUE(pumpUntil([&] { return run.client->ended() || (!hookOf<TWindowHook>(*run.client, kDialog) && run.hook &&
                                                                 run.hook->blockCount() == 0); },
                          20s))
        << "the ended dialog stays: " << run.strict.unanswered() << " requests of it unanswered; sent after its end: "
        << run.strict.sentAfterEnd();
    ASSERT_FALSE(run.client->ended());
    EXPECT_TRUE(run.strict.ended(kDialog));
    EXPECT_TRUE(run.formTakesAClick(desktop, 1)) << "the form under the ended dialog takes no click";
    EXPECT_TRUE(run.closeForm(desktop)) << "the form's close was lost";
    EXPECT_EQ(run.strict.sentAfterEnd(), "");
    EXPECT_TRUE(run.client->boxes.boxes.empty()) << run.client->boxes.boxes.front().text.toStdString();
    run.client.reset();
    const ts::Result r = run.server->wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}

INSTANTIATE_TEST_SUITE_P(OnTheDesktop, EndedDialog,
                         ::testing::Combine(::testing::Values(DialogEnd::WithTheTick, DialogEnd::OnItsOwn),
                                            ::testing::Values(0, 150)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == DialogEnd::WithTheTick ? "WithTheTick"
                                                                                                  : "OnItsOwn") +
                                    delayName(std::get<1>(info.param));
                         });

}  // namespace
