// Sessions end to end against the test server, with the application object: the main session
// connects (over an alternate entry when the primary does not answer), announces itself, keeps the
// pulse and ends on the server's quit or a bad pulse answer; a session opened by the server runs on
// its own thread and its end is reported once. Also the session hook's offers, the collector and
// the latency logger.
#include "lib_base/qtext.h"
#include "lib_comm/connerror.h"
#include "platform/locale.h"
#include "remote/app/helperthreads.h"
#include "remote/app/imagerepository.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message_codes.h"
#include "remote/messages/message_event.h"
#include "remote/session/connection_socket.h"
#include "remote/session/terminal.h"
#include "remote/session/terminal_hook.h"
#include "tests/remote/app/apptest.h"
#include "tests/server/server.h"
#include "tests/support/childproc.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A loopback port nobody listens on.
uint16_t closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Counts the application quit events (2001) without letting them end anything.
class QuitWatch : public QObject {
public:
    int quits = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == TApplicationQuitEvent::kType) {
            ++quits;
            return true;
        }
        return false;
    }
};

const std::vector<ts::Kind> kStarted =
    ts::parseKinds("Int Int String HandleT Boolean String String StringArray HandleC Int Int Int");

// The application with a settings file whose connection section names the server and its
// alternates.
struct Client {
    AppEnv env;
    BoxRecorder boxes;
    std::unique_ptr<AppHolder> app;
    QuitWatch watch;

    explicit Client(const std::string& connectionSection) {
        env.writeIni("[config]\nlatencylog=0\n[drivers]\nactive=TCP\n[tcp]\n" + connectionSection);
        app = std::make_unique<AppHolder>(std::vector<std::string>{"/opt/lf/lumenfront", "-m"}, env.socket());
        (*app)->detectBrand();
        (*app)->parseCommandLine();
        (*app)->readSettings();
        (*app)->installEventFilter(&watch);
        setConnectionLossPing({});
        TTerminalThread::setHandshakeTimeout(5);
    }
    ~Client() { setConnectionLossPing({}); }
};

ts::Script accepted(uint8_t kind = 1) {
    ts::Script s;
    s.expectHello([kind](const ts::BrokerHello& h) {
         if (h.kind != kind) throw ts::ScriptError("kind " + std::to_string(h.kind));
     }).reply(ts::BrokerReply::accept());
    return s;
}

TEST(Session, ConnectsOverAnAlternateAnnouncesItselfAndEndsOnQuit) {
    ts::Script script = accepted();
    // The server speaks within the client's exchanges: the quit comes before the answer.
    script.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted)
        .send(ts::Message{1, ts::kQuit, {}})
        .expectClosed();
    ts::Server server(std::move(script));
    server.start();
    Client client("server=127.0.0.1\nport=" + std::to_string(closedPort()) +
                  "\nserver1=127.0.0.1\nport1=" + std::to_string(server.port()) + "\n");
    (*client.app)->setMainProgram(QStringLiteral("mata010"));
    {
        TTerminal terminal;
        TTerminalMessageHook* hook = terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("MATA010"),
                                                            {QStringLiteral("a"), QStringLiteral("b")}, nullptr,
                                                            false, nullptr, nullptr);
        ASSERT_NE(hook, nullptr);
        EXPECT_FALSE(hook->isMdiSession());
        EXPECT_TRUE(pumpUntil([&] { return terminal.sessionCount() == 0; }));
        EXPECT_EQ(terminal.sessionCount(), 0);
    }
    ts::Result r = server.wait();
    ASSERT_TRUE(r.ok) << r.text();
    const auto& f = r.received.at(0).message.fields;
    ASSERT_EQ(f.size(), 12u);
    EXPECT_EQ(f[0], ts::f::Int(0x4050214));
    EXPECT_EQ(f[1], ts::f::Int(0));
    EXPECT_EQ(f[2], ts::f::String("MATA010"));
    EXPECT_EQ(f[3], ts::f::HandleT(0));
    EXPECT_EQ(f[7].items, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(f[8], ts::f::HandleC(1));
    EXPECT_GT(f[9].integer, 0);
    EXPECT_TRUE(client.boxes.boxes.empty());  // a quit is silent
}

