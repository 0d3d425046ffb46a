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
#include "lib_base/assertion.h"
#include "remote/session/connection_socket.h"
#include "remote/session/terminal.h"
#include "remote/session/terminal_hook.h"
#include "tests/remote/app/apptest.h"
#include "tests/server/server.h"
#include "tests/support/childproc.h"
#include "tests/support/loopback.h"
#include "tests/support/qtpump.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

#include <QCoreApplication>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace session_terminal_test {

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

    explicit Client(const std::string& connectionSection, const std::string& config = "") {
        env.writeIni("[config]\nlatencylog=0\n" + config + "[drivers]\nactive=TCP\n[tcp]\n" + connectionSection);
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
        .send(ts::Message{1, wire::ZR_QUIT, {}})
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
        .send(ts::Message{1, wire::ZR_QUIT, {}})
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
    // The configured server and port, then the cause (Err0002SaysWhyTheConnectionFailed).
    EXPECT_TRUE(text.contains(QStringLiteral("\nServer = 127.0.0.1\nPort = %1\n").arg(port))) << text.toStdString();
}

TEST(Session, PulsesFollowTheServersTimeOutAndABadAnswerEndsTheSession) {
    std::vector<Clock::time_point> pulses;
    ts::Script script = accepted();
    script.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted)
        .send(ts::Message{1, ZR_SETPULSETIMEOUT, {ts::f::Int(2)}})
        .expectAck(1)
        .answer(1)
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
    // The ping (seconds long for a host that does not answer) does not hold the error back: it
    // ends only once the box is up, and its result follows in the error log.
    std::atomic<int> pings{0};
    std::atomic<bool> boxUp{false}, pinged{false};
    setConnectionLossPing([&](const std::string& host, std::string& out, int count) {
        ++pings;
        EXPECT_EQ(host, "127.0.0.1");
        EXPECT_EQ(count, 3);
        for (auto end = Clock::now() + 10s; !boxUp && Clock::now() < end;) std::this_thread::sleep_for(5ms);
        out = "3 packets transmitted, 3 received";
        pinged = true;
        return true;
    });
    std::vector<QString> boxes;
    bool pingedBeforeTheBox = true;
    setBoxShower([&](TBoxKind, QWidget*, const QString&, const QString& text, int, int) {
        pingedBeforeTheBox = pinged;
        boxes.push_back(text);
        boxUp = true;
        return 1;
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
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(pingedBeforeTheBox);
    const std::string text = boxes[0].toStdString();
    EXPECT_NE(text.find("\nServer = 127.0.0.1\nPort = " + std::to_string(server.port()) + "\r"), std::string::npos);
    // The ping's result is for the error log, not the box.
    EXPECT_EQ(text.find("Ping test result"), std::string::npos) << text;
    EXPECT_EQ(pings, 1);
    const std::string log = readAll((*client.app)->errorLogFileName());
    EXPECT_NE(log.find("Ping test result:3 packets transmitted"), std::string::npos) << log;
    EXPECT_LT(log.find("Server = 127.0.0.1"), log.find("Ping test result")) << log;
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
        .send(ts::Message{1, wire::ZR_QUIT, {}})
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
        .send(ts::Message{1, wire::ZR_QUIT, {}})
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

// Deleted by a collector: it says so, holds the pass until the test lets it go, and then takes a
// little longer than the shortest pass bound (1 ms) still, so that the pass ends after it.
class Held : public Slow {
public:
    Held(std::atomic<bool>& entered, std::atomic<bool>& letGo) : Slow(0), m_entered(entered), m_letGo(letGo) {}
    ~Held() override {
        m_entered = true;
        while (!m_letGo.load()) std::this_thread::yield();
        std::this_thread::sleep_for(2ms);
    }

private:
    std::atomic<bool>& m_entered;
    std::atomic<bool>& m_letGo;
};

// Records the collector's state at its deletion: a round's deletion sees it collecting, the stop's
// clean-up sees the stop.
class Witness : public Slow {
public:
    Witness(const TGarbageCollectorThread& collector, std::atomic<int>& seen)
        : Slow(0), m_collector(collector), m_seen(seen) {}
    ~Witness() override { m_seen = m_collector.state(); }

private:
    const TGarbageCollectorThread& m_collector;
    std::atomic<int>& m_seen;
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

    // A short pass bound: the first pass stops after the object that outlasted it, the rest goes
    // back to the queue, and the next round takes it.
    Slow::gone = 0;
    TGarbageCollectorThread bounded;
    bounded.setTiming(20ms, 1ms);
    std::atomic<bool> entered{false}, letGo{false};
    bounded.enqueue(new Held(entered, letGo));
    for (int i = 0; i < 39; ++i) bounded.enqueue(new Slow(0));
    bounded.start();
    ASSERT_TRUE(pumpUntil([&] { return entered.load(); }, kClientLimit));
    // The next round waits to be woken, so that the test sees the collector between the passes.
    bounded.setTiming(std::chrono::hours(1), std::chrono::hours(1));
    letGo = true;
    ASSERT_TRUE(pumpUntil([&] { return bounded.beginMove(); }, kClientLimit));  // idle: the pass is over
    EXPECT_EQ(Slow::gone.load(), 1);
    EXPECT_EQ(bounded.queued(), 39u);
    // A long hand-over wakes the next round, which takes the rest first.
    const auto backlog = static_cast<int>(TGarbageCollectorThread::HurryBacklog);
    for (int i = 0; i < backlog; ++i) bounded.enqueue(new Slow(0));
    bounded.endMove();
    EXPECT_TRUE(pumpUntil([&] { return Slow::gone.load() == 40 + backlog; }, kClientLimit)) << Slow::gone.load();
    bounded.stop();
    Slow left(0);
    bounded.enqueue(&left);  // stopped (the thread has ended): kept, never deleted
    EXPECT_EQ(Slow::gone.load(), 40 + backlog);
    EXPECT_EQ(bounded.queued(), 1u);
}

// A hand-over that leaves a long queue does not wait for the next round; what was queued before a
// stop is deleted by the stop, so nothing released is left behind when the program ends.
TEST(Collector, ALongHandOverIsDeletedAtOnceAndAStopDeletesWhatWasQueued) {
    Slow::gone = 0;
    TGarbageCollectorThread collector;
    collector.setTiming(60s, 5s);
    collector.start();
    ASSERT_TRUE(pumpUntil([&] { return collector.state() == TGarbageCollectorThread::Idle; }));
    const auto count = static_cast<int>(TGarbageCollectorThread::HurryBacklog);
    ASSERT_TRUE(collector.beginMove());
    for (int i = 0; i < count; ++i) collector.enqueue(new Slow(0));
    collector.endMove();
    const auto begin = Clock::now();
    while (Slow::gone.load() < count && Clock::now() - begin < 5s) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(Slow::gone.load(), count);
    // A short hand-over waits for the round (a minute away): the stop deletes it, no round.
    ASSERT_TRUE(pumpUntil([&] { return collector.state() == TGarbageCollectorThread::Idle; }));
    ASSERT_TRUE(collector.beginMove());
    std::atomic<int> seen{-1};
    collector.enqueue(new Slow(0));
    collector.enqueue(new Slow(0));
    collector.enqueue(new Witness(collector, seen));
    collector.endMove();
    EXPECT_EQ(collector.queued(), 3u);
    collector.stop();
    EXPECT_EQ(Slow::gone.load(), count + 3);
    EXPECT_EQ(seen.load(), TGarbageCollectorThread::StopRequested);
}

// A hand-over of few objects that hold a megabyte is deleted at once, not at the next round (what
// a message holds is given back when it is done).
TEST(Collector, AHandOverHoldingAMegabyteIsDeletedAtOnce) {
    Slow::gone = 0;
    TGarbageCollectorThread collector;
    collector.setTiming(60s, 5s);
    collector.start();
    ASSERT_TRUE(pumpUntil([&] { return collector.state() == TGarbageCollectorThread::Idle; }));
    ASSERT_TRUE(collector.beginMove());
    for (int i = 0; i < 2; ++i) {
        auto* m = new Slow(0);
        m->bytes = uint32_t(TGarbageCollectorThread::HurryBytes / 2);
        collector.enqueue(m);
    }
    EXPECT_EQ(collector.queuedBytes(), TGarbageCollectorThread::HurryBytes);
    collector.endMove();
    EXPECT_TRUE(pumpUntil([&] { return Slow::gone.load() == 2; }, 5s));
    EXPECT_EQ(collector.queuedBytes(), 0u);
    collector.stop();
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

// The server's interval between two measurements (its answers to ZR_SENDPINGINFO): at least a
// second (0 or less would ping without a pause), at most a day.
TEST(Latency, TheServersIntervalIsBounded) {
    struct Case {
        int given, taken;
    };
    for (const Case& c : {Case{0, 1}, Case{-5, 1}, Case{2147483647, 86400}, Case{300, 300}}) {
        SCOPED_TRACE(c.given);
        TKorvingThread logger;
        logger.lineSent(c.given);
        EXPECT_EQ(logger.interval(), c.taken);
        if (c.given >= 1) {
            TKorvingThread other;
            other.serverGoAhead(c.given, "srv", 1);
            EXPECT_EQ(other.interval(), c.taken);
        }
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
// list, not the previous answer. The server keeps the announcement open, as a real one does: the
// requests go out inside its exchange. (Answered at once, its answer and the first request's cross,
// and both name object 1: nothing tells them apart.)
TEST(SessionHook, ExecInServerAnswersAndAnInterruptedWaitGivesNothing) {
    const auto kExec = ts::parseKinds("String");
    ts::Script script = accepted();
    script.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted)
        .expect(ZR_EXECINSERVER | BIT_COMMIT, 1, kExec, std::vector<ts::Field>{ts::f::String("U_SOMA(1)")})
        .answer(1, {ts::f::StringList({"2", "ok"})})
        .expect(ZR_EXECINSERVER | BIT_COMMIT, 1, kExec, std::vector<ts::Field>{ts::f::String("U_DEMORA()")})
        .stall(400ms)
        .answer(1, {ts::f::StringList({"tarde"})})
        .expect(ZR_MDISESSIONS_REMOVE | BIT_COMMIT, 1, kExec, std::vector<ts::Field>{ts::f::String("OUTRA")})
        .send(ts::Message{1, wire::ZR_QUIT, {}})
        .expectClosed();
    ts::Server server(std::move(script));
    server.start();
    Client client("server=127.0.0.1\nport=" + std::to_string(server.port()) + "\n");
    TTerminal terminal;
    TTerminalMessageHook* hook =
        terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("X"), {}, nullptr, false, nullptr, nullptr);
    const QPointer<TTerminalMessageHook> alive(hook);
    EXPECT_EQ(hook->execInServer(QStringLiteral("U_SOMA(1)")), (QStringList{QStringLiteral("2"), QStringLiteral("ok")}));
    ASSERT_TRUE(alive) << "the session ended in the first request; server: " << server.wait().text();
    QTimer::singleShot(100, hook, [hook] {
        QCoreApplication::postEvent(hook, new TTerminalRemoveMDISessionEvent(QStringLiteral("OUTRA")));
    });
    // Ended by the interruption: the late answer would have given "tarde".
    EXPECT_TRUE(hook->execInServer(QStringLiteral("U_DEMORA()")).isEmpty());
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
    // A sanitizer build's process may take long to start on a loaded machine: its first connection
    // is waited for up to a minute (the wait ends when it comes).
    ts::Script script;
    script.timeout(60s).accept();
    script.expectHello().reply(ts::BrokerReply::accept());
    script.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted)
        .send(ts::Message{1, wire::ZR_QUIT, {}})
        .expectClosed();
    ts::Server server(std::move(script), ts::Server::Options{false, false});
    server.start();
    AppEnv env;
    env.writeIni("[config]\nlatencylog=0\n[drivers]\nactive=tcp\n[tcp]\nserver=127.0.0.1\nport=" +
                 std::to_string(server.port()) + "\n");
    const int status = childproc::run({program(), "-m", "-Q", "-P=mata010"}, env.dir + "/out.txt", "", 120000);
    EXPECT_EQ(status, 0) << readAll(env.dir + "/out.txt");
    ts::Result r = server.wait(60s);
    EXPECT_TRUE(r.ok) << r.text();
    ASSERT_EQ(r.received.size(), 1u);
    EXPECT_EQ(r.received[0].message.fields[2], ts::f::String("MATA010"));
}

// An HTTP server on 127.0.0.1 that answers one GET after a pause: the request is still on the
// network access manager's thread, whose event loop runs meanwhile, while the GUI thread waits.
struct SlowHttp {
    int port = 0;
    int listener = -1;
    std::string request;  // what came (see served)
    std::thread thread;

    SlowHttp() {
        listener = listenOnLoopback(&port);
        thread = std::thread([this] {
            pollfd waiting{listener, POLLIN, 0};
            if (::poll(&waiting, 1, 60000) != 1) return;
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0) return;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd in{fd, POLLIN, 0};
                if (::poll(&in, 1, 10000) != 1) break;
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, static_cast<size_t>(n));
            }
            std::this_thread::sleep_for(300ms);
            const std::string reply =
                "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\nConnection: close\r\n\r\nlento";
            (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(fd);
        });
    }
    ~SlowHttp() {
        served();
        ::close(listener);
    }
    // What came, once the server has answered (or given up).
    const std::string& served() {
        if (thread.joinable()) thread.join();
        return request;
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/devagar"; }
};

// The server's HTTP request, carried out on the network access manager's thread, and then its quit:
// the program ends by that quit, with 0. (Qt runs the application's event notification on that
// thread too: it must neither take the quit for its own loop nor touch the flags the GUI thread
// sets - the thread checker build reports the latter and ends with 66.)
TEST(Program, AnHttpRequestAndThenTheServersQuitEndTheProgram) {
    SlowHttp web;
    ts::Script script;
    script.timeout(60s).accept();
    script.expectHello().reply(ts::BrokerReply::accept());
    script.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted)
        .send(ts::Message{1, ZR_HTTPCGET,
                          {ts::f::String(web.url()), ts::f::String(""), ts::f::Int(10), ts::f::StringList({})}})
        .expectAnswer(1, ts::parseKinds("String String Int String"))
        .send(ts::Message{1, wire::ZR_QUIT, {}})
        .expectClosed();
    ts::Server server(std::move(script), ts::Server::Options{false, false});
    server.start();
    AppEnv env;
    env.writeIni("[config]\nlatencylog=0\n[drivers]\nactive=tcp\n[tcp]\nserver=127.0.0.1\nport=" +
                 std::to_string(server.port()) + "\n");
    // The desktop's proxy is not asked for the loopback server.
    const char* noProxy = std::getenv("no_proxy");
    const std::string savedNoProxy = noProxy ? noProxy : "";
    ::setenv("no_proxy", "127.0.0.1", 1);
    const int status = childproc::run({program(), "-m", "-Q", "-P=mata010"}, env.dir + "/out.txt", "", 120000);
    if (noProxy) ::setenv("no_proxy", savedNoProxy.c_str(), 1);
    else ::unsetenv("no_proxy");
    EXPECT_EQ(status, 0) << readAll(env.dir + "/out.txt");
    ts::Result r = server.wait(60s);
    EXPECT_TRUE(r.ok) << r.text();
    ASSERT_EQ(r.received.size(), 2u);
    const std::vector<ts::Field>& answer = r.received[1].message.fields;
    ASSERT_EQ(answer.size(), 4u);
    EXPECT_EQ(answer[1], ts::f::String("lento"));
    EXPECT_EQ(answer[2], ts::f::Int(200));
    EXPECT_EQ(web.served().rfind("GET /devagar HTTP/1.1\r\n", 0), 0u) << web.request;
}

} // namespace

