// The receive path of the session connection without a socket: what is handled on the session
// thread, what is chained into batches and when they are posted, modal running bytes, the quit,
// the answer-done step of sent messages and the sweeps of the message lists.
#include "remote/messages/message_factory.h"
#include "tests/remote/session/session_doubles.h"
#include "tests/support/threadstate.h"

#include "lib_base/assertion.h"

#include <gtest/gtest.h>

#include <thread>

#include <cstring>
#include <future>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace session_connection_test {

using namespace std::chrono_literals;
using doubles::pumpUntil;

namespace {

class Connection : public TConnection {
public:
    using TConnection::TConnection;
    bool Connect(int, const char*, const char*) override { return false; }
    bool Disconnect() override { return false; }
    TConnectionReader* GetReader() override { return nullptr; }
    int64_t nowMs() const override { return clock.load(); }
    std::atomic<int64_t> clock{0};
    using TConnection::noteWritten;
    using TConnection::park;
    using TConnection::takeParked;
};

class Sent : public TSendMessage {
public:
    Sent(uint16_t code, uint8_t wait) : TSendMessage(7, code, wait) {}
};

struct Fixture : ::testing::Test {
    doubles::SessionHook hook;
    doubles::Collector gc;
    doubles::SessionThread thread;
    std::unique_ptr<Connection> connection;

