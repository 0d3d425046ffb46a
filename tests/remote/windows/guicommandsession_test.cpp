// GUI commands through real sessions against the test server: a dialog the server builds from
// plain widgets and runs modally, the user's events coming back as ZR_GUICOMMAND_EVENT_RUN, the
// run of ZR_GUICOMMANDRUNAPP and command 2, and a 4GL session opened inside a command's widget.
// What the client sends is decoded by the test server's own codec.
#include "sessiontest.h"

#include "itemclick.h"

#include "remote/hooks/objecthook.h"
#include "remote/session/connection_socket.h"
#include "remote/windows/guicommand.h"
#include "remote/windows/guicommandhook.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace windows_guicommandsession_test {

namespace {

namespace f = ts::f;
namespace v = ts::v;

constexpr int32_t kFormStyle = 0x00CB0000;
const char* const kEventKinds = "Int String VariantList";

using Pack = std::vector<ts::Message>;

// One GUI command from the server (object id 1).
ts::Message gui(int target, int command, std::vector<ts::Variant> args = {}) {
    return {1, wire::ZR_GUICOMMAND, {f::Int(target), f::Int(command), f::VariantList(std::move(args))}};
}

// The server's answer to ZR_GUICOMMAND_EVENT_RUN: a variant list.
ts::Message eventAnswer() { return {1, wire::ZR_RETURN, {f::VariantList({})}}; }

TGuiCommandHook* commands(SessionClient& c) {
    return qobject_cast<TGuiCommandHook*>(c.session->subHook(TTerminalMessageHook::GuiCommands));
}

template <class T>
T* object(SessionClient& c, int id) {
    TGuiCommandHook* hook = commands(c);
    return hook ? qobject_cast<T*>(hook->command()->object(id)) : nullptr;
}

// The callback name of the client's message `index` (a ZR_GUICOMMAND_EVENT_RUN).
std::string callbackOf(const Transcript& t, int index) { return t.fields(index, kEventKinds).at(1).bytes; }

std::vector<int> eventsIn(const Transcript& t) {
    std::vector<int> out;
    for (int i = t.find(wire::ZR_GUICOMMAND_EVENT_RUN, 1); i >= 0;
         i = t.find(wire::ZR_GUICOMMAND_EVENT_RUN, 1, i + 1))
        out.push_back(i);
    return out;
}

// Runs the steps from the event loop every 20 ms, each once its condition holds (for what happens
// while a dialog runs its own loop); true when all ran in time.
struct Steps {
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::vector<Step> steps;
    size_t next = 0;
    QTimer timer;
    void start() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (next < steps.size() && steps[next].ready()) steps[next++].act();
        });
        timer.start(20);
    }
    bool done() const { return next == steps.size(); }
};