namespace {

// ---- servers that misbehave ----

// The main session's server: it answers the announcement and the report of the other session's
// end, then one evaluation (the proof that the main session still works after the other one's
// trouble), then waits for the client to close.
ts::Script aliveMain(std::atomic<bool>& removalReported) {
    ts::Script s = accepted();
    s.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted)
        .answer(1)
        .timeout(30s)
        .expect(ZR_MDISESSIONS_REMOVE | BIT_COMMIT, 1, ts::parseKinds("String"),
                std::vector<ts::Field>{ts::f::String("OUTRA")})
        .answer(1)
        .call("removal reported", [&removalReported](ts::Session&) { removalReported = true; })
        .expect(ZR_EXECINSERVER | BIT_COMMIT, 1, ts::parseKinds("String"),
                std::vector<ts::Field>{ts::f::String("U_VIVO()")})
        .answer(1, {ts::f::StringList({"sim"})})
        .expectClosed();
    return s;
}

// The Cancel button of the connecting indication when it is shown; null otherwise.
QPushButton* indicationCancel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("connectingIndication") && w->isVisible())
            return w->findChild<QPushButton*>(QStringLiteral("cancel"));
    return nullptr;
}

// A second session ("OUTRA", number 2) against a server that misbehaves: it ends (or recovers)
// within a bounded time with the text given, and the main session keeps working.
TEST(Session, AMisbehavingServerEndsOrRecoversItsSessionAndTheOtherGoesOn) {
    const std::vector<ts::Kind> kRect = ts::parseKinds("Coords Coords Coords Coords");
    constexpr uint16_t kFailing = ZR_GETCLIENTRECT | BIT_COMMIT;
    struct Case {
        const char* what;
        std::function<void(ts::Script&, std::atomic<bool>&)> serve;  // after the announcement
        int userEnds;        // 1: Cancel of the connecting indication; 2: "Sim" to a waiting window's question
        const char* shown;   // the start of the box of session 2; null: no box
    };
    auto silent = [](ts::Script& s, std::atomic<bool>& there) {
        s.call("silent from here", [&there](ts::Session&) { there = true; }).timeout(20s).expectClosed();
    };
    const std::vector<Case> cases = {
        {"silent during the announcement", [&](ts::Script& s, std::atomic<bool>& t) { silent(s, t); }, 1, nullptr},
        {"silent during a pulse",
         [&](ts::Script& s, std::atomic<bool>& t) {
             s.send(ts::Message{1, ZR_SETPULSETIMEOUT, {ts::f::Int(1)}})
                 .expectAck(1)
                 .answer(1)
                 .expect(ZR_PULSESERVER, 1);
             silent(s, t);
         },
         2, nullptr},  // the user's own end: no box (its text goes to the error log)
        {"closing mid-pack",
         [](ts::Script& s, std::atomic<bool>& t) {
             t = true;
             s.closeMidFrame({ts::Message{9, ZR_SETTEXT, {ts::f::String("abcdefghijklmnop")}}});
         },
         0, "Workspace 2\nERR0032: "},
        {"a modal message to a missing object",
         [](ts::Script& s, std::atomic<bool>& t) {
             t = true;
             s.send(ts::Message{99, ZR_MESSAGEBOX | BIT_COMMIT,
                                {ts::f::String("Texto"), ts::f::String("Título"), ts::f::Int(4)}})
                 .expectAnswer(99, ts::parseKinds("Int"), std::vector<ts::Field>{ts::f::Int(0)})
                 .send(ts::Message{1, wire::ZR_QUIT, {}})
                 .expectClosed();
         },
         0, nullptr},
        {"a failing handler",
         [&](ts::Script& s, std::atomic<bool>& t) {
             t = true;
             s.send(ts::Message{1, kFailing, {}})
                 .expectAnswer(1, kRect, std::vector<ts::Field>{ts::f::Coords(0), ts::f::Coords(0), ts::f::Coords(0),
                                                               ts::f::Coords(0)})
                 .send(ts::Message{1, wire::ZR_QUIT, {}})
                 .expectClosed();
         },
         0, "ERR0026: ZR_GETCLIENTRECT | BIT_COMMIT\nparede\nSource position 4\njanela.cpp - line 13"},
        // Reported from the session thread to the controller; the session goes on to the quit.
        {"a code this build lacks",
         [](ts::Script& s, std::atomic<bool>& t) {
             t = true;
             s.send(ts::Message{1, wire::ZR_CLICK, {ts::f::Int(5)}})  // a code the client only sends
                 .expectAck(1)
                 .send(ts::Message{1, wire::ZR_QUIT, {}})
                 .expectClosed();
         },
         0, "ZR_CLICK | BIT_COMMIT\nClasse ou método ainda não implementado"},
    };
    TTerminalMessageHook::registerRequest(kFailing, [](TTerminalMessageHook&, TReceiveMessage&) {
        ThrowAssert("janela.cpp", 13, "parede");
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> removalReported{false};
        ts::Server mainServer(aliveMain(removalReported));
        mainServer.start();
        std::atomic<bool> there{false};
        ts::Script otherScript = accepted(1);
        otherScript.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted);
        c.serve(otherScript, there);
        ts::Server otherServer(std::move(otherScript));
        otherServer.start();

        Client client("server=127.0.0.1\nport=" + std::to_string(mainServer.port()) + "\n");
        {
            TTerminal terminal;
            TTerminalMessageHook* main = terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("X"), {},
                                                                nullptr, false, nullptr, nullptr);
            (*client.app)->setPort(otherServer.port());
            terminal.createSession(QStringLiteral("OUTRA"), QStringLiteral("Y"), {}, nullptr, false, nullptr, nullptr);
            ASSERT_NE(terminal.session(2), nullptr);
            ASSERT_TRUE(pumpUntil([&] { return there.load(); }, 10s));
            const auto begin = Clock::now();
            if (c.userEnds == 1) {
                QPushButton* cancel = nullptr;
                ASSERT_TRUE(pumpUntil([&] { return (cancel = indicationCancel()) != nullptr; }, 5s));
                cancel->click();
            }
            if (c.userEnds == 2) terminal.session(2)->endByUser();
            ASSERT_TRUE(pumpUntil([&] { return terminal.session(2) == nullptr; }, 10s));
            EXPECT_LT(Clock::now() - begin, 5s);
            pumpUntil([] { return false; }, 100ms);  // a failure's box comes after its event
            if (c.shown) {
                ASSERT_EQ(client.boxes.boxes.size(), 1u)
                    << (client.boxes.boxes.empty() ? std::string("no box")
                                                   : client.boxes.boxes[0].text.toStdString() + "|" +
                                                         client.boxes.boxes.back().text.toStdString());
                EXPECT_TRUE(client.boxes.boxes[0].text.startsWith(QString::fromUtf8(c.shown)))
                    << client.boxes.boxes[0].text.toStdString();
            } else {
                EXPECT_TRUE(client.boxes.boxes.empty());
            }
            if (c.userEnds == 2) {
                const std::string log = readAll((*client.app)->errorLogFileName());
                EXPECT_NE(log.find("ERR0004: "), std::string::npos) << log;
            }
            // The main session goes on.
            ASSERT_TRUE(pumpUntil([&] { return removalReported.load(); }, 5s));
            EXPECT_EQ(main->execInServer(QStringLiteral("U_VIVO()")), QStringList{QStringLiteral("sim")});
            EXPECT_EQ(terminal.sessionCount(), 1);
        }
        ts::Result o = otherServer.wait();
        EXPECT_TRUE(o.ok) << o.text();
        ts::Result m = mainServer.wait();
        EXPECT_TRUE(m.ok) << m.text();
    }
    TTerminalMessageHook::registerRequest(kFailing, {});
}

