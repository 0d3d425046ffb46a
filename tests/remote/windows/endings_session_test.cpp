// Sessions that neither hang nor lose their windows whatever the server sends, through a real
// session against the test server: a quit in place of the answer to a dialog's click, modal
// requests to live objects that do not run them, a failure box before the program's first form, and
// a pack of failing messages under one box.
#include "robot.h"
#include "sessiontest.h"

#include "lib_base/assertion.h"
#include "lib_base/logging.h"
#include "remote/app/userboxes.h"
#include "remote/entry/registration.h"
#include "remote/session/connection_socket.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/messagebox.h"
#include "remote/windows/tbutton.h"
#include "remote/windows/twindow.h"
#include "remote/windows/windowhook.h"
#include "remote/windows/windowstyle.h"
#include "tests/support/wirecodes.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace windows_endings_session_test {

namespace {

namespace f = ts::f;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kForm = 100, kButton = 101, kField = 102, kDialog = 200, kDialogButton = 201;
constexpr int32_t kStyle = int32_t(winstyle::Caption | winstyle::SysMenu | winstyle::MinimizeBox);

using Pack = std::vector<ts::Message>;

Pack join(std::initializer_list<Pack> parts) {
    Pack all;
    for (const Pack& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A form (or a server dialog) with its controls, shown and activated.
Pack window(uint16_t id, uint16_t createCode, const Pack& controls) {
    return join({{{1, createCode, {f::HandleC(id), f::HandleC(1)}},
                  {id, wire::ZR_SETSTYLE, {f::Int(kStyle)}},
                  {id, wire::ZR_SETTEXT, {f::String("Janela")}}},
                 controls,
                 {{id, wire::ZR_SHOW, {}}, {id, wire::ZR_FORMACTIVATE, {}}}});
}

Pack control(uint16_t createCode, uint16_t id, uint16_t parent, int row, const Pack& more = {}) {
    return join({{{1, createCode, {f::HandleC(id), f::HandleC(parent)}},
                  {id, wire::ZR_SETPARENTWINDOW, {f::HandleC(parent)}},
                  {id, wire::ZR_SETBOUNDS,
                   {f::Boolean(false), f::Coords(10), f::Coords(10 + 40 * row), f::Coords(120), f::Coords(26)}}},
                 more,
                 {{id, wire::ZR_SHOW, {}}}});
}

// Counts the ends of sessions the controller handles (a re-posted end counts again).
class QuitCount : public QObject {
public:
    std::atomic<int> count{0};
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == TTerminalQuitEvent::kType) ++count;
        return false;
    }
};

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// A common server flow: the dialog's exit button is answered by the quit itself, so the click's
// answer never comes. The session ends with its dialog, the server sees the close,
// and the end is handled a few times at most (re-posted only while dialogs go).
TEST(Endings, AQuitInPlaceOfTheAnswerToADialogsClickEndsTheSession) {
    Responder responder;
    ts::Server server(
        responder.script(window(kDialog, wire::ZR_CREATEDIALOG,
                                control(wire::ZR_CREATEPUSHBUTTON, kDialogButton, kDialog, 0,
                                        {{kDialogButton, wire::ZR_HASSRVCLICK, {f::Boolean(true)}}})),
                         [](ts::Session& s, const ts::Message& m, bool& done) {
                             if (m.code != wire::ZR_CLICK || m.objectId != kDialogButton) return false;
                             s.sendPack({{1, wire::ZR_QUIT, {}}});
                             done = true;
                             return true;
                         }));
    server.start();
    SessionClient client(server.port());
    QuitCount quits;
    client.terminal->installEventFilter(&quits);
    QPointer<TModalDialogHook> hook;  // null once the session ended (its end frees it)
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (!client.session) return true;
            hook = qobject_cast<TModalDialogHook*>(client.session->mainHook());
            return hook && hook->dialog() && hook->dialog()->isVisible() && hook->dialog()->findChild<TButton*>() &&
                   hook->blockCount() == 0;
        },
        kClientLimit) && client.session && hook)
        << server.wait(1s).text();
    QPointer<TModalDialog> dialog = hook->dialog();
    EXPECT_EQ(application()->mainWindow(), dialog.data());  // the program's first window
    QTest::mouseClick(dialog->findChild<TButton*>(), Qt::LeftButton);
    // (a session that does not end hangs here: the limit is the tests' bound on the client, the end
    // handled a few times at most is what shows it does not go round)
    ASSERT_TRUE(pumpUntil([&] { return client.ended(); }, kClientLimit)) << "ends handled: " << quits.count.load();
    EXPECT_LE(quits.count.load(), 3);
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    ts::Result r = server.wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
    EXPECT_EQ(responder.transcript.count(wire::ZR_CLICK, kDialogButton), 1);
    EXPECT_TRUE(client.boxes.boxes.empty());
}

