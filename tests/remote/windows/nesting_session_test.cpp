// Dialogs inside requests through a real session against the test server, each a fixed sequence of
// the generator's (tests/server/nesting.h) that once left the client without a window taking input:
// an outer dialog that the server ends inside a request of an inner one; a dialog's activation sent
// before the end of its pack; a request parked with the user's action while the server's dialog,
// sent on its own, crossed the action's first request.
#include "formsession.h"
#include "sessiontest.h"

#include "remote/windows/dialoghook.h"
#include "remote/windows/messagebox.h"
#include "remote/windows/tbutton.h"
#include "remote/windows/tdialog.h"
#include "remote/windows/windowhook.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace windows_nesting_session_test {

namespace {

namespace f = ts::f;

using formsession::kForm, wire::ZR_CREATEFORM, wire::ZR_SETPARENTWINDOW, wire::ZR_SETSTYLE,
    wire::ZR_SETTEXT, wire::ZR_SETBOUNDS, wire::ZR_SHOW, wire::ZR_FORMACTIVATE,
    wire::ZR_FORMEND, wire::ZR_FREE, wire::ZR_SYSCLOSE, formsession::kFormStyle;
constexpr uint16_t kFormButton = 101;
constexpr int32_t kDialogStyle = 0x00C80080;

// A window (the form, or a dialog under `parent`) with one server button (id + 1), activated.
std::vector<ts::Message> window(uint16_t id, uint16_t create, uint16_t parent, int32_t style) {
    const uint16_t button = uint16_t(id + 1);
    return {{1, create, {f::HandleC(id), f::HandleC(parent)}},
            {id, wire::ZR_SETSTYLE, {f::Int(style)}},
            {id, wire::ZR_SETTEXT, {f::String("Janela " + std::to_string(id))}},
            {id,
             wire::ZR_SETBOUNDS,
             {f::Boolean(false), f::Coords(60), f::Coords(60), f::Coords(300), f::Coords(160)}},
            {1, wire::ZR_CREATEPUSHBUTTON, {f::HandleC(button), f::HandleC(id)}},
            {button, wire::ZR_SETPARENTWINDOW, {f::HandleC(id)}},
            {button, wire::ZR_SETTEXT, {f::String("Ok")}},
            {button,
             wire::ZR_SETBOUNDS,
             {f::Boolean(false), f::Coords(20), f::Coords(20), f::Coords(100), f::Coords(30)}},
            {button, wire::ZR_HASSRVCLICK, {f::Boolean(true)}},
            {button, wire::ZR_SHOW, {}},
            {id, wire::ZR_SHOW, {}},
            {id, wire::ZR_FORMACTIVATE, {}}};
}

bool waits(uint16_t code) { return (code & wire::BIT_COMMIT) || ts::clientWaitsWithoutCommit(code); }

// A lockstep server: the client's waited requests on a stack, answered innermost first unless the
// test's `react` does something else with the one on top (it pops what it answers itself).
struct Stepper {
    std::mutex lock;
    std::vector<ts::Message> requests;  // the client's, read and not yet answered, innermost last
    std::vector<ts::Message> seen;      // everything the client sent
    bool has(uint16_t code, uint16_t id) {
        std::lock_guard<std::mutex> g(lock);
        for (const ts::Message& m : seen)
            if (m.code == code && m.objectId == id) return true;
        return false;
    }
    int indexOf(uint16_t code, uint16_t id) {
        std::lock_guard<std::mutex> g(lock);
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i].code == code && seen[i].objectId == id) return int(i);
        return -1;
    }
    std::string text() {
        std::lock_guard<std::mutex> g(lock);
        std::string out;
        for (const ts::Message& m : seen) out += " " + std::to_string(m.objectId) + ":" + std::to_string(m.code);
        return out;
    }
};