TEST(GuiCommandSession, ADialogOfPlainWidgetsRunsModallyAndReportsTheUsersEvents) {
    // The GUI-command slot holds the real hook.
    Pack form{
        gui(100, 10164),
        gui(101, 10065, {v::N(100), v::C(""), v::N(10)}),
        gui(101, 1603, {v::C("EDITFINISHED"), v::C("nome")}),
        gui(102, 10008, {v::N(100)}),
        gui(102, 1801, {v::C("um")}),
        gui(102, 1801, {v::C("dois")}),
        gui(102, 1802, {v::C("ROWCHANGED"), v::C("linha")}),
        gui(103, 10108, {v::N(100)}),
        gui(104, 10109, {v::N(103), v::C("Cadastros")}),
        gui(105, 10109, {v::N(104), v::C("Clientes")}),
        gui(103, 1902, {v::C("DOUBLECLICKED"), v::C("abre")}),
        gui(106, 10077, {v::N(100)}),
        gui(107, 10105, {v::N(100)}),
        gui(108, 10105, {v::N(100)}),
        gui(106, 1202, {v::N(107), v::C("Um")}),
        gui(106, 1202, {v::N(108), v::C("Dois")}),
        gui(106, 1204, {v::C("CURRENTCHANGED"), v::C("aba")}),
        gui(109, 10233, {v::N(100), v::C("OK")}),
        gui(109, 1002, {v::C("CLICKED"), v::C("ok")}),
        gui(110, 10005),
    };
    for (int id : {101, 102, 103, 106, 109}) form.push_back(gui(110, 1304, {v::N(id)}));
    form.push_back(gui(100, 107, {v::N(110)}));
    form.push_back(gui(100, 105, {v::N(420), v::N(480)}));
    form.push_back(gui(100, 104, {v::C("Pedido")}));
    form.push_back({1, wire::ZR_GUICOMMANDCOMMIT, {f::Int(100), f::Int(100005), f::VariantList({})}});

    Responder responder;
    Transcript& t = responder.transcript;
    ts::Server server(responder.script(form, [&](ts::Session& s, const ts::Message& m, bool& done) {
        if (m.code == wire::ZR_GUICOMMAND_EVENT_RUN) {
            const std::string callback = callbackOf(t, int(t.messages().size()) - 1);
            // A command the client cannot run (no object 999) is answered with an empty variant.
            if (callback == "aba")
                s.sendPack({{1,
                             wire::ZR_GUICOMMANDCOMMIT,
                             {f::Int(999), f::Int(104), f::VariantList({v::C("x")})}}});
            // The button ends the dialog with 1 before its event is answered.
            if (callback == "ok") s.sendPack({gui(100, 1702, {v::N(1)})});
            s.sendPack({eventAnswer()});
            return true;
        }
        if (m.code == wire::ZR_RETURN && m.objectId == 1 &&
            t.count(wire::ZR_RETURN, 1) == 2) { // the dialog's result: the end
            s.sendPack({{1, wire::ZR_QUIT, {}}});
            done = true;
        }
        return false;
    }));
    server.start();
    SessionClient client(server.port());
    ASSERT_NE(commands(client), nullptr);

    auto sent = [&] { return eventsIn(t).size(); };
    Steps user;
    QDialog* dialog = nullptr;
    user.steps = {
        {[&] { return (dialog = object<QDialog>(client, 100)) && dialog->isVisible(); }, [&] { dialog->activateWindow(); }},
        {[&] { return dialog->isActiveWindow(); },
         [&] {
             auto* edit = object<QLineEdit>(client, 101);
             edit->setFocus();
             QTest::keyClicks(edit, "abc");
             QTest::keyClick(edit, Qt::Key_Tab);  // Return would press the dialog's default button
         }},
        // Tab took the focus to the list, which made its first row current: a row change too
        {[&] { return sent() == 2; }, [&] { object<QListWidget>(client, 102)->setCurrentRow(1); }},
        {[&] {
             return sent() == 3 &&
                    !object<QTreeWidget>(client, 103)->visualItemRect(commands(client)->command()->item(105)).isEmpty();
         },
         [&] {
             auto* tree = object<QTreeWidget>(client, 103);
             doubleClickAt(tree, tree->visualItemRect(commands(client)->command()->item(105)));
         }},
        {[&] { return sent() == 4; }, [&] { object<QTabWidget>(client, 106)->setCurrentIndex(1); }},
        {[&] { return sent() == 5; }, [&] { QTest::mouseClick(object<QPushButton>(client, 109), Qt::LeftButton); }},
    };
    user.start();
    ASSERT_TRUE(pumpUntil([&] { return client.ended(); }, 20s)) << server.wait(1s).text();
    ts::Result r = server.wait();
    ASSERT_TRUE(r.ok) << r.text();
    EXPECT_TRUE(user.done());

    // Each user action once, from object id 1, with the callback and the event's values.
    const std::vector<int> events = eventsIn(t);
    ASSERT_EQ(events.size(), 6u);
    const std::vector<std::vector<ts::Field>> expected{
        {f::Int(101), f::String("nome"), f::VariantList({v::C("abc       ")})},
        {f::Int(102), f::String("linha"), f::VariantList({v::N(0)})},
        {f::Int(102), f::String("linha"), f::VariantList({v::N(1)})},
        {f::Int(103), f::String("abre"), f::VariantList({v::N(105)})},
        {f::Int(106), f::String("aba"), f::VariantList({v::N(1)})},
        {f::Int(109), f::String("ok"), f::VariantList({})},
    };
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(t.fields(events[i], kEventKinds), expected[i]) << i;
    // The refused command's answer is an empty variant; the modal run's is the dialog's result.
    const int refused = t.find(wire::ZR_RETURN, 1);
    ASSERT_GT(refused, events[4]);
    EXPECT_EQ(t.fields(refused, "Variant"), std::vector<ts::Field>{f::Variant(v::U())});
    const int answer = t.find(wire::ZR_RETURN, 1, refused + 1);
    ASSERT_GT(answer, events.back());
    EXPECT_EQ(t.fields(answer, "Variant"), std::vector<ts::Field>{f::Variant(v::N(1))});
    EXPECT_TRUE(client.boxes.boxes.empty());
}

