// The message base classes, the batch event and the life cycle of a message between a session
// thread and the GUI thread. The session thread and the garbage collector are played by the tests.
#include "lib_base/appseam.h"
#include "remote/messages/message_base.h"
#include "remote/messages/message_event.h"
#include "remote/messages/message_hook.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace messages_message_base_test {

namespace {

class Received : public TReceiveMessage {
public:
    Received(uint16_t code, bool answers, uint16_t objectId = 7) : TReceiveMessage(objectId, code)
    {
        if (answers)
            setAnswers();
    }
    int32_t answer = 0;
};

class Sent : public TSendMessage {
public:
    Sent(uint16_t code, uint8_t wait, uint16_t objectId = 7) : TSendMessage(objectId, code, wait) {}
};

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "test_remote_messages";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)instance;
    return *QCoreApplication::instance();
}

class Quitting : public TApplicationSeam {
public:
    Quitting() { setAppSeam(this); }
    ~Quitting() override { setAppSeam(nullptr); }
    unsigned char flags() const override { return 0; }
    unsigned char brandFlags() const override { return 0; }
    int programLanguage() const override { return 0; }
    TLogFile* clientLog() override { return nullptr; }
    std::string applyBrandNames(const std::string& text) const override { return text; }
    char brandLetter() const override { return 'L'; }
    bool quitting() const override { return true; }
};

std::vector<TReceiveMessage*> chain(const TReceiveMessageEvent& batch)
{
    std::vector<TReceiveMessage*> out;
    for (TReceiveMessage* m = batch.first(); m; m = m->next)
        out.push_back(m);
    return out;
}

TEST(Message, FreshMessageIsPendingOnly)
{
    Received r(0x0001, false, 42);
    EXPECT_EQ(r.objectId, 42);
    EXPECT_EQ(r.code, 0x0001);
    EXPECT_TRUE(r.isPending());
    EXPECT_FALSE(r.isDone());
    EXPECT_FALSE(r.waitAnswer());
    EXPECT_FALSE(r.isReleased());
    EXPECT_EQ(r.Batch(), nullptr);
    EXPECT_EQ(r.runningFlag, nullptr);
    EXPECT_FALSE(r.answers());
    EXPECT_FALSE(r.answerCounted());
    EXPECT_EQ(r.OwnerHook(), nullptr);
    EXPECT_FALSE(r.canRelease());
    EXPECT_TRUE(Received(0x0001, true).answers());

    Sent waits(0x8021, 1), plain(0x0272, 0);
    EXPECT_TRUE(waits.waitAnswer());
    EXPECT_FALSE(plain.waitAnswer());
    EXPECT_TRUE(Sent(0x0001, 7).waitAnswer()); // any wait other than 0
}

TEST(Message, ReleaseRules)
{
    using M = TMessage;
    const struct {
        uint8_t flags;
        bool released;
        bool receive;
        bool send;
    } cases[] = {
        {0, false, false, false},
        {M::Done, false, false, true},
        {M::Done, true, true, true},
        {M::Pending, true, false, false},
        {M::Done | M::Pending, true, true, true},
        {M::Done | M::WaitAnswer, true, true, true},
        {M::Done | M::WaitAnswer | M::Pending, true, false, true},
    };
    for (const auto& c : cases) {
        Received r(0x0001, false);
        Sent s(0x0001, 0);
        r.flags = c.flags;
        s.flags = c.flags;
        if (c.released)
            r.setReleased();
        EXPECT_EQ(r.canRelease(), c.receive) << int(c.flags) << c.released;
        EXPECT_EQ(s.canRelease(), c.send) << int(c.flags);
    }
}

TEST(Message, ModalCodes)
{
    for (uint16_t code : {0x805E, 0x8062, 0x809C, 0x8173, 0x836E, 0x83D9, 0x8478})
        EXPECT_TRUE(isModalMessage(Received(code, false))) << std::hex << code;
    for (uint16_t code : {0x005E, 0x0062, 0x009C, 0xC062, 0x8063, 0x0000})
        EXPECT_FALSE(isModalMessage(Received(code, false))) << std::hex << code;
}

// Two threads set and clear neighbouring bits of one message at the same time: no update is lost.
TEST(Message, FlagUpdatesFromTwoThreadsAreNotLost)
{
    Sent m(0x0001, 0);
    m.flags = 0;
    constexpr int Rounds = 20000;
    std::atomic<bool> go{false};
    auto toggle = [&](uint8_t bit) {
        while (!go.load()) {
        }
        for (int i = 0; i < Rounds; ++i) {
            m.setFlag(bit);
            m.clearFlag(bit);
        }
        m.setFlag(bit);
    };
    std::thread a(toggle, TMessage::Done), b(toggle, TMessage::Pending);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(m.flags.load(), TMessage::Done | TMessage::Pending);
}