// The server: the form inside the announcement; then `react` sees every message of the client
// (answers included) and says whether it dealt with it; a waited request it leaves is answered at
// once. `idle` runs whenever the client keeps quiet for a moment. The session ends at the form's
// activation's answer.
ts::Script stepScript(Stepper& st, std::function<bool(ts::Session&, const ts::Message&)> react,
                      std::function<void(ts::Session&)> idle = {}) {
    ts::Script s;
    s.timeout(std::chrono::seconds(20)).expectHello({}, true).reply(ts::BrokerReply::accept());
    s.call("stepper", [&st, react, idle](ts::Session& session) {
        session.next();  // the announcement: answered by the end of the session
        session.sendPack(window(kForm, wire::ZR_CREATEFORM, 1, kFormStyle));
        for (;;) {
            if (idle && !session.arrivesWithin(std::chrono::milliseconds(50))) {
                idle(session);
                continue;
            }
            std::optional<ts::Received> r = session.nextOrClose();
            if (!r) return;
            const ts::Message& m = r->message;
            {
                std::lock_guard<std::mutex> g(st.lock);
                st.seen.push_back(m);
                if (m.code != wire::ZR_RETURN && waits(m.code)) st.requests.push_back(m);
            }
            if (m.code == wire::ZR_RETURN && m.objectId == kForm) {
                session.sendPack({{kForm, wire::ZR_FREE, {}}, {1, wire::ZR_QUIT, {}}});
                while (session.nextOrClose()) {
                }
                return;
            }
            if (react(session, m)) continue;
            if (m.code == wire::ZR_RETURN || m.code == wire::ZR_ACKL || !waits(m.code)) continue;
            std::lock_guard<std::mutex> g(st.lock);
            session.sendPack({{st.requests.back().objectId, wire::ZR_RETURN, {}}});
            st.requests.pop_back();
        }
    });
    return s;
}

// Answers the request on top (the caller holds no lock).
void answerTop(Stepper& st, ts::Session& s, std::vector<ts::Message> before = {}) {
    std::lock_guard<std::mutex> g(st.lock);
    before.push_back({st.requests.back().objectId, wire::ZR_RETURN, {}});
    st.requests.pop_back();
    s.sendPack(before);
}

TModalDialog* dialogOf(SessionClient& c, uint16_t id) {
    auto* h = hookOf<TModalDialogHook>(c, id);
    return h ? h->dialog() : nullptr;
}

// Clicks a window's server button (its id + 1) as a user does.
void clickButton(SessionClient& c, uint16_t windowId) {
    auto* b = hookOf<TObjectHook>(c, uint16_t(windowId + 1));
    ASSERT_TRUE(b && b->widget());
    QTest::mouseClick(b->widget(), Qt::LeftButton);
}

}  // namespace