// A session that ends on an error of its own finding closes its socket as it finds it: the server
// sees the close while the user still reads the box. Fields that do not fit their message; a message
// the server waits for in the middle of its pack (whose box says so); an answer that answers no
// request.
TEST(Session, TheSocketClosesWhenTheErrorIsFoundAndTheBoxComesAfter) {
    struct Case {
        const char* what;
        std::vector<ts::Message> pack;
        const char* shown;  // the start of the box
        const char* cause;  // what the box says besides
    };
    const std::vector<Case> cases = {
        {"a field cut short", {ts::Message{1, ZR_SETPULSETIMEOUT, {}}}, "ERR0032: ", "\nServer = 127.0.0.1"},
        // A list whose count its message cannot hold (each text takes at least its NUL): corrupt,
        // whatever the count.
        {"a combo list counting more texts than its message holds",
         {ts::Message{9, ZR_SETCOMBOARRAY, {ts::f::Int(3), ts::f::String("a")}}}, "ERR0032: ", "\nServer = 127.0.0.1"},
        {"radio options counting more texts than their message holds",
         {ts::Message{9, ZR_SETRADIOITEMS, {ts::f::Int(1000001), ts::f::String("a")}}}, "ERR0032: ",
         "\nServer = 127.0.0.1"},
        {"tree nodes counting more texts than their message holds",
         {ts::Message{9, ZR_TREEADDTREE, {ts::f::Int(INT32_MAX), ts::f::String("a")}}}, "ERR0032: ",
         "\nServer = 127.0.0.1"},
        {"an answering message before the end of its pack",
         {ts::Message{1, ZR_GETCLIENTRECT | BIT_COMMIT, {}}, ts::Message{9, ZR_SETTEXT, {ts::f::String("x")}}},
         "[tMsgManager::ReceiveAnswer] Message 0x",
         "waits for its answer but is not the last of its pack"},
        {"an answer nobody asked for", {ts::Message{9, wire::ZR_RETURN, {}}},
         "[tMsgManager::ReceiveAnswer] Answer 0x", "answers no request that waits for one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> closed{false};
        ts::Script script = accepted();
        script.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted).send(c.pack).call("until closed", [&](ts::Session& s) {
            while (s.nextOrClose()) {
            }
            closed = true;
        });
        ts::Server server(std::move(script));
        server.start();
        Client client("server=127.0.0.1\nport=" + std::to_string(server.port()) + "\n");
        std::vector<QString> boxes;
        bool closedUnderTheBox = false;
        setBoxShower([&](TBoxKind, QWidget*, const QString&, const QString& text, int, int) {
            boxes.push_back(text);
            closedUnderTheBox = pumpUntil([&] { return closed.load(); }, 10s);
            return 1;
        });
        {
            TTerminal terminal;
            terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("X"), {}, nullptr, false, nullptr,
                                   nullptr);
            ASSERT_TRUE(pumpUntil([&] { return terminal.sessionCount() == 0; }, 30s));
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(closedUnderTheBox);
        EXPECT_TRUE(boxes[0].startsWith(QString::fromUtf8(c.shown))) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains(QString::fromUtf8(c.cause))) << boxes[0].toStdString();
        ts::Result r = server.wait();
        EXPECT_TRUE(r.ok) << r.text();
    }
}