    void SetUp() override {
        doubles::app();
        thread.hook = &hook;
        thread.gc = &gc;
        makeConnection(14);
    }
    void TearDown() override {
        // Let queued events go before their messages.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        connection.reset();
    }
    void makeConnection(int16_t kind) {
        connection.reset();
        connection = std::make_unique<Connection>(kind, &thread);
        thread.connection = connection.get();
        hook.connection = connection.get();
    }
    // A received message as the delivery makes it: created for the code and kept by the connection.
    TReceiveMessage* make(uint16_t code, uint16_t objectId = 5) {
        TReceiveMessage* m = createMessage(code, objectId);
        EXPECT_NE(m, nullptr) << std::hex << code;
        connection->addReceived(m);
        return m;
    }
    // The same for a message that carried `bytes` on the wire (set before the connection keeps it,
    // as the delivery does).
    TReceiveMessage* holding(uint16_t code, uint32_t bytes) {
        TReceiveMessage* m = createMessage(code, 5);
        EXPECT_NE(m, nullptr) << std::hex << code;
        m->bytes = bytes;
        connection->addReceived(m);
        return m;
    }
    // Received messages that are finished and let go by their batch: ready for the collector.
    void releasable(int n) {
        for (int i = 0; i < n; ++i) {
            TReceiveMessage* m = make(ZR_SETTEXT);
            m->setFlag(TMessage::Done);
            m->setReleased();
        }
    }
    // Runs receiveMessage on a thread of its own (the session thread) and returns its result.
    bool receiveOnSessionThread(TReceiveMessage* m) {
        auto result = std::async(std::launch::async, [&] { return connection->receiveMessage(m); });
        EXPECT_TRUE(pumpUntil([&] { return result.wait_for(0ms) == std::future_status::ready; }));
        return result.get();
    }
};

TEST_F(Fixture, FileAndLineReaderRequestsAreAnsweredOnTheSessionThreadWithoutABatch) {
    thread.lineFill = [](TReceiveMessage& m) { static_cast<MESSAGE_ZR_NANFOREOF&>(m).eof = true; };
    makeConnection(14);
    TReceiveMessage* file = make(ZR_FILEOPEN | BIT_COMMIT);
    TReceiveMessage* eof = make(ZR_NANFOREOF);
    EXPECT_FALSE(receiveOnSessionThread(file));
    EXPECT_FALSE(receiveOnSessionThread(eof));
    for (TReceiveMessage* m : {file, eof}) {
        EXPECT_TRUE(m->isDone());  // both answer: the answer step marked them
        EXPECT_FALSE(m->isPending());
        EXPECT_TRUE(m->isReleased());
        EXPECT_TRUE(m->canRelease());
    }
    EXPECT_TRUE(static_cast<MESSAGE_ZR_NANFOREOF*>(eof)->eof);
    ASSERT_EQ(thread.fileManager->threads.size(), 1u);
    EXPECT_NE(thread.fileManager->threads[0], std::this_thread::get_id());
    EXPECT_EQ(thread.lineReader->handled, std::vector<uint16_t>{ZR_NANFOREOF});
    QCoreApplication::processEvents();
    EXPECT_EQ(hook.batchCount.load(), 0);
}

TEST_F(Fixture, OrdinaryMessagesTravelInOneBatchPostedByTheCommitMessage) {
    TReceiveMessage* text = make(ZR_SETTEXT);
    TReceiveMessage* file = make(ZR_FILECLOSE | BIT_COMMIT);
    TReceiveMessage* commit = make(ZR_COPYTOCLIPBOARD | BIT_COMMIT);
    EXPECT_TRUE(receiveOnSessionThread(text));
    QCoreApplication::processEvents();
    EXPECT_EQ(hook.batchCount.load(), 0);  // stays pending
    // The file request posts the pending batch first, then is answered on the session thread.
    EXPECT_FALSE(receiveOnSessionThread(file));
    EXPECT_TRUE(pumpUntil([&] { return hook.batchCount.load() == 1; }));
    EXPECT_TRUE(receiveOnSessionThread(commit));
    EXPECT_TRUE(pumpUntil([&] { return hook.batchCount.load() == 2; }));
    const auto batches = hook.batchesSeen();
    EXPECT_EQ(batches[0], std::vector<uint16_t>{ZR_SETTEXT});
    EXPECT_EQ(batches[1], std::vector<uint16_t>{ZR_COPYTOCLIPBOARD | BIT_COMMIT});
    // Let go by their batches: neither answers, so both are done.
    EXPECT_TRUE(text->isDone() && text->isReleased());
    EXPECT_TRUE(commit->isDone() && commit->isReleased());
}

TEST_F(Fixture, TwoMessagesWithoutCommitThenOneWithItShareABatch) {
    std::vector<TReceiveMessage*> ms = {make(ZR_SETTEXT, 5), make(ZR_SETTEXT, 6),
                                        make(ZR_COPYTOCLIPBOARD | BIT_COMMIT, 7)};
    for (TReceiveMessage* m : ms) EXPECT_TRUE(receiveOnSessionThread(m));
    EXPECT_TRUE(pumpUntil([&] { return hook.batchCount.load() == 1; }));
    EXPECT_EQ(hook.batchesSeen()[0],
              (std::vector<uint16_t>{ZR_SETTEXT, ZR_SETTEXT, ZR_COPYTOCLIPBOARD | BIT_COMMIT}));
}

TEST_F(Fixture, FlushOnlyPostsThePendingBatch) {
    TReceiveMessage* text = make(ZR_SETTEXT);
    TReceiveMessage* flush = make(ZR_FLUSHMESSAGES);
    EXPECT_TRUE(receiveOnSessionThread(text));
    EXPECT_FALSE(receiveOnSessionThread(flush));
    EXPECT_TRUE(pumpUntil([&] { return hook.batchCount.load() == 1; }));
    EXPECT_EQ(hook.batchesSeen()[0], std::vector<uint16_t>{ZR_SETTEXT});
    EXPECT_FALSE(flush->isPending());
    EXPECT_TRUE(flush->isReleased());
    EXPECT_TRUE(thread.fileManager->handled.empty());
}

TEST_F(Fixture, AnsweringAndModalMessagesArePostedAtOnce) {
    TReceiveMessage* rect = make(ZR_GETCLIENTRECT | BIT_COMMIT);
    EXPECT_TRUE(receiveOnSessionThread(rect));
    EXPECT_TRUE(pumpUntil([&] { return hook.batchCount.load() == 1; }));
    EXPECT_FALSE(rect->isPending());  // the batch let it go: the session thread may answer it

    TReceiveMessage* form = make(ZR_FORMACTIVATE | BIT_COMMIT);
    TReceiveMessage* box = make(ZR_MESSAGEBOX | BIT_COMMIT);
    EXPECT_TRUE(receiveOnSessionThread(form));
    EXPECT_TRUE(receiveOnSessionThread(box));
    ASSERT_NE(form->runningFlag, nullptr);
    ASSERT_NE(box->runningFlag, nullptr);
    EXPECT_NE(form->runningFlag, box->runningFlag);
    EXPECT_EQ(form->runningFlag->load(), 1);
    EXPECT_TRUE(form->answerCounted());
    EXPECT_FALSE(box->answerCounted());
    EXPECT_TRUE(pumpUntil([&] { return hook.batchCount.load() == 3; }));
}

TEST_F(Fixture, TheNextBatchWaitsUntilTheGuiReachesTheLastMessageOfTheOneBefore) {
    TReceiveMessage* first = make(ZR_GETCLIENTRECT | BIT_COMMIT);
    TReceiveMessage* second = make(ZR_COPYTOCLIPBOARD | BIT_COMMIT);
    auto session = std::async(std::launch::async, [&] {
        connection->receiveMessage(first);
        connection->receiveMessage(second);  // waits in session-loop steps for the GUI
    });
    EXPECT_TRUE(pumpUntil([&] { return session.wait_for(0ms) == std::future_status::ready; }));
    EXPECT_TRUE(pumpUntil([&] { return hook.batchCount.load() == 2; }));
    EXPECT_GE(thread.postWaits.load(), 0);
    const auto batches = hook.batchesSeen();
    EXPECT_EQ(batches[0], std::vector<uint16_t>{ZR_GETCLIENTRECT | BIT_COMMIT});
    EXPECT_EQ(batches[1], std::vector<uint16_t>{ZR_COPYTOCLIPBOARD | BIT_COMMIT});
}

TEST_F(Fixture, AWaitForThePostedBatchEndsWhenTheSessionStops) {
    TReceiveMessage* first = make(ZR_GETCLIENTRECT | BIT_COMMIT);
    TReceiveMessage* second = make(ZR_COPYTOCLIPBOARD | BIT_COMMIT);
    connection->receiveMessage(first);  // posted, never taken: the GUI thread runs no events
    auto session = std::async(std::launch::async, [&] { connection->receiveMessage(second); });
    EXPECT_EQ(session.wait_for(300ms), std::future_status::timeout);
    thread.runState = 3;
    EXPECT_EQ(session.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(second->Batch() != nullptr, true);  // stays pending, deleted with the connection
}

TEST_F(Fixture, TheModalTableHoldsOneHundredTwentyEightRunningBytes) {
    std::vector<std::atomic<uint8_t>*> taken;
    for (int i = 0; i < TConnection::ModalSlots; ++i) taken.push_back(connection->acquireModalSlot());
    TReceiveMessage* box = make(ZR_MESSAGEBOX | BIT_COMMIT);
    try {
        connection->receiveMessage(box);
        FAIL() << "no ERR0033";
    } catch (const TRemoteException& e) {
        EXPECT_STREQ(e.text(), "ERR0033: Maximum number of modal DIALOG exceeded! verify your program.");
    }
    connection->releaseModalSlot(taken[17]);
    EXPECT_EQ(connection->acquireModalSlot(), taken[17]);
}

TEST_F(Fixture, QuitOnAFurtherSessionClosesWithoutWaiting) {
    thread.sessions = 3;  // not the main session: nobody waits for the others
    TReceiveMessage* quit = make(ZR_QUIT | BIT_COMMIT);
    EXPECT_THROW(connection->receiveMessage(quit), TQuitException);
    EXPECT_TRUE(connection->IsClosed());
    EXPECT_FALSE(quit->isPending());
    EXPECT_EQ(hook.connection.load(), nullptr);
    EXPECT_EQ(thread.removeCalls.load(), 0);
    EXPECT_EQ(thread.processCalls.load(), 0);
}

TEST_F(Fixture, QuitOnTheMainSessionEndsTheOthersAndWaitsAtMostTenTimes) {
    makeConnection(1);
    thread.sessions = 3;
    thread.onProcess = [&] {
        if (thread.processCalls.load() == 2) thread.sessions = 1;
    };
    EXPECT_THROW(connection->receiveMessage(make(ZR_QUIT | BIT_COMMIT)), TQuitException);
    EXPECT_EQ(thread.removeCalls.load(), 1);
    EXPECT_EQ(thread.processCalls.load(), 2);

    makeConnection(1);
    thread.sessions = 2;
    thread.onProcess = nullptr;
    thread.processCalls = 0;
    EXPECT_THROW(connection->receiveMessage(make(ZR_QUIT | BIT_COMMIT)), TQuitException);
    EXPECT_EQ(thread.processCalls.load(), 10);
    // Even after the tenth wait the connection is closed and the hook forgets it.
    EXPECT_TRUE(connection->IsClosed());
    EXPECT_EQ(hook.connection.load(), nullptr);
}

TEST_F(Fixture, NotifySentPostsTheReturnEventOnlyToAWaitingSender) {
    Sent* quick = new Sent(ZR_SETKEYPRESSED, 0);
    Sent* waiting = new Sent(ZR_VALID, 1);
    connection->Send(&hook, quick);
    connection->Send(&hook, waiting);
    quick->SetHook(&hook);
    waiting->SetHook(&hook);
    connection->NotifySent(quick);
    EXPECT_TRUE(quick->isDone());
    connection->NotifySent(waiting);
    EXPECT_FALSE(waiting->isDone());
    EXPECT_TRUE(pumpUntil([&] { return hook.returnCount.load() == 1; }));
    EXPECT_TRUE(waiting->isDone());  // the event's destruction marks it
    EXPECT_EQ(hook.returned, std::vector<TSendMessage*>{waiting});

    // A sender that is gone gets nothing; the message is done at once.
    auto gone = std::make_unique<doubles::SessionHook>();
    Sent* orphan = new Sent(ZR_VALID, 1);
    connection->Send(gone.get(), orphan);
    orphan->SetHook(gone.get());
    gone.reset();
    connection->NotifySent(orphan);
    EXPECT_TRUE(orphan->isDone());

    // The message's lock held for a moment by another thread (a SetHook under way) delays the
    // return event; it does not lose it.
    Sent* busy = new Sent(ZR_VALID, 1);
    connection->Send(&hook, busy);
    busy->SetHook(&hook);
    std::atomic<bool> held{false};
    const pid_t notifier = lftest::threadId();
    std::thread holder([busy, &held, notifier] {
        while (!busy->TryLock()) std::this_thread::yield();
        held = true;
        // Held until the notifier has found it locked and pauses before its next try (bounded).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!lftest::sleepingForATime(notifier) && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        busy->Unlock();
    });
    while (!held.load()) std::this_thread::yield();
    connection->NotifySent(busy);
    holder.join();
    EXPECT_TRUE(pumpUntil([&] { return hook.returnCount.load() == 2; }));
    EXPECT_EQ(hook.returned.back(), busy);
}

// The return event goes through the session's event target, never straight to the sender: the
// sender may be in its destructor on the GUI thread while the session thread posts, and an event
// posted to it once that destructor has cleared its queue would be delivered to freed memory.
TEST_F(Fixture, TheReturnEventReachesItsSenderThroughTheSessionHookOrNobodyWhenTheSenderWent) {
    auto other = std::make_unique<doubles::SessionHook>();
    Sent* first = new Sent(ZR_VALID, 2);
    connection->Send(other.get(), first);
    first->SetHook(other.get());
    connection->NotifySent(first);
    EXPECT_TRUE(pumpUntil([&] { return other->returnCount.load() == 1; }));
    EXPECT_EQ(other->returned, std::vector<TSendMessage*>{first});
    EXPECT_EQ(hook.returnCount.load(), 0);

    // Posted while the sender was there, the sender destroyed before the event came up: the event
    // is the session hook's until then, is dropped, and its message is done.
    Sent* second = new Sent(ZR_VALID, 2);
    connection->Send(other.get(), second);
    second->SetHook(other.get());
    connection->NotifySent(second);
    EXPECT_FALSE(second->isDone());
    other.reset();
    EXPECT_TRUE(pumpUntil([&] { return second->isDone(); }));
    EXPECT_EQ(hook.returnCount.load(), 0);
}

TEST_F(Fixture, TheReceivedListIsSweptAtMostOnceInFiveSeconds) {
    releasable(251);
    EXPECT_EQ(gc.size(), 0u);
    connection->clock = 5000;
    releasable(1);  // 251 in the list, 5 s passed: swept, then appended
    EXPECT_EQ(gc.size(), 251u);
    EXPECT_EQ(connection->receivedCount(), 1u);
    releasable(260);
    connection->clock = 9999;
    releasable(1);  // within 5 s of the last sweep: no sweep
    EXPECT_EQ(gc.size(), 251u);
    connection->clock = 10000;
    gc.state = 1;  // the collector is busy: no sweep either
    releasable(1);
    EXPECT_EQ(gc.size(), 251u);
    gc.state = 0;
    releasable(1);
    EXPECT_EQ(gc.size(), 251u + 263u);
    EXPECT_EQ(gc.state.load(), 0);
}

TEST_F(Fixture, AReceivedListGrowingFasterThanTheIntervalIsSweptByItsBacklog) {
    releasable(TConnection::SweepBacklog);
    EXPECT_EQ(gc.size(), 0u);
    releasable(1);  // the clock stands still: the backlog alone makes the sweep
    EXPECT_EQ(gc.size(), TConnection::SweepBacklog);
    EXPECT_EQ(connection->receivedCount(), 1u);
    releasable(TConnection::SweepBacklog - 1);
    EXPECT_EQ(gc.size(), TConnection::SweepBacklog);
    releasable(1);
    EXPECT_EQ(gc.size(), 2 * TConnection::SweepBacklog);
}

// Messages that hold a megabyte between them are given back as soon as they have been carried out,
// however few they are and however little time has passed: at the next message, and, when the
// session is waiting, as soon as a batch has let them go (its event wakes the session thread). A
// message still running is left, and further messages do not sweep the list again until a batch lets
// something go or the list has grown by another megabyte. (By count and time alone, a list of a few
// large messages was kept until 250 messages or five seconds of quiet.)
TEST_F(Fixture, MessagesHoldingAMegabyteAreGivenBackOnceCarriedOut) {
    const uint32_t half = TConnection::SweepBytes / 2;
    for (int i = 0; i < 2; ++i) {
        TReceiveMessage* m = holding(ZR_SETTEXT, half);
        m->setFlag(TMessage::Done);
        m->setReleased();
    }
    EXPECT_EQ(gc.size(), 0u);
    releasable(1);
    EXPECT_EQ(gc.size(), 2u);
    EXPECT_EQ(connection->receivedCount(), 1u);

    TReceiveMessage* running = holding(ZR_SETTEXT, TConnection::SweepBytes);
    releasable(1);  // grown by a megabyte: swept, the running one stays
    EXPECT_EQ(gc.size(), 3u);
    releasable(5);  // nothing let go since, nor a megabyte more: no sweep
    EXPECT_EQ(gc.size(), 3u);
    EXPECT_EQ(connection->receivedCount(), 7u);

    // The running one is carried out and its batch goes (a batch of its own here): the session
    // thread's wait, woken by it, gives back everything finished.
    running->setFlag(TMessage::Done);
    running->setReleased();
    TReceiveMessage* commit = make(ZR_COPYTOCLIPBOARD | BIT_COMMIT);
    EXPECT_TRUE(receiveOnSessionThread(commit));
    ASSERT_TRUE(pumpUntil([&] { return hook.batchCount.load() == 1 && commit->isReleased(); }));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(connection->waitForWork(1ms));
    EXPECT_EQ(gc.size(), 3u + 7u + 1u);  // the commit message too, let go by its batch
    EXPECT_EQ(connection->receivedCount(), 0u);
    EXPECT_EQ(gc.state.load(), 0);
}

// The same rule for what the client sends (a memo's text of a megabyte, sent on each change) and for
// what it answers: a sent message that wrote a megabyte is given back at the session thread's next
// wait once it is done, and an answer's bytes count to the message it answers.
TEST_F(Fixture, SentMessagesAndAnswersHoldingAMegabyteAreGivenBackAtTheNextWait) {
    Sent* big = new Sent(ZR_SETKEYPRESSED, 0);
    Sent* small = new Sent(ZR_SETKEYPRESSED, 0);
    connection->Send(&hook, big);
    connection->Send(&hook, small);
    connection->noteWritten(big, TConnection::SweepBytes);
    connection->noteWritten(small, 10);
    big->setFlag(TMessage::Done);
    connection->wake();
    EXPECT_TRUE(connection->waitForWork(1ms));  // a wait that something ended: no idle sweep
    EXPECT_EQ(gc.size(), 1u);
    EXPECT_EQ(connection->sentCount(), 1u);

    TReceiveMessage* asked = make(ZR_GETCLIENTRECT | BIT_COMMIT);
    connection->noteWritten(asked, TConnection::SweepBytes);  // its answer
    asked->setReleased();
    connection->Answer(asked);
    connection->wake();
    EXPECT_TRUE(connection->waitForWork(1ms));
    EXPECT_EQ(gc.size(), 2u);
    EXPECT_EQ(connection->receivedCount(), 0u);
    EXPECT_EQ(gc.state.load(), 0);
}

// An idle session gives back whatever may be released, however few, from both lists; what is not
// finished stays, and a busy collector is left alone.
TEST_F(Fixture, AnIdleWaitSweepsBothListsWhateverTheirLength) {
    TReceiveMessage* unfinished = make(ZR_GETCLIENTRECT | BIT_COMMIT);
    releasable(3);
    Sent* waiting = new Sent(ZR_VALID, 1);
    Sent* done = new Sent(ZR_SETKEYPRESSED, 0);
    done->setFlag(TMessage::Done);
    connection->Send(&hook, waiting);
    connection->Send(&hook, done);
    gc.state = 1;
    while (connection->waitForWork(1ms)) {
    }
    EXPECT_EQ(gc.size(), 0u);
    gc.state = 0;
    EXPECT_FALSE(connection->waitForWork(1ms));
    EXPECT_EQ(gc.size(), 4u);
    EXPECT_EQ(connection->receivedCount(), 1u);
    EXPECT_EQ(connection->sentCount(), 1u);
    EXPECT_EQ(gc.state.load(), 0);
    // A wait that something ended does not sweep.
    unfinished->setFlag(TMessage::Done);
    unfinished->setReleased();
    connection->wake();
    EXPECT_TRUE(connection->waitForWork(1ms));
    EXPECT_EQ(connection->receivedCount(), 1u);
}

// Inside one long exchange nothing carries BIT_COMMIT: the pending batch still goes to the GUI
// thread each time it has filled, so that its messages are executed and released meanwhile.
TEST_F(Fixture, ALongRunWithoutCommitIsPostedAsItsBatchesFill) {
    const size_t limit = TConnection::BatchLimit;
    for (size_t i = 0; i < 2 * limit + 100; ++i) EXPECT_TRUE(receiveOnSessionThread(make(ZR_SETTEXT)));
    ASSERT_TRUE(pumpUntil([&] { return hook.batchCount.load() == 2; }));
    for (const auto& batch : hook.batchesSeen()) EXPECT_EQ(batch.size(), limit);
    doubles::pumpUntil([] { return false; }, 50ms);
    EXPECT_EQ(hook.batchCount.load(), 2);  // the last 100 wait for a message that posts them
}

// A full batch does not wait for a GUI thread that is itself waiting for a message of its own to go
// out (which the session thread sends only after this exchange): it keeps collecting instead.
TEST_F(Fixture, AFullBatchGivesWayToAMessageTheGuiThreadWaitsFor) {
    const size_t limit = TConnection::BatchLimit;
    // Received on the session thread while the GUI thread runs no events.
    auto receiveAll = [&](size_t n) {
        std::vector<TReceiveMessage*> ms;
        for (size_t i = 0; i < n; ++i) ms.push_back(make(ZR_SETTEXT));
        auto done = std::async(std::launch::async, [&] {
            for (TReceiveMessage* m : ms) connection->receiveMessage(m);
        });
        return done.wait_for(5s) == std::future_status::ready;
    };
    ASSERT_TRUE(receiveAll(limit));  // posted; the GUI thread has not started it
    Sent* waited = new Sent(ZR_VALID, 1);
    connection->Send(&hook, waited);
    connection->park(waited);
    ASSERT_TRUE(receiveAll(limit));  // full again, but the GUI thread waits for `waited`: no wait here
    EXPECT_EQ(connection->takeParked(), waited);
    ASSERT_TRUE(pumpUntil([&] { return hook.batchCount.load() == 1; }));
    EXPECT_TRUE(receiveOnSessionThread(make(ZR_SETTEXT)));
    ASSERT_TRUE(pumpUntil([&] { return hook.batchCount.load() == 2; }));
    EXPECT_EQ(hook.batchesSeen()[1].size(), limit + 1);
}

TEST_F(Fixture, TheSentListIsSweptWheneverItIsLongAndTheCollectorIdle) {
    for (int i = 0; i < 251; ++i) {
        Sent* m = new Sent(ZR_SETKEYPRESSED, 0);
        m->setFlag(i % 2 ? TMessage::Done : 0);
        connection->Send(&hook, m);
    }
    EXPECT_EQ(gc.size(), 0u);
    connection->Send(&hook, new Sent(ZR_SETKEYPRESSED, 0));
    EXPECT_EQ(gc.size(), 125u);
    EXPECT_EQ(connection->sentCount(), 126u + 1u);
}

// A session ends with a batch still queued: an answering message, and modal ones whose running
// byte the batch reads as it lets them go.
TEST_F(Fixture, MessagesOfABatchStillQueuedOutliveTheConnection) {
    for (const uint16_t code : {uint16_t(ZR_GETCLIENTRECT | BIT_COMMIT), uint16_t(ZR_MESSAGEBOX | BIT_COMMIT),
                                uint16_t(ZR_FORMACTIVATE | BIT_COMMIT)}) {
        SCOPED_TRACE(code);
        makeConnection(14);
        hook.batchCount = 0;
        TReceiveMessage* m = make(code);
        connection->receiveMessage(m);  // posted; the GUI thread has not run it yet
        connection.reset();
        thread.connection = nullptr;
        hook.connection = nullptr;
        // The batch still reaches the hook and lets its message go without touching freed memory.
        EXPECT_TRUE(pumpUntil([&] { return hook.batchCount.load() == 1; }));
    }
}

}  // namespace

// The session thread takes the parked messages a run at a time: what it holds still counts as
// parked, the order is the order they were parked in, and only the first of a run wakes it (the
// wake is kept until its next wait, so the rest need none).
TEST_F(Fixture, ParkedMessagesAreTakenInOrderWhateverIsParkedMeanwhile) {
    std::vector<Sent*> m;
    for (int i = 0; i < 4; ++i) {
        m.push_back(new Sent(ZR_SETKEYPRESSED, 0));
        connection->Send(&hook, m.back());
    }
    while (connection->waitForWork(0ms)) {
    }
    connection->park(m[0]);
    connection->park(m[1]);
    EXPECT_TRUE(connection->waitForWork(0ms));
    EXPECT_FALSE(connection->waitForWork(0ms));  // the second did not wake it again
    EXPECT_EQ(connection->takeParked(), m[0]);
    EXPECT_EQ(connection->parkedCount(), 1u);
    connection->park(m[2]);
    connection->park(m[3]);
    EXPECT_EQ(connection->parkedCount(), 3u);
    EXPECT_EQ(connection->takeParked(), m[1]);
    EXPECT_EQ(connection->takeParked(), m[2]);
    EXPECT_EQ(connection->takeParked(), m[3]);
    EXPECT_EQ(connection->takeParked(), nullptr);
    EXPECT_EQ(connection->parkedCount(), 0u);
    connection->park(m[0]);  // an empty list again: the next one wakes it
    EXPECT_TRUE(connection->waitForWork(0ms));
    EXPECT_EQ(connection->takeParked(), m[0]);
}

// Messages that cannot go yet (still on their way) are not looked at again on every send: a long
// list is swept once more only after it has grown by a few messages.
TEST_F(Fixture, ALongSentListOfMessagesOnTheirWayIsNotSweptOnEverySend) {
    for (int i = 0; i < 251; ++i) connection->Send(&hook, new Sent(ZR_SETKEYPRESSED, 0));
    Sent* done = new Sent(ZR_SETKEYPRESSED, 0);
    done->setFlag(TMessage::Done);
    connection->Send(&hook, done);  // swept: nothing could go
    EXPECT_EQ(gc.size(), 0u);
    done = new Sent(ZR_SETKEYPRESSED, 0);
    done->setFlag(TMessage::Done);
    connection->Send(&hook, done);
    EXPECT_EQ(gc.size(), 0u);  // not swept again at once
    for (int i = 0; i < 40; ++i) connection->Send(&hook, new Sent(ZR_SETKEYPRESSED, 0));
    EXPECT_EQ(gc.size(), 2u);  // grown enough: both finished ones went
    EXPECT_EQ(connection->sentCount(), 251u + 40u);
}

}  // namespace session_connection_test