TEST(GuiCommandSession, ARunStaysOpenUntilCommand2AndTwoHundredRunsLeaveTheModalLevelsFree) {
    constexpr int kRuns = 200;
    Pack form{
        {1, wire::ZR_CREATEFORM, {f::HandleC(300), f::HandleC(1)}},
        {300, wire::ZR_SETSTYLE, {f::Int(kFormStyle)}},
        {300, wire::ZR_SETTEXT, {f::String("Principal")}},
        {300, wire::ZR_SHOW, {}},
        gui(200, 10101),
        gui(200, 104, {v::C("Comandos")}),
        gui(200, 102),
    };
    // one button per callback
    const char* const names[] = {"inicia", "termina", "fecha", "fim"};
    for (int i = 0; i < 4; ++i) {
        form.push_back(gui(201 + i, 10233, {v::N(200), v::C(names[i])}));
        form.push_back(gui(201 + i, 1002, {v::C("CLICKED"), v::C(names[i])}));
    }
    // the main form runs meanwhile (its activation holds a modal level of its own)
    form.push_back({300, wire::ZR_FORMACTIVATE, {}});

    Responder responder;
    Transcript& t = responder.transcript;
    ts::Server server(responder.script(form, [&](ts::Session& s, const ts::Message& m, bool& done) {
        if (m.code != wire::ZR_GUICOMMAND_EVENT_RUN) return false;
        const std::string callback = callbackOf(t, int(t.messages().size()) - 1);
        if (callback == "inicia") {
            s.sendPack({{1, wire::ZR_GUICOMMANDRUNAPP, {}}});  // its answer waits for the run's end
        } else if (callback == "termina") {
            s.sendPack({gui(0, 2)});
            s.sendPack({eventAnswer()});  // "termina"
            s.sendPack({eventAnswer()});  // "inicia", whose exchange held the run
        } else if (callback == "fecha") {
            s.sendPack({gui(0, 2)});
            s.sendPack({eventAnswer()});
        } else {
            s.sendPack({{1, wire::ZR_QUIT, {}}});  // in place of the answer: the session ends
            done = true;
        }
        return true;
    }));
    server.start();
    SessionClient client(server.port());
    TGuiCommandHook* hook = commands(client);
    ASSERT_NE(hook, nullptr);
    ASSERT_TRUE(pumpUntil([&] {
        return client.ended() || (object<QPushButton>(client, 204) && object<QWidget>(client, 200)->isVisible());
    }));
    ASSERT_FALSE(client.ended()) << server.wait(1s).text();
    QWidget* window = object<QWidget>(client, 200);
    auto* connection = client.terminal->session(1)->connection();
    ASSERT_NE(connection, nullptr);
    // another session's command window and this session's main form
    TGUICommand otherSession;
    QVariant r;
    otherSession.execute(1, 10101, {}, r);
    otherSession.execute(1, 102, {}, r);
    auto* mainHook = static_cast<TObjectHook*>(client.session->mainHook());
    ASSERT_NE(mainHook, nullptr);
    QWidget* mainForm = mainHook->widget();
    ASSERT_TRUE(mainForm && pumpUntil([&] { return mainForm->isVisible(); }));
    auto click = [&](int id) {
        ASSERT_FALSE(client.ended()) << server.wait(1s).text();
        object<QPushButton>(client, id)->click();
    };
    const int levelsBefore = connection->modalLevelsInUse();

    // The run's request stays open: nothing answers it, the level is taken.
    click(201);
    ASSERT_TRUE(pumpUntil([&] { return hook->running(); })) << server.wait(1s).text();
    pumpFor(300ms);
    // (the form reports its own events meanwhile: only the session's messages count here)
    auto sessionMessages = [&] {
        std::vector<ts::Message> out;
        for (const ts::Message& m : t.messages())
            if (m.objectId == 1) out.push_back(m);
        return out;
    };
    const size_t afterStart = sessionMessages().size();
    EXPECT_EQ(sessionMessages().back().code, wire::ZR_GUICOMMAND_EVENT_RUN);
    EXPECT_EQ(connection->modalLevelsInUse(), levelsBefore + 1);
    // The next command 2 only ends the run: its level is free again, no window closed.
    click(202);
    ASSERT_TRUE(pumpUntil([&] { return !hook->running() && connection->modalLevelsInUse() == levelsBefore; }))
        << server.wait(1s).text();
    EXPECT_TRUE(window->isVisible());
    // The run's own pack was answered by nobody: the client's only messages since were the
    // second event and the acknowledgement of command 2's pack.
    const auto all = sessionMessages();
    ASSERT_GE(all.size(), afterStart + 1);
    EXPECT_EQ(all[afterStart].code, wire::ZR_GUICOMMAND_EVENT_RUN);
    for (size_t i = afterStart + 1; i < all.size(); ++i) EXPECT_EQ(all[i].code, wire::ZR_ACKL) << i;

    for (int run = 1; run < kRuns; ++run) {
        click(201);
        ASSERT_TRUE(pumpUntil([&] { return hook->running(); })) << run;
        click(202);
        ASSERT_TRUE(pumpUntil([&] { return !hook->running() && connection->modalLevelsInUse() == levelsBefore; }))
            << run;
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(client.boxes.boxes.empty());  // no ERR0033

    // Command 2 without a run closes this session's command windows only; the client goes on.
    click(203);
    ASSERT_TRUE(pumpUntil([&] { return !window->isVisible(); })) << server.wait(1s).text();
    pumpFor(100ms);
    EXPECT_TRUE(otherSession.widget(1)->isVisible());
    EXPECT_TRUE(mainForm->isVisible());
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    EXPECT_FALSE(client.ended());
    click(204);
    ASSERT_TRUE(pumpUntil([&] { return client.ended(); })) << server.wait(1s).text();
    ts::Result result = server.wait();
    EXPECT_TRUE(result.ok) << result.text();
    EXPECT_EQ(t.count(wire::ZR_GUICOMMAND_EVENT_RUN, 1), 2 * kRuns + 2);
}

// The main session is redirected by the broker of the first server to the second, which builds a
// command widget and asks for a 4GL session inside it; that session connects to the first server.
TEST(GuiCommandSession, A4GLSessionOpensInsideTheCommandWidgetItsParentIdNames) {
    std::atomic<bool> seen{false};
    Responder responder;
    Pack form{gui(500, 10101), gui(500, 102),
              // a program that is not 4GL looks among the object hooks only: no widget, dropped
              {1,
               wire::ZR_CREATESESSION,
               {f::String("VENDAS"), f::HandleC(500), f::String("MATA410"), f::StringList({}), f::String("")}},
              };
    const ts::Message fglRequest{
        1, wire::ZR_CREATESESSION,
        {f::String("FGL"), f::HandleC(500), f::String("PROG.4GL#  a   b "), f::StringList({}), f::String("chave")}};
    Transcript& t = responder.transcript;
    ts::Server mainServer(responder.script(form, [&](ts::Session& s, const ts::Message& m, bool& done) {
        // Each session request in an exchange of its own; once both are answered the announcement
        // is, so that the main session goes idle and can report the other session's end.
        if (m.code == wire::ZR_RETURN)
            s.sendPack({t.count(wire::ZR_RETURN, 1) == 1 ? fglRequest : ts::Message{1, wire::ZR_RETURN, {}}});
        if (m.code != wire::ZR_MDISESSIONS_REMOVE) return false;
        s.sendPack({{1, wire::ZR_QUIT, {}}});  // the 4GL session is over: so is this one
        done = true;
        return true;
    }));
    mainServer.start();
    const std::vector<ts::Kind> started =
        ts::parseKinds("Int Int String HandleT Boolean String String StringArray HandleC Int Int Int");
    ts::Script first;
    first.expectHello()
        .reply(ts::BrokerReply::redirect("127.0.0.1", mainServer.port()))
        .expectByte(1)
        .accept()
        .expectHello()
        .reply(ts::BrokerReply::accept())
        .expect(wire::ZR_REMOTESTARTED, 1, started)
        .call("wait for the test", [&](ts::Session&) {
            for (int i = 0; i < 500 && !seen.load(); ++i) std::this_thread::sleep_for(10ms);
        })
        .send(ts::Message{1, wire::ZR_QUIT, {}})
        .expectClosed();
    ts::Server firstServer(std::move(first), {.ipv6 = false, .acceptFirst = true});
    firstServer.start();

    SessionClient client(firstServer.port());
    TTerminalThread* fgl = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        fgl = client.terminal->session(2);
        return fgl && fgl->hook() && fgl->state() == TSessionThreadLink::Running;
    }, 20s)) << firstServer.wait(1s).text();
    QWidget* container = object<QWidget>(client, 500);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(fgl->name(), "FGL");
    EXPECT_EQ(client.terminal->sessionCount(), 2);
    EXPECT_EQ(fgl->hook()->parentWidget(), container);
    EXPECT_EQ(fgl->hook()->program(), "PROG.4GL");
    EXPECT_EQ(fgl->hook()->startParameter(), "a b");
    seen = true;
    // its end reaches the main session, whose server then ends it too
    ASSERT_TRUE(pumpUntil([&] { return client.ended(); }, 10s)) << firstServer.wait(1s).text();
    ts::Result f = firstServer.wait();
    EXPECT_TRUE(f.ok) << f.text();
    ts::Result m = mainServer.wait();
    EXPECT_TRUE(m.ok) << m.text();
}

}  // namespace

}  // namespace windows_guicommandsession_test