// The server opens a dialog inside a request of the form, a second one inside a request of the
// first, and ends the first inside a request of the second: the first's activation is answered at
// once (in its turn, after the second's), it leaves the screen, and when the second ends too the
// form is the session's main window again. (The first stayed up, ended and locked, its activation
// never answered: only the main window - the second - acted on its end.)
TEST(NestingSession, AnOuterDialogEndedInsideAnInnerOnesRequestAnswersItsActivation) {
    constexpr uint16_t kOuter = 200, kInner = 300;
    Stepper st;
    std::atomic<int> phase{0};
    ts::Server server(stepScript(st, [&](ts::Session& s, const ts::Message& m) {
        if (m.code == wire::ZR_CLICK && m.objectId == kFormButton && phase == 0) {
            phase = 1;
            s.sendPack(window(kOuter, wire::ZR_CREATEDIALOG, kForm, kDialogStyle));
            return true;
        }
        if (m.code == wire::ZR_CLICK && m.objectId == kOuter + 1 && phase == 1) {
            phase = 2;
            s.sendPack(window(kInner, wire::ZR_CREATEDIALOG, kForm, kDialogStyle));
            return true;
        }
        if (m.code == wire::ZR_CLICK && m.objectId == kInner + 1 && phase == 2) {
            phase = 3;
            answerTop(st, s,
                      {{kOuter, wire::ZR_FORMEND, {}}}); // the outer one ends inside the inner one's click
            return true;
        }
        if (m.code == wire::ZR_CLICK && m.objectId == kInner + 1 && phase == 3) {
            phase = 4;
            answerTop(st, s, {{kInner, wire::ZR_FORMEND, {}}});
            return true;
        }
        if (m.code == wire::ZR_RETURN && m.objectId == kInner) {
            // the inner activation: then the outer one's click, whose dialog is the outer one
            answerTop(st, s, {{kInner, wire::ZR_FREE, {}}});
            return true;
        }
        if (m.code == wire::ZR_RETURN && m.objectId == kOuter) {
            answerTop(st, s, {{kOuter, wire::ZR_FREE, {}}});  // the form's click
            return true;
        }
        if (m.code == wire::ZR_SYSCLOSE && m.objectId == kForm) {
            answerTop(st, s, {{kForm, wire::ZR_FORMEND, {}}});
            return true;
        }
        return false;
    }));
    server.start();
    SessionClient client(server.port());
    TWindowHook* form = formsession::activeForm(client, [] { return true; });
    ASSERT_NE(form, nullptr) << server.wait(1s).text();
    clickButton(client, kForm);
    ASSERT_TRUE(pumpUntil([&] { return dialogOf(client, kOuter) && dialogOf(client, kOuter)->isVisible(); }));
    ASSERT_TRUE(pumpUntil([&] { return hookOf<TWindowHook>(client, kOuter)->blockCount() == 0; }));
    clickButton(client, kOuter);
    ASSERT_TRUE(pumpUntil([&] { return dialogOf(client, kInner) && dialogOf(client, kInner)->isVisible(); }));
    ASSERT_TRUE(pumpUntil([&] { return hookOf<TWindowHook>(client, kInner)->blockCount() == 0; }));
    clickButton(client, kInner);
    // the outer dialog goes while the inner one stays and takes input
    EXPECT_TRUE(pumpUntil([&] { return !dialogOf(client, kOuter) || !dialogOf(client, kOuter)->isVisible(); }))
        << st.text();
    ASSERT_TRUE(pumpUntil([&] { return hookOf<TWindowHook>(client, kInner)->blockCount() == 0; })) << st.text();
    EXPECT_EQ(client.session->mainHook(), hookOf<TWindowHook>(client, kInner));
    clickButton(client, kInner);
    // the inner activation, then the outer one: each answered in its turn
    EXPECT_TRUE(pumpUntil([&] { return st.has(wire::ZR_RETURN, kOuter); })) << st.text();
    EXPECT_LT(st.indexOf(wire::ZR_RETURN, kInner), st.indexOf(wire::ZR_RETURN, kOuter)) << st.text();
    ASSERT_TRUE(pumpUntil([&] { return !hookOf<TWindowHook>(client, kOuter) && !hookOf<TWindowHook>(client, kInner); }));
    // the form is the main window again, and takes input
    EXPECT_EQ(client.session->mainHook(), form);
    ASSERT_TRUE(pumpUntil([&] { return form->blockCount() == 0; })) << st.text();
    form->widget()->close();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); })) << st.text();
    EXPECT_TRUE(client.boxes.boxes.empty());
    ts::Result r = server.wait(5s);
    EXPECT_TRUE(r.ok) << r.text();
}