// The seven modal requests sent to a push button, an edit field and a form (and those nothing
// runs to id 1): each is answered at once with its default answer, its level ends, and the session
// then takes the server's quit.
TEST(Endings, ModalRequestsToObjectsThatDoNotRunThemAreAnsweredWithTheirDefaults) {
    struct Case {
        uint16_t code;
        uint16_t target;
        std::vector<ts::Field> fields;
        const char* answer;  // the answer's kinds; null: the request writes no answer
    };
    const std::vector<ts::Field> getFile{f::String("*.txt"), f::Int(0), f::String("Abrir"), f::String("/tmp"),
                                         f::Boolean(false), f::Int(0), f::String("")};
    const char* const waitAnswer = "Boolean String String String HandleC String";
    std::vector<Case> cases;
    for (uint16_t target : {kButton, kField, kForm, uint16_t(1)}) {
        cases.push_back({wire::ZR_EXECUTEGETFILE, target, getFile, "Boolean String"});
        if (target != kForm) cases.push_back({wire::ZR_FORMACTIVATE, target, {}, ""});  // the form's own runs it
        if (target != 1) {  // the session's message box, help dialog and command runs take these
            cases.push_back({wire::ZR_MESSAGEBOX, target, {f::String("Texto"), f::String("Caixa"), f::Int(0x24)}, "Int"});
            cases.push_back({wire::ZR_SHOWHELPDLG, target, {f::String("Ajuda"), f::StringList({"a"}), f::StringList({})}, ""});
        }
        cases.push_back({wire::ZR_4GLWAITSUBMIT, target, {f::HandleC(0)}, waitAnswer});
        if (target != 1) cases.push_back({wire::ZR_GUICOMMANDRUNAPP, target, {}, nullptr});
        cases.push_back({wire::ZR_SETTABFOCUS, target, {f::HandleC(kField)}, waitAnswer});
    }

    Responder responder;
    Transcript& t = responder.transcript;
    size_t next = 0;
    bool started = false;
    std::vector<int> answers;  // transcript index of each answer, in the order of the cases that answer
    std::atomic<bool> allAnswered{false}, quit{false};
    // Sends the cases up to the next one that answers; after the last, the quit once the test says so.
    auto sendNext = [&](ts::Session& s) {
        while (next < cases.size()) {
            const Case& c = cases[next++];
            s.sendPack({{c.target, c.code, c.fields}});
            // A request without an answer is let go before the client reads the next pack.
            if (c.answer) return false;
        }
        allAnswered = true;
        for (auto end = Clock::now() + 30s; !quit && Clock::now() < end;) std::this_thread::sleep_for(5ms);
        s.sendPack({{1, wire::ZR_QUIT, {}}});
        return true;
    };
    const Pack form = window(kForm, wire::ZR_CREATEFORM,
                             join({control(wire::ZR_CREATEPUSHBUTTON, kButton, kForm, 0),
                                   control(wire::ZR_CREATEGET, kField, kForm, 1)}));
    ts::Server server(responder.script(form, [&](ts::Session& s, const ts::Message& m, bool& done) {
        // The requests go inside the exchange of the form's first state report.
        if (!started && m.code == wire::ZR_TWINSTATE && m.objectId == kForm) {
            started = true;
            done = sendNext(s);
            return true;
        }
        if (started && m.code == wire::ZR_RETURN && next > 0 && m.objectId == cases[next - 1].target) {
            answers.push_back(int(t.messages().size()) - 1);
            done = sendNext(s);
            return true;
        }
        return false;
    }));
    server.start();
    SessionClient client(server.port());
    registerEntryHooks();
    ASSERT_TRUE(pumpUntil([&] { return allAnswered.load() || client.ended(); }, 60s))
        << "answered up to case " << next << "\n" << server.wait(1s).text();
    ASSERT_FALSE(client.ended());
    // Only the form's own activation still holds a level.
    TConnectionSocket* connection = client.terminal->session(1)->connection();
    EXPECT_EQ(connection->modalLevelsInUse(), 1);
    size_t answered = 0;
    for (const Case& c : cases) {
        if (!c.answer) continue;
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " to " << std::dec << c.target);
        ASSERT_LT(answered, answers.size());
        const int at = answers[answered++];
        std::vector<ts::Field> fields;
        ASSERT_NO_THROW(fields = t.fields(at, c.answer));
        for (const ts::Field& field : fields) {
            EXPECT_EQ(field.integer, 0);
            EXPECT_TRUE(field.bytes.empty());
        }
    }
    EXPECT_EQ(answered, answers.size());
    quit = true;
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, 15s));
    ts::Result r = server.wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}