// The server's language letter (ZR_SETLANGUAGE, lower-cased) decides every text from then on: the
// program's own texts and the connection errors alike.
TEST(Session, TheServersLanguageLetterDecidesEveryText) {
    ts::Script script = accepted();
    script.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted)
        // The flush hands the batch to the GUI thread.
        .send({ts::Message{1, ZR_SETLANGUAGE, {ts::f::Char('R')}}, ts::Message{1, ZR_SETLANGUAGE, {ts::f::Char('3')}},
               ts::Message{1, ZR_FLUSHMESSAGES, {}}})
        .expectAnswer(1, {})
        .stall(std::chrono::milliseconds(300))   // the GUI thread runs the batch meanwhile
        .send(ts::Message{1, ts::kQuit, {}})
        .expectClosed();
    ts::Server server(std::move(script));
    server.start();
    Client client("server=127.0.0.1\nport=" + std::to_string(server.port()) + "\n");
    {
        TTerminal terminal;
        terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("MATA010"), {}, nullptr, false, nullptr,
                               nullptr);
        EXPECT_TRUE(pumpUntil([&] { return terminal.sessionCount() == 0; }));
    }
    ts::Result r = server.wait();
    ASSERT_TRUE(r.ok) << r.text();
    EXPECT_EQ((*client.app)->imageRepository()->language(), '3');
    EXPECT_EQ(platform::uiLanguage(), platform::UiLanguage::English);
    EXPECT_EQ(trText("Parâmetros"), "Parameters");
    EXPECT_EQ(brandedText("ERR0001: Falha na execução de programa no Velmoran Derazu."),
              "ERR0001: Failure running a program in KORVA Derazu.");
    EXPECT_STREQ(tConnnErrorException(8, "here", 1).text(), "Communication error: Sync error");
    (*client.app)->imageRepository()->setLanguage(0);
}

TEST(Session, UnreachableServerEndsWithErr0002NamingTheConfiguredServer) {
    const uint16_t port = closedPort();
    Client client("server=127.0.0.1\nport=" + std::to_string(port) + "\n");
    TTerminal terminal;
    terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("X"), {}, nullptr, false, nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return terminal.sessionCount() == 0; }));
    ASSERT_EQ(client.boxes.boxes.size(), 1u);
    const QString text = client.boxes.boxes[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("ERR0002: "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Server = 127.0.0.1\nPort = %1").arg(port))) << text.toStdString();
}

TEST(Session, PulsesFollowTheServersTimeOutAndABadAnswerEndsTheSession) {
    std::vector<Clock::time_point> pulses;
    ts::Script script = accepted();
    script.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted)
        .send(ts::Message{1, ZR_SETPULSETIMEOUT, {ts::f::Int(2)}})
        .expectAck(1)
        .answer(1)
        .timeout(6000ms)
        .expect(ZR_PULSESERVER, 1)
        .call("first pulse", [&](ts::Session&) { pulses.push_back(Clock::now()); })
        .answer(1, {ts::f::String("OK")})
        .expect(ZR_PULSESERVER, 1)
        .call("second pulse", [&](ts::Session&) { pulses.push_back(Clock::now()); })
        .answer(1, {ts::f::String("NO")})
        .expectClosed();
    ts::Server server(std::move(script));
    server.start();
    Client client("server=127.0.0.1\nport=" + std::to_string(server.port()) + "\n");
    int pings = 0;
    setConnectionLossPing([&](const std::string& host, std::string& out, int count) {
        ++pings;
        EXPECT_EQ(host, "127.0.0.1");
        EXPECT_EQ(count, 3);
        out = "3 packets transmitted, 3 received";
        return true;
    });
    TTerminal terminal;
    terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("X"), {}, nullptr, false, nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return terminal.sessionCount() == 0; }, 30s));
    ts::Result r = server.wait();
    ASSERT_TRUE(r.ok) << r.text();
    ASSERT_EQ(pulses.size(), 2u);
    const double gap = std::chrono::duration<double>(pulses[1] - pulses[0]).count();
    EXPECT_GT(gap, 1.7);
    EXPECT_LT(gap, 3.5);
    ASSERT_EQ(client.boxes.boxes.size(), 1u);
    const std::string text = client.boxes.boxes[0].text.toStdString();
    EXPECT_NE(text.find("\nServer = 127.0.0.1\nPort = " + std::to_string(server.port()) + "\r"), std::string::npos);
    EXPECT_NE(text.find("\n\nPing test result:3 packets transmitted"), std::string::npos) << text;
    EXPECT_EQ(pings, 1);
}