TEST(Batch, RemovingMessagesKeepsTheChain)
{
    TReceiveMessageEvent batch;
    EXPECT_EQ(batch.type(), TReceiveMessageEvent::kType);
    Received a(0x0001, false), b(0x0002, false), c(0x0003, false);
    for (Received* m : {&a, &b, &c})
        batch.appendMessage(m);
    EXPECT_EQ(a.Batch(), &batch);
    EXPECT_EQ(chain(batch), (std::vector<TReceiveMessage*>{&a, &b, &c}));

    batch.removeMessage(&b);
    EXPECT_EQ(chain(batch), (std::vector<TReceiveMessage*>{&a, &c}));
    EXPECT_EQ(batch.last(), &c);
    batch.removeMessage(&c);
    EXPECT_EQ(batch.last(), &a);
    Received stranger(0x0004, false);
    batch.removeMessage(&stranger); // not chained: nothing changes
    EXPECT_EQ(chain(batch), (std::vector<TReceiveMessage*>{&a}));
    batch.removeMessage(&a);
    EXPECT_EQ(batch.first(), nullptr);
    EXPECT_EQ(batch.last(), nullptr);
    // A removed message no longer names the batch.
    EXPECT_EQ(b.Batch(), nullptr);
}

TEST(Batch, AppendingAChainedMessageIsRefused)
{
    TReceiveMessageEvent one, two;
    Received m(0x0001, false);
    one.appendMessage(&m);
    EXPECT_ANY_THROW(two.appendMessage(&m));
    EXPECT_EQ(two.first(), nullptr);
}

TEST(Batch, DestructorLetsEveryMessageGo)
{
    Received plain(0x0001, false), answering(0x0002, true), modal(0x809C, false);
    Received modalDone(0x8062, false), running(0x0003, false);
    std::atomic<uint8_t> endedByte{0}, runningByte{1};
    modalDone.runningFlag = &endedByte; // the modal operation already ended
    running.runningFlag = &runningByte;
    {
        auto* batch = new TReceiveMessageEvent;
        for (Received* m : {&plain, &answering, &modal, &modalDone, &running})
            batch->appendMessage(m);
        delete batch;
    }
    EXPECT_TRUE(plain.isDone());
    for (Received* m : {&answering, &modal, &modalDone, &running}) {
        EXPECT_FALSE(m->isPending()) << std::hex << m->code;
        EXPECT_FALSE(m->isDone()) << std::hex << m->code;
    }
    for (Received* m : {&plain, &answering, &modal, &modalDone, &running}) {
        EXPECT_TRUE(m->isReleased());
        EXPECT_EQ(m->Batch(), nullptr);
    }
    EXPECT_TRUE(plain.canRelease());
    EXPECT_FALSE(answering.canRelease()); // until the answer step marks it done
}

TEST(Batch, RemovalDuringTheDestructorChangesNothing)
{
    // A message deleted while its batch is being destroyed: its unlinking waits for the walk and
    // then finds no batch.
    auto* doomed = new Received(0x0001, false);
    Received other(0x0002, false);
    auto* batch = new TReceiveMessageEvent;
    batch->appendMessage(doomed);
    batch->appendMessage(&other);
    std::thread deleter;
    {
        std::atomic<bool> started{false};
        deleter = std::thread([&] {
            started = true;
            delete doomed;
        });
        while (!started.load()) {
        }
        delete batch;
    }
    deleter.join();
    EXPECT_TRUE(other.isReleased());
}

TEST(Batch, QuittingLeavesStateButNoPointerToTheBatch)
{
    auto* m = new Received(0x0001, false);
    {
        Quitting quitting;
        auto* batch = new TReceiveMessageEvent;
        batch->appendMessage(m);
        delete batch;
    }
    EXPECT_TRUE(m->isPending());
    EXPECT_FALSE(m->isDone());
    EXPECT_FALSE(m->isReleased());
    EXPECT_EQ(m->Batch(), nullptr);
    delete m; // must not reach the destroyed batch
}

TEST(Batch, MessagesDeletedBeforeTheirBatch)
{
    // At the end of a session the connection deletes its messages while a batch may still wait in
    // the GUI thread's queue: the batch is left empty and its later destruction touches nothing.
    auto* batch = new TReceiveMessageEvent;
    auto* a = new Received(0x0001, false);
    auto* b = new Received(0x0002, true);
    batch->appendMessage(a);
    batch->appendMessage(b);
    delete b;
    delete a;
    EXPECT_EQ(batch->first(), nullptr);
    EXPECT_EQ(batch->last(), nullptr);
    delete batch;
}

TEST(Batch, ConcurrentDeletionAndDestruction)
{
    for (int round = 0; round < 200; ++round) {
        auto* batch = new TReceiveMessageEvent;
        std::vector<Received*> messages;
        for (int i = 0; i < 8; ++i) {
            messages.push_back(new Received(static_cast<uint16_t>(i + 1), i % 2 == 0));
            batch->appendMessage(messages.back());
        }
        std::thread session([&] {
            for (Received* m : messages)
                delete m;
        });
        delete batch;
        session.join();
    }
}