// A code this build lacks comes before the program's first form: its box is up (running its own
// loop) while the form arrives, and the form still becomes the main window and gets its window.
TEST(Endings, AFailureBoxBeforeTheFirstFormLeavesTheMainWindowToTheForm) {
    Responder responder;
    std::atomic<bool> boxUp{false};
    bool formSent = false;
    const Pack form =
        window(kForm, wire::ZR_CREATEFORM, control(wire::ZR_CREATEPUSHBUTTON, kButton, kForm, 0));
    ts::Server server(
        responder.script({{1, wire::ZR_CLICK, {}}}, [&](ts::Session& s, const ts::Message& m, bool& done) {
            if (!formSent && m.code == wire::ZR_ACKL) {
                formSent = true;
                for (auto end = Clock::now() + 20s; !boxUp && Clock::now() < end;)
                    std::this_thread::sleep_for(5ms);
                s.sendPack(form);
                return true;
            }
            return endFormOnClose(s, m, done, kForm);
        }));
    server.start();
    SessionClient client(server.port());
    setBoxShower({});  // the client's own box, with its loop
    std::set<QDialog*> boxesSeen;
    QPointer<TMessageBox> box;
    QWidget* mainWindow = nullptr;
    QString boxText;
    Robot robot;
    robot.then([&] {
             for (TMessageBox* b : Robot::shown<TMessageBox>()) boxesSeen.insert(b);
             if (boxesSeen.empty()) return false;
             box = *Robot::shown<TMessageBox>().begin();
             boxText = box->textLabel()->text();
             boxUp = true;
             return true;
         })
        .then([&] {
            for (TMessageBox* b : Robot::shown<TMessageBox>()) boxesSeen.insert(b);
            auto* hook = client.session ? qobject_cast<TWindowHook*>(client.session->mainHook()) : nullptr;
            if (!hook || !qobject_cast<TWindow*>(hook->widget()) || !hook->widget()->isVisible()) return false;
            mainWindow = application()->mainWindow();
            EXPECT_EQ(mainWindow, hook->widget());
            EXPECT_TRUE(box && box->isVisible());  // the form came while the box was up
            QTest::mouseClick(box->firstButton(), Qt::LeftButton);
            return true;
        });
    ASSERT_TRUE(pumpUntil([&] { return robot.finished() || client.ended(); }, 30s)) << server.wait(1s).text();
    ASSERT_TRUE(robot.finished()) << boxText.toStdString();
    EXPECT_EQ(boxesSeen.size(), 1u);
    EXPECT_TRUE(boxText.contains(QStringLiteral("não implementado"))) << boxText.toStdString();
    ASSERT_TRUE(client.session) << "the session ended before the test closed its form";
    QPointer<TWindowHook> hook = qobject_cast<TWindowHook*>(client.session->mainHook());  // null once the session ended
    ASSERT_TRUE(hook);
    ASSERT_TRUE(pumpUntil([&] { return !hook || hook->blockCount() == 0; }, kClientLimit) && hook);
    hook->widget()->close();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, 15s));
    ts::Result r = server.wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}