// A server that goes away while the session is idle (its process ended, and its system closed the
// connection) ends the session at once with the connection error, not when the keep-alive or the
// next pulse finds out minutes later.
TEST(Session, AServerThatClosesWhileTheSessionIsIdleEndsItAtOnce) {
    Clock::time_point closedAt;
    std::atomic<bool> closed{false};
    ts::Script script = accepted();
    script.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted)
        .answer(1)
        .stall(300ms)
        .call("closing", [&](ts::Session&) {
            closedAt = Clock::now();
            closed = true;
        })
        .close();
    ts::Server server(std::move(script));
    server.start();
    Client client("server=127.0.0.1\nport=" + std::to_string(server.port()) + "\n");
    TTerminal terminal;
    terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("X"), {}, nullptr, false, nullptr, nullptr);
    // (the keep-alive would take two minutes, the first pulse one)
    ASSERT_TRUE(pumpUntil([&] { return terminal.sessionCount() == 0; }, 40s));
    ASSERT_TRUE(closed.load());
    EXPECT_LT(Clock::now() - closedAt, 15s);
    ASSERT_EQ(client.boxes.boxes.size(), 1u);
    EXPECT_TRUE(client.boxes.boxes[0].text.startsWith(QStringLiteral("ERR0032: "))) << client.boxes.boxes[0].text.toStdString();
    ts::Result r = server.wait();
    EXPECT_TRUE(r.ok) << r.text();
}