TEST(SetHook, BindsTheOwnerAndRecordsThePendingMessage)
{
    auto* hook = new TMessageHook;
    Sent first(0x8021, 1), second(0x801F, 1);
    first.SetHook(hook);
    EXPECT_EQ(first.OwnerHook(), hook);
    EXPECT_EQ(hook->pendingWait(), &first);
    second.SetHook(hook); // a later message replaces the earlier one
    EXPECT_EQ(hook->pendingWait(), &second);
    first.SetHook(nullptr);
    EXPECT_EQ(first.OwnerHook(), nullptr);
    EXPECT_EQ(hook->pendingWait(), &second);
    delete hook;
    EXPECT_EQ(second.OwnerHook(), nullptr); // guarded
}

TEST(SetHook, GivesUpWhenTheLockStaysTaken)
{
    TMessageHook hook;
    Sent m(0x8021, 1);
    ASSERT_TRUE(m.TryLock());
    std::thread other([&] { m.SetHook(&hook); });
    other.join(); // three tries, about 300 ms
    m.Unlock();
    EXPECT_EQ(m.OwnerHook(), nullptr);
    EXPECT_EQ(hook.pendingWait(), nullptr);
    m.SetHook(&hook); // free again: bound at the first try
    EXPECT_EQ(m.OwnerHook(), &hook);
}

TEST(SetHook, PendingPointerNeverDangles)
{
    TMessageHook hook;
    auto* m = new Sent(0x8021, 1);
    m->SetHook(&hook);
    delete m; // done and collected before the hook goes
    EXPECT_EQ(hook.pendingWait(), nullptr);
    hook.releasePendingWait();

    auto* shortLived = new TMessageHook;
    Sent kept(0x8021, 1);
    kept.SetHook(shortLived);
    delete shortLived; // the message outlives its hook; its destructor must not reach the hook
    EXPECT_EQ(kept.OwnerHook(), nullptr);
}

TEST(SetHook, ReleasePendingWaitUnbindsOnlyItsOwnMessage)
{
    TMessageHook a, b;
    Sent m(0x8021, 1);
    m.SetHook(&a);
    a.releasePendingWait();
    EXPECT_EQ(m.OwnerHook(), nullptr);
    EXPECT_EQ(a.pendingWait(), nullptr);

    m.SetHook(&a);
    m.SetHook(&b); // now b owns it and holds it as pending; a no longer does
    EXPECT_EQ(a.pendingWait(), nullptr);
    a.releasePendingWait();
    EXPECT_EQ(m.OwnerHook(), &b);
}

TEST(SendReturnEvent, MarksDoneEvenWhenNeverDelivered)
{
    app();
    Sent m(0x8021, 1);
    auto* hook = new TMessageHook;
    m.SetHook(hook);
    QCoreApplication::postEvent(hook, new TSendMessageReturnEvent(&m));
    EXPECT_FALSE(m.isDone());
    delete hook; // Qt discards the event, which still marks the message
    EXPECT_TRUE(m.isDone());
    EXPECT_TRUE(m.canRelease());
}

// The life cycle with a session thread (creates, chains, posts, waits, answers) and the GUI thread
// (executes the batch; Qt deletes it). The hook stores the answer value.
class Executor : public TMessageHook {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != TReceiveMessageEvent::kType)
            return TMessageHook::event(e);
        for (TReceiveMessage* m = static_cast<TReceiveMessageEvent*>(e)->first(); m; m = m->next) {
            static_cast<Received*>(m)->answer = m->objectId * 10;
            ++executed;
        }
        return true;
    }
    std::atomic<int> executed{0};
};

TEST(LifeCycle, ReceivedMessagesAcrossTwoThreads)
{
    app();
    Executor hook;
    std::vector<std::unique_ptr<Received>> list; // the connection's list of received messages
    std::atomic<bool> finished{false};
    std::thread session([&] {
        auto* batch = new TReceiveMessageEvent;
        for (uint16_t id = 1; id <= 3; ++id) {
            list.push_back(std::make_unique<Received>(static_cast<uint16_t>(0x0100 + id), id == 3, id));
            batch->appendMessage(list.back().get());
        }
        QCoreApplication::postEvent(&hook, batch);
        Received* answering = list.back().get();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (answering->isPending() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The answer step.
        if (answering->answers()) {
            answering->code = 0xC16E;
            answering->clearFlag(TMessage::WaitAnswer);
            answering->setFlag(TMessage::Done);
        }
        finished = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!finished.load() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    session.join();
    ASSERT_TRUE(finished.load());
    EXPECT_EQ(hook.executed.load(), 3);
    EXPECT_EQ(list[2]->answer, 30);
    EXPECT_EQ(list[2]->code, 0xC16E);
    EXPECT_EQ(list[2]->objectId, 3);
    // The sweep: every message may go to the collector now.
    for (auto& m : list)
        EXPECT_TRUE(m->canRelease()) << m->objectId;
}

} // namespace

}  // namespace messages_message_base_test
