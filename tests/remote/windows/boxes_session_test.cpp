// Message boxes, wait dialogs and the help dialog through a real session against the test server:
// the session hook's slots hold the real hooks, a box is answered only when it closes, two boxes
// open at once are answered each by its own close, wait dialogs by number, the help dialog's F1.
#include "robot.h"
#include "formsession.h"
#include "sessiontest.h"

#include "lib_base/logging.h"
#include "remote/input/eventbuffer.h"
#include "remote/app/startup.h"
#include "remote/hooks/messageboxopen.h"
#include "remote/windows/helpdialogs.h"
#include "remote/windows/messagebox.h"
#include "remote/windows/waitdialogs.h"
#include "tests/support/wirecodes.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace windows_boxes_session_test {

namespace {

namespace f = ts::f;

ts::Message box(const std::string& text, const std::string& title, int32_t flags) {
    return {1, wire::ZR_MESSAGEBOX, {f::String(text), f::String(title), f::Int(flags)}};
}

TMessageBoxHook* boxHook(SessionClient& c) {
    return qobject_cast<TMessageBoxHook*>(c.session->subHook(TTerminalMessageHook::MessageBox));
}

// The answers (returns for object 1) the server has seen, as their Int field.
std::vector<int64_t> boxAnswers(const Transcript& t) {
    std::vector<int64_t> out;
    for (int i = t.find(wire::ZR_RETURN, 1); i >= 0; i = t.find(wire::ZR_RETURN, 1, i + 1))
        out.push_back(t.fields(i, "Int").at(0).integer);
    return out;
}

// The robot done, the session ended after the server had these box answers, and every box's
// marks gone (the open flag, the override cursor).
void expectSessionEndedWithAnswers(SessionClient& client, ts::Server& server, const Robot& robot, const Transcript& t,
                                   const std::vector<int64_t>& answers) {
    ASSERT_TRUE(pumpUntil([&] { return client.ended(); }, 10s)) << server.wait(1s).text();
    EXPECT_TRUE(robot.finished());
    EXPECT_EQ(boxAnswers(t), answers);
    EXPECT_FALSE(messageBoxOpen);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ts::Result r = server.wait(5s);
    EXPECT_TRUE(r.ok) << r.text();
}

// Ends the session once `answers` returns have come.
Responder::React quitAfter(int answers, std::atomic<int>& seen) {
    return [answers, &seen](ts::Session& s, const ts::Message& m, bool& done) {
        if (m.code == wire::ZR_RETURN && m.objectId == 1 && ++seen == answers) {
            s.sendPack({{1, wire::ZR_QUIT, {}}});
            done = true;
        }
        return false;
    };
}

TEST(BoxesSession, TheSlotsHoldTheRealHooks) {
    Responder responder;
    ts::Server server(responder.script({}, [](ts::Session& s, const ts::Message&, bool& done) {
        s.sendPack({{1, wire::ZR_QUIT, {}}});
        done = true;
        return true;
    }));
    server.start();
    SessionClient client(server.port());
    EXPECT_NE(boxHook(client), nullptr);
    EXPECT_NE(qobject_cast<TMsgRunManager*>(client.session->subHook(TTerminalMessageHook::WaitDialogs)), nullptr);
    EXPECT_NE(qobject_cast<THelpDialogTextHook*>(client.session->subHook(TTerminalMessageHook::HelpText)), nullptr);
}

// The box answers only when it closes, and gives the mainHook back (there was none).
TEST(BoxesSession, AMessageBoxIsAnsweredWhenItClosesWithTheButtonPressed) {
    Responder responder;
    std::atomic<int> answers{0};
    ts::Server server(responder.script({box("Gravar o pedido?", "", 0x124)}, quitAfter(1, answers)));
    server.start();
    SessionClient client(server.port());
    Transcript& t = responder.transcript;
    QPointer<TMessageBox> shown;
    Robot robot;
    robot.then([&] {
             auto boxes = boxHook(client)->openBoxes();
             if (boxes.empty() || !boxes[0]->isVisible()) return false;
             shown = qobject_cast<TMessageBox*>(boxes[0]);
             return true;
         })
        .then([&] {
            // the server waits meanwhile: nothing answered yet
            pumpFor(150ms);
            EXPECT_EQ(t.count(wire::ZR_RETURN, 1), 0);
            EXPECT_TRUE(messageBoxOpen);
            EXPECT_NE(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(client.session->mainHook(), boxHook(client));
            EXPECT_EQ(shown->windowTitle(), QStringLiteral("KORVA"));  // an empty title
            EXPECT_EQ(shown->firstButton()->text(), QStringLiteral("&Não"));
            EXPECT_EQ(QApplication::focusWidget(), shown->firstButton());
            QTest::mouseClick(shown->firstButton(), Qt::LeftButton);
            EXPECT_EQ(client.session->mainHook(), nullptr);
            EXPECT_FALSE(messageBoxOpen);
            return true;
        });
    expectSessionEndedWithAnswers(client, server, robot, t, std::vector<int64_t>{7});
}

// A request of the client while the first box is open (here the program's help) brings a second
// box (keys typed ahead meanwhile are dropped before it shows), which opens inside the first one's
// loop. Closing the first answers nothing yet (its answer is due after the second's, which came
// inside it) and leaves the second's request alone; closing the second then answers both, each
// with its own button.
TEST(BoxesSession, TwoBoxesOpenAtOnceAreEachAnsweredByTheirOwnClose) {
    Responder responder;
    std::atomic<int> answers{0};
    auto quit = quitAfter(2, answers);
    ts::Server server(responder.script({box("Primeira", "A", 0x4)}, [&](ts::Session& s, const ts::Message& m, bool& done) {
        if (m.code == wire::ZR_HELP) s.sendPack({box("Segunda", "B", 0x0)});
        return quit(s, m, done);
    }));
    server.start();
    SessionClient client(server.port());
    Transcript& t = responder.transcript;
    QPointer<TMessageBox> first, second;
    Robot robot;
    robot.then([&] {
             auto boxes = boxHook(client)->openBoxes();
             if (boxes.empty() || !boxes[0]->isVisible()) return false;
             first = qobject_cast<TMessageBox*>(boxes[0]);
             QKeyEvent typed(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
             client.session->inputBuffer()->add(&typed);
             EXPECT_FALSE(client.session->inputBuffer()->isEmpty());
             client.session->callHelp();
             return true;
         })
        .then([&] {
            auto boxes = boxHook(client)->openBoxes();
            if (boxes.size() < 2 || !boxes[1]->isVisible()) return false;
            second = qobject_cast<TMessageBox*>(boxes[1]);
            EXPECT_TRUE(client.session->inputBuffer()->isEmpty());
            EXPECT_EQ(first->windowTitle(), QStringLiteral("A"));
            EXPECT_EQ(second->windowTitle(), QStringLiteral("B"));
            QTest::mouseClick(first->firstButton(), Qt::LeftButton);  // "&Sim" of the first
            return true;
        })
        .then([&] {
            pumpFor(150ms);
            EXPECT_TRUE(second && second->isVisible());
            EXPECT_EQ(t.count(wire::ZR_RETURN, 1), 0);
            EXPECT_TRUE(messageBoxOpen);  // the second is still open
            EXPECT_EQ(client.session->mainHook(), boxHook(client));
            QTest::mouseClick(second->firstButton(), Qt::LeftButton);  // "&Ok"
            return true;
        });
    expectSessionEndedWithAnswers(client, server, robot, t, std::vector<int64_t>{1, 6});
}

TEST(BoxesSession, WaitDialogsByTheirNumbers) {
    Responder responder;
    Transcript& t = responder.transcript;
    std::atomic<int> returns{0};
    std::atomic<bool> go{false};
    std::atomic<int64_t> numbers[2] = {-1, -1};
    // one answering message a pack: each is answered before the next is read
    responder.followUps = {{{1, wire::ZR_MSGRUNBEGIN, {f::String("Gravando"), f::String("Lote")}}}};
    ts::Server server(
        responder.script({{1, wire::ZR_MSGRUNBEGIN, {f::String(""), f::String("")}}},
                         [&](ts::Session& s, const ts::Message& m, bool&) {
                             if (m.code != wire::ZR_RETURN || m.objectId != 1) return false;
                             const int n = ++returns;
                             if (n == 2) {
                                 for (int i = 0, at = -1; i < 2; ++i) {
                                     at = t.find(wire::ZR_RETURN, 1, at + 1);
                                     numbers[i] = t.fields(at, "HandleW").at(0).integer;
                                 }
                                 // the test looks at both dialogs first
                                 for (int i = 0; i < 500 && !go; ++i)
                                     std::this_thread::sleep_for(10ms);
                                 s.sendPack({{1, wire::ZR_MSGRUNEND, {f::HandleW(numbers[0])}}});
                             } else if (n == 3) {
                                 s.sendPack({{1, wire::ZR_MSGRUNEND, {f::HandleW(0xFFFFFFFF)}}});
                             }
                             return false;
                         }));
    server.start();
    SessionClient client(server.port());
    auto* manager = qobject_cast<TMsgRunManager*>(client.session->subHook(TTerminalMessageHook::WaitDialogs));
    ASSERT_NE(manager, nullptr);
    // the server counts the answer before it reads the numbers: wait for the second number too
    ASSERT_TRUE(pumpUntil([&] { return returns == 2 && numbers[1] >= 0 && manager->dialogs().size() == 2; }))
        << server.wait(1s).text();
    std::vector<TMsgRunDlg*> open = manager->dialogs();
    EXPECT_NE(numbers[0], numbers[1]);
    EXPECT_EQ(int64_t(open[0]->number()), numbers[0]);
    EXPECT_EQ(int64_t(open[1]->number()), numbers[1]);
    // the empty text's default; no title: a frame without title bar
    EXPECT_EQ(open[0]->text(), QStringLiteral("Por favor, aguarde..."));
    EXPECT_FALSE(open[0]->windowFlags() & Qt::WindowTitleHint);
    EXPECT_TRUE(open[0]->windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_EQ(open[1]->text(), QStringLiteral("Gravando"));
    EXPECT_EQ(open[1]->windowTitle(), QStringLiteral("Lote"));
    EXPECT_TRUE(open[1]->windowFlags() & Qt::WindowTitleHint);
    EXPECT_TRUE(open[1]->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(open[1]->watermark().isNull());
    // centred on the whole desktop
    const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
    EXPECT_EQ(open[1]->size(), QSize(400, 100));
    EXPECT_EQ(open[1]->pos(), QPoint((desk.left() + desk.right()) / 2 - 399 / 2, (desk.top() + desk.bottom()) / 2 - 99 / 2));
    QPointer<TMsgRunDlg> first(open[0]), second(open[1]);
    go = true;
    // an end closes only its own dialog; an unknown number changes nothing
    ASSERT_TRUE(pumpUntil([&] { return returns == 4; })) << server.wait(1s).text();
    EXPECT_TRUE(pumpUntil([&] { return !first; }));
    ASSERT_EQ(manager->dialogs().size(), 1u);
    EXPECT_EQ(manager->dialogs()[0], second.data());
    EXPECT_TRUE(second->isVisible());
    // the open dialog goes with its session
    client.terminal.reset();
    EXPECT_TRUE(second.isNull());
    ts::Result r = server.wait(5s);
    EXPECT_TRUE(r.ok) << r.text();
}

TEST(BoxesSession, TheHelpDialogIsAnsweredWhenClosedAndF1AsksForHelp) {
    Responder responder;
    std::atomic<int> answers{0};
    ts::Server server(responder.script(
        {{1, wire::ZR_SHOWHELPDLG,
          {f::String("Pedido"), f::StringList({"Cliente sem cadastro.", "", "Verifique o c\xF3" "digo."}),
           f::StringList({})}}},
        [&](ts::Session& s, const ts::Message& m, bool& done) {
            if (m.code == wire::ZR_RETURN && m.objectId == 1 && ++answers == 1) {  // the dialog's answer
                s.sendPack({{1, wire::ZR_QUIT, {}}});
                done = true;
            }
            return false;
        }));
    server.start();
    SessionClient client(server.port());
    Transcript& t = responder.transcript;
    auto* hook = qobject_cast<THelpDialogTextHook*>(client.session->subHook(TTerminalMessageHook::HelpText));
    ASSERT_NE(hook, nullptr);
    QPointer<THelpDialog> dialog;
    Robot robot;
    robot.then([&] {
             auto open = hook->openDialogs();
             if (open.empty() || !open[0]->isVisible()) return false;
             dialog = qobject_cast<THelpDialog*>(open[0]);
             return true;
         })
        .then([&] {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Pedido"));
            // blank lines are left out; an empty part stays empty
            EXPECT_EQ(dialog->problemText(), QString::fromUtf8("Cliente sem cadastro.\nVerifique o código."));
            EXPECT_EQ(dialog->solutionText(), QString());
            EXPECT_EQ(client.session->mainHook(), hook);
            pumpFor(100ms);
            EXPECT_EQ(t.count(wire::ZR_RETURN, 1), 0);  // answered only when closed
            QTest::keyClick(dialog->closeButton(), Qt::Key_F1);
            return true;
        })
        .then([&] {
            if (t.count(wire::ZR_HELP, 1) < 1) return false;
            pumpFor(100ms);
            EXPECT_TRUE(dialog && dialog->isVisible());  // F1 leaves the dialog open
            EXPECT_EQ(t.count(wire::ZR_RETURN, 1), 0);
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
            return true;
        });
    ASSERT_TRUE(pumpUntil([&] { return client.ended(); }, 10s)) << server.wait(1s).text();
    EXPECT_TRUE(robot.finished());
    const int help = t.find(wire::ZR_HELP, 1);
    EXPECT_GE(help, 0);
    EXPECT_EQ(t.count(wire::ZR_HELP, 1), 1);
    EXPECT_GT(t.find(wire::ZR_RETURN, 1), help);  // the dialog's answer, after the help request
    ts::Result r = server.wait(5s);
    EXPECT_TRUE(r.ok) << r.text();
}

// The client's own critical dialog is the message box: the connection error of a session that
// cannot reach its server and the text of a failure caught at the top level, each written to the
// client log before the box shows.
TEST(BoxesSession, StartUpErrorsShowInTheCriticalDialogAfterTheirLogLine) {
    uint16_t port = 0;
    {
        QTcpServer probe;  // a port nobody listens on any more
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    AppEnv env;
    env.writeIni("[config]\nlatencylog=0\nlocallog=1\n[drivers]\nactive=demo\n[demo]\nserver=127.0.0.1\nport=" +
                 std::to_string(port) + "\n");
    AppHolder app({"/opt/lf/lumenfront", "-m"}, env.socket());
    app->detectBrand();
    app->parseCommandLine();
    app->readSettings();
    registerCoreSubHooks();
    registerWindowHooks();
    struct Shown {
        QString title, text;
        bool critical = false;
        bool loggedFirst = false;
    };
    std::vector<Shown> shown;
    auto answerBox = [&] {
        auto boxes = Robot::shown<TMessageBox>();
        if (boxes.empty()) return false;
        TMessageBox* b = boxes[0];
        Shown s{b->windowTitle(), b->textLabel()->text(), b->iconLabel() != nullptr, false};
        const std::string log = readAll(app->clientLog()->FilePath());
        // one line per box so far, this one's included (the log has the text before its wrap)
        const std::string line = QStringLiteral("Critical Dialog - [%1] ").arg(s.title).toStdString();
        size_t lines = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++lines;
        s.loggedFirst = lines == shown.size() + 1;
        shown.push_back(s);
        QTest::mouseClick(b->firstButton(), Qt::LeftButton);
        return true;
    };
    Robot robot;
    robot.then(answerBox);
    reportStartupError(*app, unknownExceptionText());
    EXPECT_TRUE(robot.finished());
    robot.then(answerBox);
    auto terminal = std::make_unique<TTerminal>();
    terminal->createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("TESTE"), {}, nullptr, false, nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return robot.finished() && terminal->sessionCount() == 0; }, 15s));
    ASSERT_EQ(shown.size(), 2u);
    for (const Shown& s : shown) {
        EXPECT_EQ(s.title, criticalDialogTitle());
        EXPECT_TRUE(s.critical);
        EXPECT_TRUE(s.loggedFirst) << s.text.toStdString();
    }
    EXPECT_EQ(shown[0].text, wrapMessageText(QString::fromStdString(unknownExceptionText())));
    EXPECT_TRUE(shown[1].text.contains(QString::number(port))) << shown[1].text.toStdString();
    terminal.reset();
}

}  // namespace

// ZR_SHOWHELPCPO opens the help balloon beside the control that has the focus (here the button just
// clicked); its F1 closes it and asks the server for the program's help, and the request is answered
// once the balloon has closed.
TEST(BoxesSession, TheHelpBalloonShowsOnTheFocusedControlAndItsF1AsksForHelp) {
    constexpr uint16_t kField = 101;
    Responder responder;
    std::atomic<bool> asked{false};
    std::atomic<int> focusReport{-1};
    ts::Server server(responder.script(
        formsession::form({formsession::control(wire::ZR_CREATEPUSHBUTTON, kField, 0,
                                                {{kField, wire::ZR_HASSRVCLICK, {f::Boolean(true)}}})}),
        [&](ts::Session& s, const ts::Message& m, bool& done) {
            if (m.code == wire::ZR_CLICK && !asked.exchange(true)) {
                // the balloon comes inside the click's exchange, which is answered after it
                focusReport = m.objectId;
                s.sendPack({{1, wire::ZR_SHOWHELPCPO,
                             {f::String("Cliente"), f::StringList({"C\xF3" "digo do cliente."}),
                              f::StringList({"Deve existir no cadastro."})}}});
                return true;
            }
            if (m.code == wire::ZR_RETURN && m.objectId == 1 && focusReport >= 0) {  // the balloon's answer
                s.sendPack({{static_cast<uint16_t>(focusReport.load()), wire::ZR_RETURN, {}}});
                focusReport = -1;
                return true;
            }
            return formsession::answer(s, m, done);
        }));
    server.start();
    SessionClient client(server.port());
    Transcript& t = responder.transcript;
    TWindowHook* hook = formsession::activeForm(client, [] { return true; });
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    auto* button = hook->widget()->findChild<QAbstractButton*>();
    ASSERT_NE(button, nullptr);
    QPointer<THelpBaloon> balloon;
    Robot robot;
    robot.then([&] {
             auto shown = Robot::shown<THelpBaloon>();
             if (shown.empty()) return false;
             balloon = shown[0];
             return true;
         })
        .then([&] {
            EXPECT_TRUE(balloon->titleLabel()->text().contains(QStringLiteral("Cliente")));
            EXPECT_EQ(t.count(wire::ZR_RETURN, 1), 0);  // answered only when closed
            QTest::keyClick(balloon, Qt::Key_F1);
            return true;
        })
        .then([&] { return t.count(wire::ZR_HELP, 1) >= 1; });
    QTest::mouseClick(button, Qt::LeftButton);  // the button takes the focus and reports the click
    ASSERT_TRUE(pumpUntil(
        [&] { return robot.finished() && t.count(wire::ZR_RETURN, 1) >= 1 && hook->blockCount() == 0; }, 10s))
        << server.wait(1s).text();
    EXPECT_TRUE(balloon.isNull() || !balloon->isVisible());
    EXPECT_EQ(t.count(wire::ZR_HELP, 1), 1);  // one help request, and the balloon's request answered
    formsession::closeForm(hook, client, server);
}

}  // namespace windows_boxes_session_test