// The main session ends while a further session is still connecting to a broker that accepts but
// never replies: the program ends within 2 s (the bound, the wait limit here) - the connecting
// session is given up, its socket closed and its thread joined - instead of when the broker's reply
// time runs out. The server's quit (ZR_QUIT, sent on its own after its request to open the session,
// with the server's default pulse: the request is answered before the start, so the main session
// reads on and the quit first asks the further sessions to go), and a main server that goes away
// while the user's program opens the further session.
TEST(Session, TheMainSessionsEndEndsTheProgramWhileAFurtherSessionStillConnects) {
    enum class How { ServerQuits, MainServerGoes };
    for (How how : {How::ServerQuits, How::MainServerGoes}) {
        SCOPED_TRACE(how == How::ServerQuits ? "the server quits" : "the main server goes");
        std::atomic<bool> brokerHasIt{false};
        std::atomic<bool> ended{false};
        Clock::time_point endedAt{};
        auto waitForTheBroker = [&](ts::Session&) {
            for (int i = 0; i < 2000 && !brokerHasIt; ++i) std::this_thread::sleep_for(10ms);
        };
        auto mark = [&](ts::Session&) {
            endedAt = Clock::now();
            ended = true;
        };
        std::atomic<int> requestAnswers{0};
        ts::Script mainScript = accepted();
        mainScript.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted);
        if (how == How::ServerQuits) {
            mainScript
                .send(ts::Message{1,
                                  ZR_CREATESESSION | BIT_COMMIT,
                                  {ts::f::String("VENDAS"), ts::f::HandleC(0), ts::f::String("MATA410"),
                                   ts::f::StringList({"x"}), ts::f::String("chave")}})
                .call("the further session is connecting", waitForTheBroker)
                .call("quit", [&](ts::Session& s) {
                    mark(s);
                    s.sendPack({ts::Message{1, wire::ZR_QUIT, {}}});
                })
                // the request's answer (before the quit or after it), then nothing until the close
                .call("until closed", [&](ts::Session& s) {
                    while (std::optional<ts::Received> r = s.nextOrClose())
                        if (r->message.code == wire::ZR_RETURN && r->message.objectId == 1) ++requestAnswers;
                        else throw ts::ScriptError("unexpected code " + std::to_string(r->message.code));
                });
        } else {
            mainScript.answer(1).call("the further session is connecting", waitForTheBroker).call("gone", mark).close();
        }
        ts::Server mainServer(std::move(mainScript));
        mainServer.start();
        ts::Script silentBroker;
        silentBroker.timeout(30s).expectHello().call("accepted", [&](ts::Session&) { brokerHasIt = true; }).expectClosed();
        ts::Server broker(std::move(silentBroker));
        broker.start();

        Client client("server=127.0.0.1\nport=" + std::to_string(mainServer.port()) + "\n");
        // The broker's own reply time: far beyond the bound.
        TTerminalThread::setHandshakeTimeout(30);
        TTerminal terminal;
        Clock::time_point goneAt{};
        QTimer look;  // runs in the start's wait as well
        QObject::connect(&look, &QTimer::timeout, [&] {
            // (no session left: the controller has posted the application's quit)
            if (goneAt == Clock::time_point{} && terminal.sessionCount() == 0) goneAt = Clock::now();
        });
        look.start(5);
        terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("X"), {}, nullptr, false, nullptr, nullptr);
        // the further session's broker
        (*client.app)->setPort(broker.port());
        if (how == How::MainServerGoes) {
            ASSERT_TRUE(pumpUntil([&] { return terminal.session(1)->hook()->connection() != nullptr; }));
            // returns once the start is given up
            terminal.createSession(QStringLiteral("VENDAS"), QStringLiteral("MATA410"), {}, nullptr, false, nullptr,
                                   nullptr);
        }
        ASSERT_TRUE(pumpUntil([&] { return ended.load(); }, 30s)) << mainServer.wait(1s).text();
        pumpUntil([&] { return goneAt != Clock::time_point{}; }, 2s);
        ASSERT_NE(goneAt, Clock::time_point{}) << "not ended within 2 s: " << terminal.sessionCount() << " sessions left";
        EXPECT_LE(goneAt - endedAt, 2s);
        EXPECT_EQ(terminal.session(2), nullptr);
        ts::Result m = mainServer.wait(10s);
        EXPECT_TRUE(m.ok) << m.text();
        if (how == How::ServerQuits) {
            EXPECT_EQ(terminal.exitCode(), 0);
            EXPECT_TRUE(client.boxes.boxes.empty());
            EXPECT_EQ(requestAnswers.load(), 1) << "the request to open the session answered once";
        } else {
            EXPECT_EQ(terminal.exitCode(), -1);
            ASSERT_EQ(client.boxes.boxes.size(), 1u);
            EXPECT_TRUE(client.boxes.boxes[0].text.startsWith(QStringLiteral("ERR0032: ")))
                << client.boxes.boxes[0].text.toStdString();
        }
        ts::Result b = broker.wait(10s);
        EXPECT_TRUE(b.ok) << "the broker's connection is closed: " << b.text();
    }
}