// The main session is redirected by the broker of the first server to a second server; the first
// server then takes the session that the second one opens (ZR_CREATESESSION) and quits it. Its
// end reaches the second server once as ZR_MDISESSIONS_REMOVE.
TEST(Session, ASessionOpenedByTheServerRunsOnItsOwnThreadAndItsEndIsReportedOnce) {
    ts::Script mainScript = accepted();
    mainScript.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted)
        .send(ts::Message{1,
                          ZR_CREATESESSION | BIT_COMMIT,
                          {ts::f::String("VENDAS"), ts::f::HandleC(0), ts::f::String("MATA410"),
                           ts::f::StringList({"x"}), ts::f::String("chave")}})
        .expectAnswer(1, {})
        .answer(1)
        .expect(ZR_MDISESSIONS_REMOVE | BIT_COMMIT, 1, ts::parseKinds("String"),
                std::vector<ts::Field>{ts::f::String("VENDAS")})
        .stall(500ms)
        .send(ts::Message{1, ts::kQuit, {}})
        .expectClosed();
    ts::Server mainServer(std::move(mainScript));
    mainServer.start();

    ts::Script first;
    first.expectHello()
        .reply(ts::BrokerReply::redirect("127.0.0.1", mainServer.port()))
        .expectByte(1)
        .accept()
        .expectHello([](const ts::BrokerHello& h) {
            if (h.kind != 12) throw ts::ScriptError("kind " + std::to_string(h.kind));
        })
        .reply(ts::BrokerReply::accept())
        .expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted)
        .send(ts::Message{1, ts::kQuit, {}})
        .expectClosed();
    ts::Server firstServer(std::move(first), {.ipv6 = false, .acceptFirst = true});
    firstServer.start();

    Client client("server=127.0.0.1\nport=" + std::to_string(firstServer.port()) + "\n");
    TTerminal terminal;
    terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("X"), {}, nullptr, false, nullptr, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return terminal.sessionCount() == 0; }, 30s));
    ts::Result m = mainServer.wait();
    EXPECT_TRUE(m.ok) << m.text();
    ts::Result f = firstServer.wait();
    EXPECT_TRUE(f.ok) << f.text();
    ASSERT_EQ(f.received.size(), 1u);
    EXPECT_EQ(f.received[0].message.fields[2], ts::f::String("MATA410"));
    EXPECT_EQ(f.received[0].message.fields[8], ts::f::HandleC(2));  // the second session's number
    EXPECT_TRUE(client.boxes.boxes.empty());
}

// ---- the session hook without a server ----

class Offered : public TMessageHook {
public:
    Offered(TTerminalMessageHook& session, int slot, std::vector<int>& log)
        : TMessageHook(1, static_cast<TMessageHook*>(&session)), m_slot(slot), m_log(log) {}
    void ExecMessage(TReceiveMessage*) override { m_log.push_back(m_slot); }

private:
    int m_slot;
    std::vector<int>& m_log;
};

class Leaf : public TMessageHook {
public:
    using TMessageHook::TMessageHook;
    std::vector<uint16_t> codes;
    void ExecMessage(TReceiveMessage* m) override { codes.push_back(m->code); }
};