// A request the server waits for that is not the last message of its pack breaks the exchange: the
// session ends with the failure said (the system's text of a message answered before the end of
// its pack), and the request never runs - a dialog's activation, a message box. (The dialog or the
// box opened and waited for its user, the fault coming out only once they had ended, if ever.)
TEST(NestingSession, AWaitedRequestBeforeTheEndOfItsPackEndsTheSessionUnrun) {
    constexpr uint16_t kDialog = 200;
    struct Case {
        const char* what;
        std::vector<ts::Message> request;
    };
    const Case cases[] = {
        {"a dialog's activation", window(kDialog, wire::ZR_CREATEDIALOG, kForm, kDialogStyle)},
        {"a message box",
         {{kForm, wire::ZR_MESSAGEBOX, {f::String("Gravar o pedido?"), f::String("Pedidos"), f::Int(4)}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stepper st;
        ts::Server server(stepScript(st, [&](ts::Session& s, const ts::Message& m) {
            if (m.code == wire::ZR_CLICK && m.objectId == kFormButton) {
                std::vector<ts::Message> pack = c.request;
                pack.push_back({kForm, wire::ZR_SETTEXT, {f::String("depois")}});
                s.sendPack(pack);
                while (s.nextOrClose()) {
                }
                return true;
            }
            return false;
        }));
        server.start();
        SessionClient client(server.port());
        TWindowHook* form = formsession::activeForm(client, [] { return true; });
        ASSERT_NE(form, nullptr) << server.wait(1s).text();
        bool shown = false;
        clickButton(client, kForm);
        ASSERT_TRUE(pumpUntil(
            [&] {
                if (client.ended()) return true;
                if (TModalDialog* d = dialogOf(client, kDialog); d && d->isVisible()) shown = true;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<TMessageBox*>(w); box && box->isVisible()) shown = true;
                return false;
            },
            15s))
            << st.text();
        EXPECT_FALSE(shown) << "the request ran";
        // the failure's box alone: no message box came before it
        ASSERT_EQ(client.boxes.boxes.size(), 1u);
        EXPECT_TRUE(
            client.boxes.boxes[0].text.contains(QStringLiteral("waits for its answer but is not the last of its pack")))
            << client.boxes.boxes[0].text.toStdString();
        server.wait(5s);
    }
}

// The server's timer opens a dialog on its own while the form is idle; the user's next action
// sends two requests of the form at once (an action, then a close). The first one's exchange reads
// the dialog, and the server, which read that request inside the wait for its dialog, answers it at
// once - an outer request answered first. The close, parked with the same action, waits for that
// answer: it goes only once an exchange inside the dialog (its first report) has read it, so it
// cannot take the action's answer for its own. (It went at once, inside the dialog's level, and
// took the action's answer; the server's requests then reached the client inside other exchanges
// than the server's, and the two sides no longer agreed on what answered what.)
TEST(NestingSession, ARequestOfTheUsersActionWaitsForTheOuterExchangeOfItsObjectThatADialogCrossed) {
    constexpr uint16_t kDialog = 200;
    Stepper st;
    std::atomic<bool> sendDialog{false}, dialogSent{false};
    ts::Server server(stepScript(
        st,
        [&](ts::Session& s, const ts::Message& m) {
            if (m.code == wire::ZR_RETURN && m.objectId == kDialog) return true;  // its activation
            if (m.code == wire::ZR_SYSCLOSE && m.objectId == kForm) {
                answerTop(st, s, {{kForm, wire::ZR_FORMEND, {}}});
                return true;
            }
            return false;
        },
        [&](ts::Session& s) {
            if (sendDialog && !dialogSent) {
                dialogSent = true;
                s.sendPack(window(kDialog, wire::ZR_CREATEDIALOG, kForm, kDialogStyle));
            }
        }));
    server.start();
    SessionClient client(server.port());
    TWindowHook* form = formsession::activeForm(client, [] { return true; });
    ASSERT_NE(form, nullptr) << server.wait(1s).text();
    pumpFor(300ms);
    sendDialog = true;
    ASSERT_TRUE(pumpUntil([&] { return dialogSent.load(); }));
    pumpFor(200ms);  // the dialog waits in the socket: the client reads only inside an exchange
    // one user action, two requests of the form
    form->executeAction(7);
    form->SysClose();
    ASSERT_TRUE(pumpUntil([&] { return st.has(wire::ZR_EXECUTEACTION, kForm); })) << st.text();
    // the close goes once an exchange inside the dialog (its first report) has read the action's
    // answer, never before; the server ends the form (and the dialog with it) inside the close
    ASSERT_TRUE(pumpUntil([&] { return st.has(wire::ZR_SYSCLOSE, kForm); })) << st.text();
    int firstOfTheDialog = -1;
    {
        std::lock_guard<std::mutex> g(st.lock);
        for (size_t i = 0; i < st.seen.size() && firstOfTheDialog < 0; ++i)
            if (st.seen[i].objectId == kDialog && st.seen[i].code != wire::ZR_RETURN)
                firstOfTheDialog = int(i);
    }
    EXPECT_GE(firstOfTheDialog, 0) << st.text();
    EXPECT_LT(firstOfTheDialog, st.indexOf(wire::ZR_SYSCLOSE, kForm))
        << "the close went before anything inside the dialog:" << st.text();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); })) << st.text();
    EXPECT_TRUE(client.boxes.boxes.empty());
    ts::Result r = server.wait(5s);
    EXPECT_TRUE(r.ok) << r.text();
}

}  // namespace windows_nesting_session_test