// The user ends a main session whose server went silent: the program quits with a failure code;
// the connection-lost text goes to the error log, and no box follows the user's own decision.
TEST(Session, EndingASilentMainSessionQuitsWithAFailureCode) {
    std::atomic<bool> there{false};
    ts::Script script = accepted();
    script.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted)
        .call("silent", [&](ts::Session&) { there = true; })
        .timeout(20s)
        .expectClosed();
    ts::Server server(std::move(script));
    server.start();
    Client client("server=127.0.0.1\nport=" + std::to_string(server.port()) + "\n");
    TTerminal terminal;
    terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("X"), {}, nullptr, false, nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return there.load(); }));
    terminal.session(1)->endByUser();
    ASSERT_TRUE(pumpUntil([&] { return terminal.sessionCount() == 0; }, 5s));
    EXPECT_EQ(terminal.exitCode(), -1);
    EXPECT_TRUE(client.boxes.boxes.empty()) << client.boxes.boxes[0].text.toStdString();
    // The error log has the user's end only, not the error of the wait it cut short.
    const std::string log = readAll((*client.app)->errorLogFileName());
    EXPECT_NE(log.find("ERR0004: "), std::string::npos) << log;
    EXPECT_NE(log.find("\nServer = 127.0.0.1\nPort = " + std::to_string(server.port())), std::string::npos) << log;
    EXPECT_EQ(log.find("ERR0032"), std::string::npos) << log;
    ts::Result r = server.wait();
    EXPECT_TRUE(r.ok) << r.text();
}

// A broker that is slow to answer: the window keeps painting, the connecting indication comes
// after about a second, and its Cancel ends the attempt at once (not at the reply's time-out).
TEST(Session, ConnectingKeepsTheWindowPaintingAndCancelEndsTheAttempt) {
    ts::Script script;
    script.expectHello().timeout(30s).expectClosed();
    ts::Server server(std::move(script));
    server.start();
    Client client("server=127.0.0.1\nport=" + std::to_string(server.port()) + "\n");
    TTerminalThread::setHandshakeTimeout(60);

    class Painted : public QWidget {
    public:
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    };
    Painted window;
    window.resize(200, 100);
    window.show();
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &window, [&] { window.update(); });
    repaint.start(50);
    const auto begin = Clock::now();
    Clock::time_point shownAt{}, cancelledAt{};
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &window, [&] {
        if (shownAt != Clock::time_point{}) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QLatin1String("connectingIndication") || !w->isVisible()) continue;
            shownAt = Clock::now();
            auto* cancel = w->findChild<QPushButton*>(QStringLiteral("cancel"));
            ASSERT_NE(cancel, nullptr);
            cancelledAt = Clock::now();
            cancel->click();
        }
    });
    look.start(20);
    int paintsBefore = window.paints;
    TTerminal terminal;
    terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("X"), {}, nullptr, false, nullptr, nullptr);
    const auto returned = Clock::now();
    look.stop();
    repaint.stop();
    ASSERT_NE(shownAt, Clock::time_point{});
    EXPECT_GE(shownAt - begin, 900ms);
    EXPECT_LT(shownAt - begin, 3s);
    EXPECT_LT(returned - cancelledAt, 2s);
    EXPECT_GT(window.paints - paintsBefore, 5);  // painted while the broker kept it waiting
    ASSERT_TRUE(pumpUntil([&] { return terminal.sessionCount() == 0; }, 5s));
    EXPECT_TRUE(client.boxes.boxes.empty());  // the user's own choice: nothing to report
    EXPECT_EQ(terminal.exitCode(), -1);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), QLatin1String("connectingIndication"));
    TTerminalThread::setHandshakeTimeout(5);
    ts::Result r = server.wait();
    EXPECT_TRUE(r.ok) << r.text();
}

// A quit of the main session while a modal dialog is open closes the dialog without its accept
// action, then ends the session.
TEST(Terminal, AQuitDuringAnOpenDialogRejectsIt) {
    Client client("server=127.0.0.1\nport=1\n");
    TTerminal terminal;
    new TTerminalThread(&terminal, QStringLiteral("MAIN_THREAD"), false);  // registered, never started
    ASSERT_EQ(terminal.sessionCount(), 1);
    QDialog dialog;
    int accepted = 0;
    QObject::connect(&dialog, &QDialog::accepted, [&] { ++accepted; });
    QCoreApplication::postEvent(&terminal, new TTerminalQuitEvent(1, nullptr, nullptr, 0));
    QTimer::singleShot(5000, &dialog, [&] { dialog.done(99); });  // bound
    const int result = dialog.exec();
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(accepted, 0);
    EXPECT_TRUE(pumpUntil([&] { return terminal.sessionCount() == 0; }, 5s));
}

// A broker whose redirects do not end, or that names no valid port: the dialog says why.
TEST(Session, ABrokerThatCannotBeFollowedIsNamedInTheDialog) {
    struct Case {
        const char* what;
        int redirects;      // redirects to the server itself, the last one refused
        const char* port;   // the port text of the last reply; null: the server's own
        const char* cause;
    };
    const Case cases[] = {
        {"invalid port", 1, "porta", "Porta inválida na resposta do broker: 127.0.0.1:porta"},
        {"too many redirects", 9, nullptr, "Redirecionamentos demais do broker (mais de 8), o último para 127.0.0.1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<uint16_t> port{0};
        ts::Script script;
        for (int i = 0; i < c.redirects; ++i) {
            const bool last = i + 1 == c.redirects;
            script.expectHello().call("redirect", [&port, &c, last](ts::Session& s) {
                ts::BrokerReply reply = ts::BrokerReply::redirect("127.0.0.1", port.load());
                if (last && c.port) reply.port = c.port;
                s.reply(reply);
            });
            if (!last) script.expectByte(1).accept();
        }
        script.expectClosed();
        ts::Server server(std::move(script));
        server.start();
        port = server.port();
        Client client("server=127.0.0.1\nport=" + std::to_string(server.port()) + "\n");
        TTerminal terminal;
        terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("X"), {}, nullptr, false, nullptr,
                               nullptr);
        ASSERT_TRUE(pumpUntil([&] { return terminal.sessionCount() == 0; }, 10s));
        ASSERT_EQ(client.boxes.boxes.size(), 1u);
        const std::string text = client.boxes.boxes[0].text.toStdString();
        EXPECT_EQ(text.rfind("ERR0027: ", 0), 0u) << text;
        EXPECT_NE(text.find(std::string("\n") + c.cause), std::string::npos) << text;
        ts::Result r = server.wait(10s);
        EXPECT_TRUE(r.ok) << r.text();
    }
}

}  // namespace

namespace {

// Two network namespaces of this test, joined by a virtual link: the client's side 10.231.0.1, the
// server's 10.231.0.2. vanish() makes the server disappear from the network: a firewall rule in
// its namespace drops everything to and from the client. Deleted with the object.
class NetPair {
public:
    static constexpr const char* ClientAddress = "10.231.0.1";
    static constexpr const char* ServerAddress = "10.231.0.2";
    std::string client, server;
    std::string failure;  // the first command that failed, with its output
    bool ok = false;