TEST(SessionHook, OffersInTheFixedOrderFreesHooksAndDropsUnknownIds) {
    AppEnv env;
    AppHolder app({"/opt/lf/lumenfront", "-m"}, env.socket());
    std::vector<int> offers;
    for (int slot = 0; slot < TTerminalMessageHook::SubHookCount; ++slot)
        TTerminalMessageHook::setSubHookMaker(static_cast<TTerminalMessageHook::SubHook>(slot),
                                              [slot, &offers](TTerminalMessageHook& s) {
                                                  return new Offered(s, slot, offers);
                                              });
    {
        TTerminal terminal;
        TTerminalMessageHook hook(&terminal, nullptr, nullptr, QStringLiteral("P"), {}, QString());
        MESSAGE_ZR_SETTEXT text(1);
        hook.ExecMessage(&text);
        std::vector<int> expected;
        for (int slot = 0; slot < TTerminalMessageHook::SubHookCount; ++slot) expected.push_back(slot);
        EXPECT_EQ(offers, expected);
        EXPECT_EQ(hook.findObjectHook(1), nullptr);

        QPointer<Leaf> leaf = new Leaf(7, static_cast<TMessageHook*>(&hook));
        MESSAGE_ZR_SETTEXT toLeaf(7);
        hook.ExecMessage(&toLeaf);
        ASSERT_TRUE(leaf);
        EXPECT_EQ(leaf->codes, (std::vector<uint16_t>{ZR_SETTEXT}));
        TReceiveMessage freeCommit(7, ZR_FREE | BIT_COMMIT);
        hook.ExecMessage(&freeCommit);  // goes to the hook itself
        ASSERT_TRUE(leaf);
        EXPECT_EQ(leaf->codes.back(), ZR_FREE | BIT_COMMIT);
        TReceiveMessage freeIt(7, ZR_FREE);
        hook.ExecMessage(&freeIt);
        EXPECT_FALSE(leaf);
        MESSAGE_ZR_SETTEXT nobody(99);
        offers.clear();
        hook.ExecMessage(&nobody);  // dropped
        EXPECT_TRUE(offers.empty());
    }
    for (int slot = 0; slot < TTerminalMessageHook::SubHookCount; ++slot)
        TTerminalMessageHook::setSubHookMaker(static_cast<TTerminalMessageHook::SubHook>(slot), {});
}

// ---- helper threads ----

class Slow : public TSendMessage {
public:
    static inline std::atomic<int> gone{0};
    explicit Slow(int ms) : TSendMessage(1, 0x0001, 0), m_ms(ms) {}
    ~Slow() override {
        if (m_ms) std::this_thread::sleep_for(std::chrono::milliseconds(m_ms));
        ++gone;
    }

private:
    int m_ms;
};

// A stop that comes before the thread has begun running (an application that ends at once) still
// ends it: the start must not overwrite the stop.
TEST(Collector, AStopRightAfterTheStartEndsTheThread) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread cycles([&] {
        for (int i = 0; i < 200; ++i) {
            TGarbageCollectorThread collector;
            collector.start();
            collector.stop(60000);
        }
        done.set_value();
    });
    const bool ended = finished.wait_for(60s) == std::future_status::ready;
    EXPECT_TRUE(ended) << "a collector did not stop";
    if (ended) cycles.join();
    else cycles.detach();   // the process ends with the failure
}

TEST(Collector, DeletesWithinARoundBoundsAPassAndLeavesWhatIsHandedOverWhileStopping) {
    Slow::gone = 0;
    TGarbageCollectorThread collector;
    collector.start();
    auto* twice = new Slow(0);
    collector.enqueue(twice);
    collector.enqueue(twice);  // queued twice, deleted once
    collector.enqueue(nullptr);
    const auto begin = Clock::now();
    while (Slow::gone.load() < 1 && Clock::now() - begin < 5s) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(Slow::gone.load(), 1);
    EXPECT_LT(Clock::now() - begin, 2500ms);
    collector.stop();

    // A short pass bound: the first pass stops early and the next rounds take the rest.
    Slow::gone = 0;
    TGarbageCollectorThread bounded;
    bounded.setTiming(20ms, 30ms);
    for (int i = 0; i < 40; ++i) bounded.enqueue(new Slow(5));
    bounded.start();
    const auto start = Clock::now();
    while (Slow::gone.load() == 0 && Clock::now() - start < 5s) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(25ms);  // the first pass has ended, the next has not begun
    EXPECT_LT(Slow::gone.load(), 40);
    while (Slow::gone.load() < 40 && Clock::now() - start < 10s) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(Slow::gone.load(), 40);
    bounded.stop();
    Slow left(0);
    bounded.enqueue(&left);  // stopped: kept, never deleted
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(Slow::gone.load(), 40);
}