// 2,000 failing messages in one pack: one error box, which counts the failures that came while it
// was up; one client-log line each; no box inside another, and the memory stays bounded.
TEST(Endings, APackOfFailingMessagesGivesOneBoxThatCountsThem) {
    constexpr int kFailures = 2000;
    std::atomic<int> failures{0};
    TTerminalMessageHook::registerRequest(wire::ZR_SETTEXT,
                                          [&failures](TTerminalMessageHook&, TReceiveMessage&) {
                                              ++failures;
                                              ThrowAssert("falha.cpp", 7, "parede");
                                          });
    Pack pack;
    for (int i = 0; i < kFailures; ++i)
        pack.push_back({1, wire::ZR_SETTEXT, {f::String("texto " + std::to_string(i))}});
    pack.push_back({1, wire::ZR_FLUSHMESSAGES, {}});
    Responder responder;
    // The client is quiet while it takes up the failures under the box: many seconds for a sanitizer
    // build, minutes on a machine loaded several times over (the test's CTest time-out bounds it).
    responder.quiet = std::chrono::seconds(300);
    std::atomic<bool> quit{false};
    ts::Server server(responder.script(pack, [&](ts::Session& s, const ts::Message& m, bool& done) {
        if (m.code != wire::ZR_RETURN || m.objectId != 1) return false;
        for (auto end = Clock::now() + 60s; !quit && Clock::now() < end;) std::this_thread::sleep_for(5ms);
        s.sendPack({{1, wire::ZR_QUIT, {}}});
        done = true;
        return true;
    }));
    server.start();
    const long before = residentKb();
    SessionClient client(server.port(), "[config]\nlocallog=1\n");
    setBoxShower({});  // the client's own box, with its loop
    std::set<QDialog*> boxesSeen;
    size_t mostAtOnce = 0;
    QString text;
    Robot robot;
    robot.then([&] {
        const auto shown = Robot::shown<TMessageBox>();
        for (TMessageBox* b : shown) boxesSeen.insert(b);
        mostAtOnce = std::max(mostAtOnce, shown.size());
        if (shown.empty() || failures.load() < kFailures) return false;
        text = shown.front()->textLabel()->text();
        QTest::mouseClick(shown.front()->firstButton(), Qt::LeftButton);
        return true;
    });
    // A hang is a client that takes up no further failure for the client's limit (seven seconds of
    // work on a quiet machine are more than a minute on a busy one); the whole is bounded by the
    // test's CTest time-out.
    int taken = -1;
    auto progressed = Clock::now();
    const bool finished = pumpUntil(
                              [&] {
                                  if (failures.load() != taken) taken = failures.load(), progressed = Clock::now();
                                  return robot.finished() || client.ended() || Clock::now() - progressed > kClientLimit;
                              },
                              std::chrono::minutes(10)) &&
                          robot.finished();
    const long after = residentKb();
    quit = true;
    ASSERT_TRUE(finished) << failures.load() << " failures, " << boxesSeen.size() << " boxes";
    EXPECT_EQ(boxesSeen.size(), 1u);
    EXPECT_EQ(mostAtOnce, 1u);
    EXPECT_TRUE(text.startsWith(QStringLiteral("ERR0026: ZR_SETTEXT"))) << text.toStdString();
    // (the box breaks its lines at 80 characters)
    EXPECT_TRUE(text.simplified().contains(QStringLiteral("E mais %1 erro(s), gravado(s) no log de erros.").arg(kFailures - 1)))
        << text.toStdString();
    // Nested, the boxes took 875 MB for 5,000 failures; here the sanitizer's quarantine of freed
    // memory (256 MB) is most of what grows.
    EXPECT_LT(after - before, 512L * 1024) << before << " kB before, " << after << " kB after";
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, 15s));
    ts::Result r = server.wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
    const std::string log = readAll((*client.app)->clientLog()->FilePath());
    auto count = [&log](const std::string& what) {
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Critical Dialog - ["), 1u);
    EXPECT_EQ(count("Critical Dialog (counted in the box shown) - ERR0026"), size_t(kFailures - 1));
    TTerminalMessageHook::registerRequest(wire::ZR_SETTEXT, {});
}

}  // namespace

}  // namespace windows_endings_session_test