    explicit NetPair(const std::string& dir) : m_out(dir + "/netns.txt") {
        const std::string tag = "lf" + std::to_string(::getpid());
        client = tag + "c";
        server = tag + "s";
        ok = run({"ip", "netns", "add", client}) && run({"ip", "netns", "add", server}) &&
             run({"ip", "link", "add", tag + "x", "netns", client, "type", "veth", "peer", "name", tag + "y", "netns",
                  server}) &&
             run({"ip", "-n", client, "addr", "add", std::string(ClientAddress) + "/30", "dev", tag + "x"}) &&
             run({"ip", "-n", server, "addr", "add", std::string(ServerAddress) + "/30", "dev", tag + "y"}) &&
             run({"ip", "-n", client, "link", "set", tag + "x", "up"}) &&
             run({"ip", "-n", server, "link", "set", tag + "y", "up"});
    }
    ~NetPair() {
        std::string ignored;
        for (const std::string& ns : {client, server}) childproc::run({"ip", "netns", "del", ns}, m_out, "", 10000);
    }
    bool vanish() {
        auto nft = [this](std::vector<std::string> args) {
            args.insert(args.begin(), {"ip", "netns", "exec", server, "nft"});
            return run(args);
        };
        return nft({"add", "table", "inet", "lf"}) &&
               nft({"add", "chain", "inet", "lf", "in", "{ type filter hook input priority 0; policy accept; }"}) &&
               nft({"add", "chain", "inet", "lf", "out", "{ type filter hook output priority 0; policy accept; }"}) &&
               nft({"add", "rule", "inet", "lf", "in", "ip", "saddr", ClientAddress, "drop"}) &&
               nft({"add", "rule", "inet", "lf", "out", "ip", "daddr", ClientAddress, "drop"});
    }

private:
    bool run(const std::vector<std::string>& args) {
        const int status = childproc::run(args, m_out, "", 10000);
        if (status == 0) return true;
        if (failure.empty()) {
            for (const std::string& a : args) failure += a + " ";
            failure += "(status " + std::to_string(status) + "): " + readAll(m_out);
        }
        return false;
    }
    std::string m_out;
};

// The calling thread works in the named namespace until the guard goes (threads it starts
// meanwhile stay there).
class InNamespace {
public:
    explicit InNamespace(const std::string& name) {
        m_home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int fd = ::open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        ok = m_home >= 0 && fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0) ::close(fd);
    }
    ~InNamespace() {
        if (m_home >= 0) {
            ::setns(m_home, CLONE_NEWNET);
            ::close(m_home);
        }
    }
    bool ok = false;

private:
    int m_home = -1;
};

// A server that vanishes from the network while the client waits for its answer: its packets are
// dropped, so nothing tells the client - only the keep-alive (shortened by the settings here) ends
// the session, with the connection error. The main session keeps working.
TEST(Session, AServerThatVanishesFromTheNetworkEndsItsSessionThroughTheKeepAlive) {
    AppEnv scratch;
    NetPair net(scratch.dir);
    if (!net.ok) LF_UNAVAILABLE("cannot make the network namespaces: " << net.failure);
    std::atomic<bool> removalReported{false};
    ts::Server mainServer(aliveMain(removalReported));
    mainServer.start();
    std::atomic<bool> vanished{false};
    std::string vanishFailure;
    ts::Script otherScript = accepted(1);
    otherScript.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted)
        .call("vanish", [&](ts::Session&) {
            if (!net.vanish()) vanishFailure = net.failure;
            vanished = true;
        })
        .stall(200ms);
    ts::Server otherServer(std::move(otherScript));
    otherServer.listenOn(NetPair::ServerAddress);
    std::thread([&] {
        InNamespace in(net.server);
        ASSERT_TRUE(in.ok);
        otherServer.start();
    }).join();
    ASSERT_NE(otherServer.port(), 0);

    Client client("server=127.0.0.1\nport=" + std::to_string(mainServer.port()) + "\n",
                  "keepaliveidle=1\nkeepaliveinterval=1\nkeepalivecount=2\n");
    {
        TTerminal terminal;
        TTerminalMessageHook* main = terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("X"), {},
                                                            nullptr, false, nullptr, nullptr);
        (*client.app)->setServer(QString::fromLatin1(NetPair::ServerAddress));
        (*client.app)->setPort(otherServer.port());
        {
            InNamespace in(net.client);  // the session thread started here lives there
            ASSERT_TRUE(in.ok);
            terminal.createSession(QStringLiteral("OUTRA"), QStringLiteral("Y"), {}, nullptr, false, nullptr, nullptr);
        }
        ASSERT_NE(terminal.session(2), nullptr);
        ASSERT_TRUE(pumpUntil([&] { return vanished.load(); }, 10s));
        ASSERT_TRUE(vanishFailure.empty()) << vanishFailure;
        const auto begin = Clock::now();
        ASSERT_TRUE(pumpUntil([&] { return terminal.session(2) == nullptr; }, 20s));
        EXPECT_LT(Clock::now() - begin, 12s);
        ASSERT_EQ(client.boxes.boxes.size(), 1u);
        const std::string text = client.boxes.boxes[0].text.toStdString();
        EXPECT_EQ(text.rfind("Workspace 2\nERR0032: ", 0), 0u) << text;
        ASSERT_TRUE(pumpUntil([&] { return removalReported.load(); }, 5s));
        EXPECT_EQ(main->execInServer(QStringLiteral("U_VIVO()")), QStringList{QStringLiteral("sim")});
    }
    ts::Result o = otherServer.wait();
    EXPECT_TRUE(o.ok) << o.text();
    ts::Result m = mainServer.wait();
    EXPECT_TRUE(m.ok) << m.text();
}