TEST(Latency, ParsesWindowsAndLinuxSummaries) {
    struct Case {
        std::string output;
        std::string line;  // "" = no match
    };
    const std::vector<Case> cases = {
        {"    Packets: Sent = 10, Received = 10, Lost = 0 (0% loss),\n"
         "    Minimum = 1ms, Maximum = 3ms, Average = 2ms\n",
         "1,3,2,0\n"},
        {"    Pacotes: Enviados = 10, Recebidos = 10, Perdidos = 0 (0% de perda),\n"
         "    M\xEDnimo = 1ms, M\xE1ximo = 3ms, M\xE9" "dia = 2ms\n",
         "1,3,2,0\n"},
        {"    Pacotes: Enviados = 10, Recebidos = 10, Perdidos = 0 (0% de perda),\n"
         "    M\xA1nimo = 1ms, M\xA0ximo = 3ms, M\x82" "dia = 2ms\n",
         "1,3,2,0\n"},
        {"--- 10.0.0.1 ping statistics ---\n10 packets transmitted, 8 received, 20% packet loss, time 9012ms\n"
         "rtt min/avg/max/mdev = 0.6/2.4/3.5/0.2 ms\n",
         "1,4,2,2\n"},
        {"ping: unknown host\n", ""},
    };
    for (const Case& c : cases) {
        std::string line = "x,";
        const bool ok = TKorvingThread::parsePing(c.output, line);
        EXPECT_EQ(ok, !c.line.empty()) << c.output;
        EXPECT_EQ(line, ok ? "x," + c.line : "x,") << c.output;
    }
}

TEST(Latency, GoAheadMeasuresHandsOverLinesAndStopsForGoodOnAnError) {
    TKorvingThread refused;
    refused.setStep(5ms);
    refused.start();
    refused.serverGoAhead(0, "h", 1);  // 0 or a non-number: off for good
    EXPECT_TRUE(refused.wait(QDeadlineTimer(5000)));
    EXPECT_EQ(refused.state(), TKorvingThread::Stopped);

    TKorvingThread logger;
    logger.setStep(5ms);
    std::atomic<int> runs{0};
    logger.setPingRunner([&](const std::string& host, std::string& out, int count) {
        EXPECT_EQ(host, "srv");
        EXPECT_EQ(count, 10);
        out = ++runs == 1 ? "10 packets transmitted, 10 received\nrtt min/avg/max/mdev = 1/2/3/0 ms\n" : "garbage";
        return true;
    });
    logger.start();
    logger.serverGoAhead(1, "srv", 42);
    auto waitFor = [&](int state) {
        const auto end = Clock::now() + 10s;
        while (logger.state() != state && Clock::now() < end) std::this_thread::sleep_for(1ms);
        return logger.state() == state;
    };
    ASSERT_TRUE(waitFor(TKorvingThread::LineReady));
    EXPECT_EQ(logger.ownerThread(), 42u);
    EXPECT_EQ(logger.line().substr(logger.line().size() - 8), std::string("1,3,2,0\n"));
    logger.lineSent(1);
    ASSERT_TRUE(waitFor(TKorvingThread::LineReady));  // the next run cannot be parsed
    EXPECT_NE(logger.line().find(" #parse error\n[BEGIN PING DUMP]\ngarbage[END PING DUMP]\n"), std::string::npos);
    logger.lineSent(1);
    EXPECT_TRUE(logger.wait(QDeadlineTimer(5000)));
    EXPECT_EQ(logger.state(), TKorvingThread::Stopped);
}

} // namespace

