// Message delivery of the socket connection against the test server: answers (0xC16E with the
// object id and only the answer fields), acknowledgements, parked messages and their send-return
// events, modal messages with nested exchanges, requests answered on the session thread, the quit,
// unknown codes, and servers that fail mid-exchange.
#include "tests/remote/session/session_runner.h"
#include "tests/server/server.h"
#include "tests/support/wirecodes.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <type_traits>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace session_delivery_test {

using namespace std::chrono_literals;
using doubles::pumpUntil;
using doubles::SessionRunner;

namespace {

// The broker accepts; then the steps of the test.
ts::Script session() {
    ts::Script s;
    s.expectHello().reply(ts::BrokerReply::accept());
    return s;
}

const std::vector<ts::Kind> kValid = ts::parseKinds("String String");
const std::vector<ts::Kind> kRect = ts::parseKinds("Coords Coords Coords Coords");

MESSAGE_ZR_VALID* valid(uint16_t objectId, const char* from = "a", const char* to = "b") {
    auto* m = new MESSAGE_ZR_VALID(objectId);
    m->fromNode = from;
    m->toNode = to;
    return m;
}

void fillRect(TReceiveMessage& m, int16_t base) {
    auto& r = static_cast<MESSAGE_ZR_GETCLIENTRECT&>(m);
    r.left = base;
    r.top = static_cast<int16_t>(base + 1);
    r.width = static_cast<int16_t>(base + 2);
    r.height = static_cast<int16_t>(base + 3);
}

std::vector<ts::Field> rect(int base) {
    return {ts::f::Coords(base), ts::f::Coords(base + 1), ts::f::Coords(base + 2), ts::f::Coords(base + 3)};
}

TEST(Delivery, AnswersAcknowledgementsAndTheReturnOfAParkedMessage) {
    ts::Script script = session();
    script.expect(ZR_VALID, 7, kValid, std::vector<ts::Field>{ts::f::String("a"), ts::f::String("b")})
        .send(ts::Message{5, ZR_GETCLIENTRECT | BIT_COMMIT, {}})
        .expectAnswer(5, kRect, rect(10))
        .send(ts::Message{9, ZR_SETTEXT, {ts::f::String("texto")}})
        .expectAck(9)
        .answer(7, {ts::f::Boolean(true)})
        .expectClosed();
    ts::Server server(std::move(script));
    server.start();

    SessionRunner runner;
    std::thread::id gui = std::this_thread::get_id();
    std::vector<std::thread::id> execThreads;
    runner.hook.exec = [&](TReceiveMessage& m) {
        execThreads.push_back(std::this_thread::get_id());
        if (m.code == (ZR_GETCLIENTRECT | BIT_COMMIT)) fillRect(m, 10);
    };
    runner.start(server.port());
    ASSERT_TRUE(pumpUntil([&] { return runner.connected.load() || runner.ended.load(); }));
    ASSERT_TRUE(runner.connected) << runner.endedBy << " " << runner.errorText;

    MESSAGE_ZR_VALID* m = valid(7);
    runner.send(m);
    ASSERT_TRUE(pumpUntil([&] { return runner.hook.returnCount.load() == 1; })) << runner.endedBy;
    EXPECT_TRUE(m->accepted);
    EXPECT_EQ(runner.hook.returned[0], m);
    EXPECT_TRUE(pumpUntil([&] { return m->isDone(); }));
    EXPECT_EQ(runner.hook.batchesSeen().size(), 2u);
    for (std::thread::id t : execThreads) EXPECT_EQ(t, gui);

    runner.stop();
    runner.connection.reset();
    ts::Result r = server.wait();
    EXPECT_TRUE(r.ok) << r.text();
    EXPECT_EQ(runner.endedBy, "stopped");
}

// A message parked while the server's box is open goes out in a nested exchange, and is answered
// before the box's own answer: one of another object (with a nested request of its own), and one of
// the object whose request opened the box, which inside the modal level is not held behind it.
TEST(Delivery, AModalMessageIsAnsweredWhenItEndsWhileParkedMessagesKeepFlowing) {
    const struct Case {
        const char* what;
        uint16_t inner;       // the object of the request sent from the open box (the outer's is 7)
        bool nestedRequest;   // the server asks something of its own inside the nested exchange
    } cases[] = {
        {"another object, with a nested request", 8, true},
        {"the object waiting below the box", 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ts::Script script = session();
        script.expect(ZR_VALID, 7, kValid)
            .send(ts::Message{3, ZR_MESSAGEBOX | BIT_COMMIT, {ts::f::String("Texto"), ts::f::String("T\xEDtulo"), ts::f::Int(4)}})
            .expect(ZR_VALID, c.inner, kValid, std::vector<ts::Field>{ts::f::String("dentro"), ts::f::String("caixa")});
        if (c.nestedRequest) script.send(ts::Message{6, ZR_GETCLIENTRECT | BIT_COMMIT, {}}).expectAnswer(6, kRect, rect(20));
        script.answer(c.inner, {ts::f::Boolean(false)})
            // The box closes: its answer, then the end of the outer exchange.
            .expectAnswer(3, ts::parseKinds("Int"), std::vector<ts::Field>{ts::f::Int(2)})
            .answer(7, {ts::f::Boolean(true)});
        ts::Server server(std::move(script));
        server.start();

        SessionRunner runner;
        MESSAGE_ZR_MESSAGEBOX* box = nullptr;
        MESSAGE_ZR_VALID* inner = nullptr;
        runner.hook.exec = [&](TReceiveMessage& m) {
            if (m.code == (ZR_MESSAGEBOX | BIT_COMMIT)) {
                box = static_cast<MESSAGE_ZR_MESSAGEBOX*>(&m);
                ASSERT_NE(box->runningFlag, nullptr);
                EXPECT_EQ(box->runningFlag->load(), 1);
                inner = valid(c.inner, "dentro", "caixa");
                runner.send(inner);  // sent from the open box
            }
            if (m.code == (ZR_GETCLIENTRECT | BIT_COMMIT)) fillRect(m, 20);
        };
        runner.hook.onReturn = [&](TSendMessage& m) {
            if (&m == inner) {  // the box ends with button 2
                box->button = 2;
                runner.connection->releaseModalSlot(box->runningFlag);
            }
        };
        MESSAGE_ZR_VALID* outer = valid(7);
        runner.start(server.port());
        runner.send(outer);
        ASSERT_TRUE(pumpUntil([&] { return runner.hook.returnCount.load() == 2; })) << runner.endedBy << runner.errorText;
        EXPECT_EQ(runner.hook.returned, (std::vector<TSendMessage*>{inner, outer}));
        EXPECT_FALSE(inner->accepted);
        EXPECT_TRUE(outer->accepted);
        runner.stop();
        ts::Result r = server.wait();
        EXPECT_TRUE(r.ok) << r.text();
    }
}

// Two requests of the client out at once, the server's own request between them: each answer
// reaches the request it answers, whether the server answers in the order it read them (its
// request crossed the first) or the second first (it asked while it worked on the first). Two
// requests of one object parked together cannot be told apart by their answers: the second waits
// until the first has its answer, and the server's request is answered meanwhile. One parked
// while the server's request is carried out is nested in it and goes at once.
TEST(Delivery, EachAnswerReachesItsRequestWhateverIsOutstanding) {
    enum Order { InArrivalOrder, SecondFirst };
    const struct Case {
        const char* what;
        uint16_t second;  // the object of the second request (the first's is 7)
        Order order;
        bool parkedInside;  // the second is parked while the server's request is carried out
    } cases[] = {
        {"another object, answers in arrival order", 8, InArrivalOrder, false},
        {"another object, the second answered first", 8, SecondFirst, false},
        {"the same object", 7, InArrivalOrder, false},
        {"the same object, parked inside the server's request", 7, SecondFirst, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<ts::Field> first{ts::f::String("a"), ts::f::String("b")};
        const std::vector<ts::Field> second{ts::f::String("c"), ts::f::String("d")};
        ts::Script script = session();
        script.expect(ZR_VALID, 7, kValid, first).send(ts::Message{5, ZR_GETCLIENTRECT | BIT_COMMIT, {}});
        if (c.second == 7 && !c.parkedInside) {
            // the second stays back: the server's request is answered, then the first
            script.expectAnswer(5, kRect, rect(10)).answer(7, {ts::f::Boolean(true)}).expect(ZR_VALID, 7, kValid, second)
                .answer(7, {ts::f::Boolean(false)});
        } else if (c.order == InArrivalOrder) {
            script.expect(ZR_VALID, c.second, kValid, second)
                .answer(7, {ts::f::Boolean(true)})
                .answer(c.second, {ts::f::Boolean(false)})
                .expectAnswer(5, kRect, rect(10));
        } else {
            script.expect(ZR_VALID, c.second, kValid, second)
                .answer(c.second, {ts::f::Boolean(false)})
                .expectAnswer(5, kRect, rect(10))
                .answer(7, {ts::f::Boolean(true)});
        }
        script.expectClosed();
        ts::Server server(std::move(script));
        server.start();

        SessionRunner runner;
        MESSAGE_ZR_VALID* a = valid(7, "a", "b");
        MESSAGE_ZR_VALID* b = valid(c.second, "c", "d");
        runner.hook.exec = [&](TReceiveMessage& m) {
            if (m.code != (ZR_GETCLIENTRECT | BIT_COMMIT)) return;
            fillRect(m, 10);
            if (c.parkedInside) runner.send(b);
            // A request of another object (or one nested in this request) leaves while the server
            // waits for this answer.
            if (c.second != 7 || c.parkedInside) EXPECT_TRUE(pumpUntil([&] { return runner.connection->parkedCount() == 0; }));
        };
        runner.start(server.port());
        ASSERT_TRUE(pumpUntil([&] { return runner.connected.load() || runner.ended.load(); }));
        runner.send(a);
        if (!c.parkedInside) runner.send(b);
        ASSERT_TRUE(pumpUntil([&] { return runner.hook.returnCount.load() == 2 || runner.ended.load(); }))
            << runner.endedBy << " " << runner.errorText << "\n" << server.wait(1s).text();
        EXPECT_TRUE(a->accepted);
        EXPECT_FALSE(b->accepted);
        EXPECT_FALSE(runner.ended.load()) << runner.endedBy << " " << runner.errorText;
        runner.stop();
        runner.connection.reset();
        ts::Result r = server.wait();
        EXPECT_TRUE(r.ok) << r.text();
    }
}

TEST(Delivery, SessionThreadRequestsAreAnsweredThereAfterThePendingBatchIsPosted) {
    ts::Script script = session();
    script.expect(ZR_VALID, 7, kValid)
        .send({ts::Message{9, ZR_SETTEXT, {ts::f::String("x")}},
               ts::Message{1, ZR_FILEOPEN | BIT_COMMIT,
                           {ts::f::String("C:\\DADOS\\A.TXT"), ts::f::Int(2), ts::f::String(""), ts::f::Boolean(false)}}})
        .expectAnswer(1, ts::parseKinds("HandleF"), std::vector<ts::Field>{ts::f::HandleF(42)})
        .send({ts::Message{9, ZR_SETTEXT, {ts::f::String("y")}}, ts::Message{1, ZR_FLUSHMESSAGES, {}}})
        .expectAnswer(1, {})
        .answer(7, {ts::f::Boolean(true)});
    ts::Server server(std::move(script));
    server.start();

    SessionRunner runner;
    runner.thread.fileFill = [](TReceiveMessage& m) { static_cast<MESSAGE_ZR_FILEOPEN&>(m).handle = 42; };
    runner.start(server.port());
    runner.send(valid(7));
    ASSERT_TRUE(pumpUntil([&] { return runner.hook.returnCount.load() == 1; })) << runner.endedBy << runner.errorText;
    ASSERT_TRUE(pumpUntil([&] { return runner.hook.batchCount.load() == 2; }));
    EXPECT_EQ(runner.hook.batchesSeen()[0], std::vector<uint16_t>{ZR_SETTEXT});
    EXPECT_EQ(runner.hook.batchesSeen()[1], std::vector<uint16_t>{ZR_SETTEXT});
    ASSERT_NE(runner.thread.fileManager, nullptr);
    ASSERT_EQ(runner.thread.fileManager->threads.size(), 1u);
    EXPECT_NE(runner.thread.fileManager->threads[0], std::this_thread::get_id());
    runner.stop();
    ts::Result r = server.wait();
    EXPECT_TRUE(r.ok) << r.text();
}

TEST(Delivery, MessagesWithoutWaitTravelTogetherAndGetNoReturnEvent) {
    ts::Script script = session();
    std::vector<ts::Field> frame = rect(1);
    frame.push_back(ts::f::Coords(0));
    frame.push_back(ts::f::Coords(0));
    script.expect(ZR_UPDATESERVERCOORDS, 7, ts::parseKinds("Coords Coords Coords Coords Coords Coords"), frame)
        .expect(ZR_WORKSPACECLOSE | BIT_COMMIT, 7, ts::parseKinds("Boolean"))
        .answer(7, {});
    ts::Server server(std::move(script));
    server.start();

    SessionRunner runner;
    runner.start(server.port());
    auto* coords = new MESSAGE_ZR_UPDATESERVERCOORDS(7);
    coords->left = 1, coords->top = 2, coords->width = 3, coords->height = 4;  // client area left 0
    auto* close = new MESSAGE_ZR_WORKSPACECLOSE(7);
    close->flag = true;
    runner.send(coords);
    runner.send(close);
    EXPECT_TRUE(pumpUntil([&] { return coords->isDone() && close->isDone(); })) << runner.endedBy << runner.errorText;
    EXPECT_EQ(runner.hook.returnCount.load(), 0);
    runner.stop();
    runner.connection.reset();
    ts::Result r = server.wait();
    ASSERT_TRUE(r.ok) << r.text();
    ASSERT_EQ(r.received.size(), 2u);
    EXPECT_EQ(r.received[0].pack, r.received[1].pack);  // one data pack
}

TEST(Delivery, QuitEndsTheSessionAndLaterParkedMessagesAreDropped) {
    ts::Script script = session();
    script.expect(ZR_VALID, 7, kValid).send(ts::Message{1, ZR_QUIT | BIT_COMMIT, {}}).expectClosed();
    ts::Server server(std::move(script));
    server.start();

    SessionRunner runner;
    runner.start(server.port());
    runner.send(valid(7));
    ASSERT_TRUE(runner.waitEnded());
    EXPECT_EQ(runner.endedBy, "quit");
    EXPECT_TRUE(runner.connection->IsClosed());
    EXPECT_EQ(runner.hook.connection.load(), nullptr);
    EXPECT_FALSE(runner.connection->SendParked());
    runner.stop();
    runner.connection.reset();
    ts::Result r = server.wait();
    EXPECT_TRUE(r.ok) << r.text();
}

TEST(Delivery, AnUnknownCodeIsReportedAndTheSessionGoesOn) {
    ts::Script script = session();
    script.expect(ZR_VALID, 7, kValid)
        .send(ts::Message{4, wire::ZR_CLICK, {ts::f::Int(5)}})  // a code the client only sends
        .expectAck(4)
        .answer(7, {ts::f::Boolean(true)});
    ts::Server server(std::move(script));
    server.start();

    SessionRunner runner;
    runner.start(server.port());
    runner.send(valid(7));
    ASSERT_TRUE(pumpUntil([&] { return runner.hook.returnCount.load() == 1; })) << runner.endedBy << runner.errorText;
    const auto failures = runner.thread.failuresSeen();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "ZR_CLICK | BIT_COMMIT\nClasse ou método ainda não implementado nesta versão de Velmoran "
                           "Derazu.\nEnvie está mensagem para o administrador do sistema.");
    EXPECT_FALSE(runner.ended.load());
    runner.stop();
    ts::Result r = server.wait();
    EXPECT_TRUE(r.ok) << r.text();
}

TEST(Delivery, AStoppedSessionLeavesAServerThatKeepsItWaiting) {
    std::atomic<bool> waiting{false};
    ts::Script script = session();
    script.expect(ZR_VALID, 7, kValid).call("keep the client waiting", [&](ts::Session&) { waiting = true; }).stall(7000ms);
    ts::Server server(std::move(script));
    server.start();
    SessionRunner runner;
    runner.start(server.port());
    runner.send(valid(7));
    ASSERT_TRUE(pumpUntil([&] { return waiting.load(); }));
    runner.stop();  // returns once the session thread has left the exchange (one 5-second wait at most)
    EXPECT_TRUE(runner.ended.load());
    EXPECT_EQ(runner.endedBy, "connection error") << runner.errorText;
    EXPECT_EQ(runner.errorCode, 8);
    runner.connection.reset();
    ts::Result r = server.wait();
    EXPECT_TRUE(r.ok) << r.text();
}

TEST(Delivery, AServerThatFailsEndsTheSessionWithTheConnectionError) {
    struct Case {
        const char* what;
        std::function<void(ts::Script&)> serve;  // after the hello (broker cases) or the first send
        int code;
        bool broker = false;
    };
    auto exchange = [](std::function<void(ts::Script&)> fail) {
        return [fail](ts::Script& s) {
            s.reply(ts::BrokerReply::accept()).expect(ZR_VALID, 7, kValid);
            fail(s);
        };
    };
    const Case cases[] = {
        {"broker status 12", [](ts::Script& s) { s.reply(ts::BrokerReply::error(12)); }, 12, true},
        {"no broker reply", [](ts::Script& s) { s.close(); }, 10, true},
        {"short broker reply", [](ts::Script& s) { s.sendRaw(std::string(100, '\0')).close(); }, 17, true},
        {"closes the socket", exchange([](ts::Script& s) { s.close(); }), 8},
        {"stops answering, then goes away", exchange([](ts::Script& s) { s.stall(1500ms).close(); }), 8},
        {"closes in the middle of a frame",
         exchange([](ts::Script& s) { s.closeMidFrame({ts::Message{9, ZR_SETTEXT, {ts::f::String("abcdefgh")}}}); }), 8},
        {"sends a frame with a wrong magic",
         exchange([](ts::Script& s) { s.sendRaw(std::string("\x0a\0\0\0\x22\xab\x0a\0\0\0", 10)).stall(500ms).close(); }),
         8},
        {"sends a length that does not match",
         exchange([](ts::Script& s) { s.sendRaw(std::string("\x0a\0\0\0\x21\xab\x30\0\0\0", 10)).stall(500ms).close(); }),
         8},
        {"sends a message cut short",
         exchange([](ts::Script& s) {
             s.send(ts::Message{5, ZR_MESSAGEBOX | BIT_COMMIT, {ts::f::String("só")}}).stall(500ms).close();
         }),
         8},
        {"sends an entry longer than its pack",
         exchange([](ts::Script& s) {
             s.sendRaw(std::string("\x10\0\0\0\x21\xab\x10\0\0\0\xff\0\0\0\x09\0\xf2\0", 18)).stall(500ms).close();
         }),
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ts::Script script;
        script.expectHello();
        c.serve(script);
        ts::Server server(std::move(script));
        server.start();
        SessionRunner runner;
        runner.start(server.port());
        if (!c.broker) runner.send(valid(7));
        ASSERT_TRUE(runner.waitEnded());
        EXPECT_EQ(runner.endedBy, "connection error") << runner.errorText;
        EXPECT_EQ(runner.errorCode, c.code) << runner.errorText;
        runner.stop();
        runner.connection.reset();
        ts::Result r = server.wait();
        EXPECT_TRUE(r.ok) << r.text();
    }
    // An empty server text connects nowhere.
    SessionRunner runner;
    runner.connection = std::make_unique<TConnectionSocket>(14, &runner.thread);
    EXPECT_FALSE(runner.connection->Connect(1, nullptr, nullptr));
}

// ---- every message given back once ----

// How many times the messages of each object id were destroyed.
std::array<std::atomic<int>, 1024>& gone() {
    static std::array<std::atomic<int>, 1024> counts{};
    return counts;
}

// A message of the catalogue (received or sent) inside a wrapper that counts its destruction: the
// wire fields are the real class's.
template <class Base>
class Counted : public Base {
public:
    template <class... Wait>
    explicit Counted(Base* real, Wait... wait) : Base(real->objectId, real->code, wait...), real(real) {
        if constexpr (std::is_same_v<Base, TReceiveMessage>)
            if (real->answers()) this->setAnswers();
    }
    ~Counted() override { ++gone()[this->objectId]; }
    void Read(TConnectionReader& reader) override { real->Read(reader); }
    void Write(TConnectionReader& reader) override { real->Write(reader); }
    std::unique_ptr<Base> real;
};
using CountedReceived = Counted<TReceiveMessage>;

class CountingConnection : public TConnectionSocket {
public:
    using TConnectionSocket::TConnectionSocket;

protected:
    TReceiveMessage* newMessage(uint16_t objectId, uint16_t code) override {
        TReceiveMessage* real = TConnectionSocket::newMessage(objectId, code);
        return real ? new CountedReceived(real) : nullptr;
    }
};

// After a session of every kind of received message - executed in a batch, acknowledged as the last
// of its pack, dropped for a missing object (with and without an answer), answered, completed on
// the session thread, modal without an answer - and a sent message, the idle session gives every
// one to the collector, which deletes each exactly once: nothing stays in the lists or the queue.
TEST(Delivery, EveryMessageIsGivenBackOnceWhenItsExecutionAndAnswerAreDone) {
    struct Kind {
        uint16_t objectId;
        const char* what;
    };
    const std::vector<Kind> kinds = {
        {21, "executed in a batch"},          {22, "executed in a batch"},
        {23, "acknowledged"},                 {999, "dropped for a missing object"},
        {998, "dropped, answered with its defaults"},
        {5, "answered"},                      {1, "completed on the session thread"},
        {30, "modal without an answer"},      {7, "sent and answered"},
    };
    for (const Kind& k : kinds) gone()[k.objectId] = 0;
    ts::Script script = session();
    script.expect(ZR_VALID, 7, kValid)
        .send({ts::Message{21, ZR_SETTEXT, {ts::f::String("a")}}, ts::Message{22, ZR_SETTEXT, {ts::f::String("b")}},
               ts::Message{23, ZR_SETTEXT, {ts::f::String("c")}}})
        .expectAck(23)
        .send(ts::Message{999, ZR_SETTEXT, {ts::f::String("d")}})
        .expectAck(999)
        .send(ts::Message{998, ZR_GETCLIENTRECT | BIT_COMMIT, {}})
        .expectAnswer(998, kRect, std::vector<ts::Field>(4, ts::f::Coords(0)))
        .send(ts::Message{5, ZR_GETCLIENTRECT | BIT_COMMIT, {}})
        .expectAnswer(5, kRect, rect(10))
        .send(ts::Message{1, ZR_NANFORCLOSE, {}})
        .expectAck(1)
        .send(ts::Message{30, ZR_GUICOMMANDRUNAPP | BIT_COMMIT, {}})
        .answer(7, {ts::f::Boolean(true)});
    ts::Server server(std::move(script));
    server.start();

    TGarbageCollectorThread collector;
    collector.setTiming(20ms, 5000ms);
    collector.start();
    doubles::ThreadCollector handOver(collector);
    SessionRunner runner;
    runner.thread.realCollector = &handOver;
    runner.makeConnection = [](int16_t kind, TSessionThreadLink* thread) {
        return std::make_unique<CountingConnection>(kind, thread);
    };
    runner.hook.exec = [&](TReceiveMessage& m) {
        auto& counted = static_cast<CountedReceived&>(m);
        if (m.objectId >= 900) return;  // no hook of that id: dropped
        if (m.code == (ZR_GETCLIENTRECT | BIT_COMMIT)) fillRect(*counted.real, 10);
        if (m.code == (ZR_GUICOMMANDRUNAPP | BIT_COMMIT)) runner.connection->releaseModalSlot(m.runningFlag);
    };
    runner.start(server.port());
    runner.send(new Counted<TSendMessage>(valid(7), uint8_t{1}));
    auto allGone = [&] {
        int sum = 0;
        for (const Kind& k : kinds) sum += gone()[k.objectId].load();
        return sum == static_cast<int>(kinds.size());  // one message per id
    };
    EXPECT_TRUE(pumpUntil([&] { return allGone() || runner.ended.load(); }, 10s)) << runner.endedBy << runner.errorText;
    runner.stop();
    for (const Kind& k : kinds) EXPECT_EQ(gone()[k.objectId].load(), 1) << k.objectId << " " << k.what;
    EXPECT_EQ(runner.connection->receivedCount(), 0u);
    EXPECT_EQ(runner.connection->sentCount(), 0u);
    EXPECT_EQ(collector.queued(), 0u);
    ts::Result r = server.wait();
    EXPECT_TRUE(r.ok) << r.text();
}

// Stopping interrupts the socket the session thread waits on - the broker's reply (which may take
// 120 s) or a server's answer - at once, so quitting never waits for the peer: the session ends
// long before any wait of its own or of the silent server could.
TEST(Delivery, AStopInterruptsTheBrokerWaitAndAnExchangeAtOnce) {
    struct Case {
        const char* what;
        bool broker;  // silent after the hello; else silent in an exchange
    };
    for (const Case& c : {Case{"broker reply", true}, Case{"exchange", false}}) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> waiting{false};
        ts::Script script;
        script.expectHello();
        if (!c.broker) script.reply(ts::BrokerReply::accept()).expect(ZR_VALID, 7, kValid);
        script.call("silent", [&](ts::Session&) { waiting = true; }).timeout(3 * kClientLimit).expectClosed();
        ts::Server server(std::move(script));
        server.start();
        SessionRunner runner;
        runner.start(server.port(), static_cast<int>((2 * kClientLimit).count()));
        if (!c.broker) runner.send(valid(7));
        ASSERT_TRUE(pumpUntil([&] { return waiting.load(); }, kClientLimit));
        ASSERT_TRUE(pumpUntil([&] { return runner.waitingOnSocket(); }, kClientLimit));
        runner.connection->shutdownForStop();
        ASSERT_TRUE(runner.waitEnded(kClientLimit));
        EXPECT_EQ(runner.endedBy, "connection error") << runner.errorText;
        EXPECT_EQ(runner.errorCode, c.broker ? 10 : 8);
        runner.stop();
        runner.connection.reset();
        ts::Result r = server.wait();
        EXPECT_TRUE(r.ok) << r.text();
    }
}

}  // namespace

}  // namespace session_delivery_test