// The Portuguese texts for the tests that read them, whatever the locale of the run.
class PortugueseLocale {
public:
    PortugueseLocale() {
        for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES"})
            if (const char* v = std::getenv(name)) m_saved.emplace_back(name, v);
        ::setenv("LANG", "C.UTF-8", 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
    }
    ~PortugueseLocale() {
        ::unsetenv("LANG");
        for (const auto& [name, value] : m_saved) ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::string>> m_saved;
};

// ERR0002 says why no connection was made, in the box and in the error log: a refused port, a host
// name not found, a network without a route to the server, and one that drops every packet (the
// connect times out; the client namespace's SYN retries are cut so that this takes seconds). The
// configured server and port stay in the text.
TEST(Session, Err0002SaysWhyTheConnectionFailed) {
    PortugueseLocale portuguese;
    AppEnv scratch;
    NetPair net(scratch.dir);
    std::string netFailure = net.failure;
    if (net.ok && childproc::run({"ip", "netns", "exec", net.client, "sysctl", "-q", "-w", "net.ipv4.tcp_syn_retries=1"},
                                 scratch.dir + "/sysctl.txt", "", 10000) != 0)
        netFailure = "sysctl in the namespace: " + readAll(scratch.dir + "/sysctl.txt");
    if (net.ok && netFailure.empty() && !net.vanish()) netFailure = net.failure;
    struct Case {
        const char* what;
        std::string server;
        uint16_t port;
        bool inNamespace;
        const char* cause;
    };
    const Case cases[] = {
        {"refused port", "127.0.0.1", closedPort(), false, "Causa: conexão recusada"},
        {"unknown host", "no-such-host.invalid", 7890, false, "Causa: nome do servidor não encontrado"},
        {"no route", "10.232.0.9", 7890, true, "Causa: rede inalcançável"},
        {"dropped network", NetPair::ServerAddress, 7890, true, "Causa: tempo de conexão esgotado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.inNamespace && !netFailure.empty()) continue;  // reported below
        Client client("server=" + c.server + "\nport=" + std::to_string(c.port) + "\n");
        std::filesystem::remove((*client.app)->errorLogFileName());
        TTerminal terminal;
        {
            std::unique_ptr<InNamespace> in;
            if (c.inNamespace) {
                in = std::make_unique<InNamespace>(net.client);  // the session thread lives there
                ASSERT_TRUE(in->ok);
            }
            terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("X"), {}, nullptr, false, nullptr,
                                   nullptr);
        }
        ASSERT_TRUE(pumpUntil([&] { return terminal.sessionCount() == 0; }, 60s));
        ASSERT_EQ(client.boxes.boxes.size(), 1u);
        const std::string text = client.boxes.boxes[0].text.toStdString();
        EXPECT_EQ(text.rfind("ERR0002: ", 0), 0u) << text;
        const std::string ending = "Server = " + c.server + "\nPort = " + std::to_string(c.port) + "\n" + c.cause;
        EXPECT_EQ(text.size() >= ending.size() ? text.substr(text.size() - ending.size()) : text, ending);
        const std::string log = readAll((*client.app)->errorLogFileName());
        EXPECT_NE(log.find(ending), std::string::npos) << log;
    }
    // The cases without a namespace have run; those in one could not.
    if (!netFailure.empty()) LF_UNAVAILABLE("cannot make the network namespaces: " << netFailure);
}

// A server that answers the hello with a short reply (the broker's TIMEOUT code): ERR0002 with the
// code's text as its cause, every accented letter intact (the text was once given in the session's
// code page and shown as UTF-8), and the connecting indication, with the full title, gone before
// the box shows.
TEST(Session, AShortBrokerReplyIsErr0002WithItsCauseAndNoIndicationBesideTheBox) {
    PortugueseLocale portuguese;
    // The reply goes once the test has seen the indication (it shows after a second): a loaded
    // machine may show it late, and a fixed stall then let the reply come first.
    std::atomic<bool> indicationSeen{false};
    ts::Script script;
    script.timeout(60s)
        .expectHello()
        .call("short reply, once the indication showed",
              [&indicationSeen](ts::Session& s) {
                  for (auto end = std::chrono::steady_clock::now() + 60s;
                       !indicationSeen && std::chrono::steady_clock::now() < end;)
                      std::this_thread::sleep_for(5ms);
                  s.sendBytes(std::string(100, '\x01'));
              })
        .close();
    ts::Server server(std::move(script));
    server.start();
    Client client("server=127.0.0.1\nport=" + std::to_string(server.port()) + "\n");
    QString indicationTitle;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("connectingIndication") && w->isVisible()) {
                indicationTitle = w->windowTitle();
                indicationSeen = true;
            }
    });
    look.start(20);
    int indicationsBesideTheBox = -1;
    std::vector<QString> texts;
    setBoxShower([&](TBoxKind, QWidget*, const QString&, const QString& text, int, int) {
        indicationsBesideTheBox = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("connectingIndication") && w->isVisible()) ++indicationsBesideTheBox;
        texts.push_back(text);
        return 1;
    });
    TTerminal terminal;
    terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("X"), {}, nullptr, false, nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return terminal.sessionCount() == 0; }, 90s));
    look.stop();
    setBoxShower({});
    ASSERT_EQ(texts.size(), 1u);
    const std::string text = texts[0].toStdString();
    EXPECT_EQ(text,
              "ERR0002: Não foi possível estabelecer conexão com KORVA Application Server. Verifique suas "
              "configurações (rede ou KORVA Derazu) ou contate o administrador do sistema.\nServer = 127.0.0.1\nPort = " +
                  std::to_string(server.port()) +
                  "\nCausa: Erro de comunicacao: KORVA Application Server não retornou dados válidos no tempo minimo "
                  "de espera (TIMEOUT).");
    EXPECT_EQ(indicationsBesideTheBox, 0);
    EXPECT_EQ(indicationTitle.toStdString(), "KORVA | Lumenfront");
    const std::string log = readAll((*client.app)->errorLogFileName());
    EXPECT_NE(log.find(text), std::string::npos) << log;
    ts::Result r = server.wait();
    EXPECT_TRUE(r.ok) << r.text();
}

// A connection lost in the middle of a session: the box holds the ERR text, the server and the
// port; the ping's lines go to the error log only.
TEST(Session, ThePingOfALostConnectionGoesToTheErrorLogNotTheBox) {
    PortugueseLocale portuguese;
    ts::Script script = accepted();
    script.expect(ZR_REMOTESTARTED | BIT_COMMIT, 1, kStarted).close();
    ts::Server server(std::move(script));
    server.start();
    Client client("server=127.0.0.1\nport=" + std::to_string(server.port()) + "\n");
    std::filesystem::remove((*client.app)->errorLogFileName());
    setConnectionLossPing([](const std::string& host, std::string& out, int count) {
        out = "\nPING " + host + ": " + std::to_string(count) + " packets transmitted, 3 received, 0% packet loss\n";
        return true;
    });
    TTerminal terminal;
    terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("X"), {}, nullptr, false, nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return terminal.sessionCount() == 0; }, 30s));
    ASSERT_EQ(client.boxes.boxes.size(), 1u);
    const std::string text = client.boxes.boxes[0].text.toStdString();
    EXPECT_EQ(text.find("Ping"), std::string::npos) << text;
    EXPECT_EQ(text.find("packets transmitted"), std::string::npos) << text;
    EXPECT_NE(text.find("Server = 127.0.0.1\nPort = " + std::to_string(server.port())), std::string::npos) << text;
    const std::string log = readAll((*client.app)->errorLogFileName());
    EXPECT_NE(log.find("Ping test result:\nPING 127.0.0.1: 3 packets transmitted"), std::string::npos) << log;
    ts::Result r = server.wait();
    EXPECT_TRUE(r.ok) << r.text();
}

}  // namespace

}  // namespace session_terminal_test