namespace {

// execInServer: the server's answer; an interrupted wait (an MDI session has gone) gives an empty
// list, not the previous answer.
TEST(SessionHook, ExecInServerAnswersAndAnInterruptedWaitGivesNothing) {
    const auto kExec = ts::parseKinds("String");
    ts::Script script = accepted();
    script.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted)
        .answer(1)
        .expect(ZR_EXECINSERVER | BIT_COMMIT, 1, kExec, std::vector<ts::Field>{ts::f::String("U_SOMA(1)")})
        .answer(1, {ts::f::StringList({"2", "ok"})})
        .expect(ZR_EXECINSERVER | BIT_COMMIT, 1, kExec, std::vector<ts::Field>{ts::f::String("U_DEMORA()")})
        .stall(400ms)
        .answer(1, {ts::f::StringList({"tarde"})})
        .expect(ZR_MDISESSIONS_REMOVE | BIT_COMMIT, 1, kExec, std::vector<ts::Field>{ts::f::String("OUTRA")})
        .send(ts::Message{1, ts::kQuit, {}})
        .expectClosed();
    ts::Server server(std::move(script));
    server.start();
    Client client("server=127.0.0.1\nport=" + std::to_string(server.port()) + "\n");
    TTerminal terminal;
    TTerminalMessageHook* hook =
        terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("X"), {}, nullptr, false, nullptr, nullptr);
    EXPECT_EQ(hook->execInServer(QStringLiteral("U_SOMA(1)")), (QStringList{QStringLiteral("2"), QStringLiteral("ok")}));
    QTimer::singleShot(100, hook, [hook] {
        QCoreApplication::postEvent(hook, new TTerminalRemoveMDISessionEvent(QStringLiteral("OUTRA")));
    });
    const auto begin = Clock::now();
    EXPECT_TRUE(hook->execInServer(QStringLiteral("U_DEMORA()")).isEmpty());
    EXPECT_LT(Clock::now() - begin, 350ms);  // ended by the interruption, not by the late answer
    EXPECT_TRUE(pumpUntil([&] { return terminal.sessionCount() == 0; }));
    ts::Result r = server.wait();
    EXPECT_TRUE(r.ok) << r.text();
}

} // namespace

namespace {

// What the controller shows when a session ends: the main session's text as it is, an MDI
// session's under its workspace line (ERR0028 when the text is empty), nothing without a text.
TEST(Terminal, TheEndOfASessionShowsItsTextByKind) {
    Client client("server=127.0.0.1\nport=1\n");
    struct Case {
        int session;
        const char* text;
        const char* file;
        int line;
        const char* shown;  // null: no box
    };
    const std::vector<Case> cases = {
        {1, "ERR0004: caiu", nullptr, 0, "ERR0004: caiu"},
        {3, "ERR0004: caiu", "tx.cpp", 12, "Workspace 3\nERR0004: caiu\nLinha 12 Arquivo tx.cpp"},
        {4, "", nullptr, 0, "ERR0028: Falha de execução no Workspace = 4\n"},
        {5, nullptr, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        client.boxes.boxes.clear();
        TTerminal terminal;
        QCoreApplication::postEvent(&terminal, new TTerminalQuitEvent(c.session, c.text, c.file, c.line));
        pumpUntil([] { return false; }, 30ms);
        if (!c.shown) {
            EXPECT_TRUE(client.boxes.boxes.empty());
            continue;
        }
        ASSERT_EQ(client.boxes.boxes.size(), 1u) << c.session;
        EXPECT_EQ(client.boxes.boxes[0].text.toStdString(), c.shown);
    }
}

std::string program() { return std::string(std::getenv("LF_BINARY_DIR")) + "/apps/lumenfront/lumenfront"; }

// The program itself: its main session runs against the server, and the server's quit ends the
// process with 0.
TEST(Program, TheEndOfTheMainSessionEndsTheProgram) {
    ts::Script script = accepted();
    script.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted)
        .send(ts::Message{1, ts::kQuit, {}})
        .expectClosed();
    ts::Server server(std::move(script));
    server.start();
    AppEnv env;
    env.writeIni("[config]\nlatencylog=0\n[drivers]\nactive=tcp\n[tcp]\nserver=127.0.0.1\nport=" +
                 std::to_string(server.port()) + "\n");
    const int status = childproc::run({program(), "-m", "-Q", "-P=mata010"}, env.dir + "/out.txt", "", 30000);
    EXPECT_EQ(status, 0) << readAll(env.dir + "/out.txt");
    ts::Result r = server.wait();
    EXPECT_TRUE(r.ok) << r.text();
    ASSERT_EQ(r.received.size(), 1u);
    EXPECT_EQ(r.received[0].message.fields[2], ts::f::String("MATA010"));
}

} // namespace
