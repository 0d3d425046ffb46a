// The hook core: lookup by object id (child maps, the two caches, the depth-first search), batches
// executed in order, the ends of a batch (quit, closed connection, a failing handler) and the error
// texts of a failing handler, and sending without a connection.
#include "remote/messages/message_base.h"
#include "remote/messages/message_codes.h"
#include "remote/messages/message_event.h"
#include "remote/messages/message_hook.h"
#include "lib_base/assertion.h"
#include "tests/lib_base/test_seam.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <QPointer>

#include <functional>
#include <random>
#include <memory>
#include <stdexcept>
#include <vector>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace messages_message_hook_test {

namespace {

QCoreApplication& qtApp() {
    static int argc = 1;
    static char name[] = "test_remote_messages";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)instance;
    return *QCoreApplication::instance();
}

class QuitSeam : public TestSeam {
public:
    bool quit = false;
    bool quitRequested() const override { return quit; }
    struct Report {
        std::string text;
        std::string file;
        int line;
    };
    std::vector<Report> reports;
    void reportError(const std::string& text, const char* file, int line) override {
        reports.push_back({text, file ? file : "", line});
    }
};

class Connection : public THookConnection {
public:
    bool closed = false;
    int clears = 0;
    std::vector<TSendMessage*> sent;
    ~Connection() override {
        for (TSendMessage* m : sent) delete m;
    }
    int Send(TMessageHook*, TSendMessage* m) override {
        sent.push_back(m);
        return 0;
    }
    bool IsClosed() const override { return closed; }
    void ClearEventPending() override { ++clears; }
    void releaseAnswer(TReceiveMessage* m) override { m->clearFlag(TMessage::Pending); }
};

class Received : public TReceiveMessage {
public:
    using TReceiveMessage::TReceiveMessage;
};

class Sent : public TSendMessage {
public:
    Sent(uint16_t id, bool wait) : TSendMessage(id, 0x8021, wait ? 1 : 0) {}
    static inline int destroyed = 0;
    ~Sent() override { ++destroyed; }
};

// Runs `exec` for every message it is given and records the codes.
class Recorder : public TMessageHook {
public:
    using TMessageHook::TMessageHook;
    std::vector<uint16_t> codes;
    std::function<void(TReceiveMessage&)> exec;
    int blocks = 0;
    void ExecMessage(TReceiveMessage* m) override {
        codes.push_back(m->code);
        if (exec) exec(*m);
    }
    bool blockInput(bool block, const char*) override {
        blocks += block ? 1 : -1;
        return true;
    }
};

// A batch of received messages with the given codes; owns them.
struct Batch {
    std::vector<std::unique_ptr<Received>> messages;
    TReceiveMessageEvent* event = new TReceiveMessageEvent;
    explicit Batch(std::initializer_list<uint16_t> codes) {
        for (uint16_t c : codes) {
            messages.push_back(std::make_unique<Received>(5, c));
            event->appendMessage(messages.back().get());
        }
    }
    ~Batch() {
        delete event;
    }
};

TEST(HookLookup, CachesChildMapsAndTheDepthFirstSearch) {
    TMessageHook root(1, static_cast<QObject*>(nullptr));
    auto* a = new TMessageHook(10, &root);
    auto* b = new TMessageHook(20, &root);
    auto* deep = new TMessageHook(30, a);
    auto* sub = new TMessageHook(1, &root);  // a sub-hook of the session hook: never in a map
    EXPECT_EQ(root.findHook(0), nullptr);
    EXPECT_EQ(root.findHook(1), &root);
    EXPECT_EQ(root.childHooks().count(1), 0u);
    EXPECT_EQ(root.findHook(20), b);
    EXPECT_EQ(root.findHook(30), deep);  // below a child
    EXPECT_EQ(root.lastFoundHook(), deep);
    EXPECT_EQ(root.findHook(99), nullptr);

    // Two hooks with one id: the map names the second; once the first goes, the second is found
    // only through the caches.
    auto* first = new TMessageHook(40, &root);
    auto* second = new TMessageHook(40, &root);
    EXPECT_EQ(root.findHook(40), second);
    delete first;
    EXPECT_EQ(root.childHooks().count(40), 0u);
    EXPECT_EQ(root.findHook(40), second);  // the last found hook
    root.setLastCreatedHook(second);
    EXPECT_EQ(root.findHook(30), deep);
    EXPECT_EQ(root.findHook(40), second);  // the last created hook
    delete second;
    EXPECT_EQ(root.findHook(40), nullptr);

    delete a;  // takes its subtree
    EXPECT_EQ(root.findHook(30), nullptr);
    EXPECT_EQ(root.findHook(10), nullptr);
    (void)sub;
}

// The depth-first search of the child maps, written out plainly: what every lookup must agree with.
TMessageHook* searchMaps(const TMessageHook* from, uint16_t id) {
    const auto& children = from->childHooks();
    if (auto it = children.find(id); it != children.end() && it->second) return it->second;
    for (const auto& entry : children)
        if (TMessageHook* found = entry.second ? searchMaps(entry.second, id) : nullptr) return found;
    return nullptr;
}

// Random trees with few ids (so that ids repeat), hooks freed with their subtrees, hooks entered
// in and taken out of the root's map as top-level hooks are, a second root beside the first: the
// id table answers every lookup, hit or miss, from every hook, as the maps would.
TEST(HookLookup, TheIdTableAgreesWithTheChildMapsThroughEveryChange) {
    std::mt19937 rng(2718);
    for (int round = 0; round < 8; ++round) {
        auto root = std::make_unique<TMessageHook>(1, static_cast<QObject*>(nullptr));
        auto other = std::make_unique<TMessageHook>(1, static_cast<QObject*>(nullptr));
        std::vector<QPointer<TMessageHook>> hooks;
        auto live = [&] {
            std::vector<TMessageHook*> out{root.get(), other.get()};
            for (const auto& h : hooks)
                if (h) out.push_back(h.data());
            return out;
        };
        for (int step = 0; step < 250; ++step) {
            std::vector<TMessageHook*> all = live();
            TMessageHook* some = all[rng() % all.size()];
            const auto id = static_cast<uint16_t>(2 + rng() % 40);
            switch (rng() % 10) {
            case 0: case 1: case 2: case 3: case 4:
                hooks.emplace_back(new TMessageHook(id, some));
                break;
            case 5:
                if (some != root.get() && some != other.get()) delete some;
                break;
            case 6: {
                // A top-level hook: made under no hook, then entered in a root's map.
                auto* top = new TMessageHook(id, static_cast<QObject*>(root.get()));
                hooks.emplace_back(top);
                (rng() % 2 ? root : other)->registerChildHook(top);
                break;
            }
            case 7: root->unregisterChildHook(some); break;
            case 8: other->registerChildHook(some); break;  // may put one hook in two maps
            default: break;
            }
            all = live();
            // From both roots and a few hooks inside.
            std::vector<TMessageHook*> from_hooks{root.get(), other.get()};
            for (int k = 0; k < 4; ++k) from_hooks.push_back(all[rng() % all.size()]);
            for (TMessageHook* from : from_hooks)
                for (uint16_t look = 1; look < 44; ++look)
                    ASSERT_EQ(from->findChildHook(look), searchMaps(from, look))
                        << "round " << round << " step " << step << " id " << look;
        }
        for (const auto& h : hooks)
            if (h && h->parent() == nullptr) delete h.data();
        other.reset();
        root.reset();
    }
}

// A lookup miss or hit costs the same whatever the tree's size; the caches still answer first.
TEST(HookLookup, LargeTreesAnswerFromTheTable) {
    TMessageHook root(1, static_cast<QObject*>(nullptr));
    auto* window = new TMessageHook(2, &root);
    std::vector<TMessageHook*> controls;
    for (int i = 0; i < 20000; ++i) controls.push_back(new TMessageHook(static_cast<uint16_t>(100 + i), window));
    for (int i = 0; i < 20000; i += 997) EXPECT_EQ(root.findHook(static_cast<uint16_t>(100 + i)), controls[i]);
    EXPECT_EQ(root.findHook(60000), nullptr);
    EXPECT_EQ(window->findChildHook(2), nullptr);
    delete controls[5];
    EXPECT_EQ(root.findHook(105), nullptr);
    EXPECT_EQ(root.lastFoundHook(), controls[19940]);
    delete window;
    EXPECT_EQ(root.lastFoundHook(), nullptr);  // the freed hook leaves no cache behind
    EXPECT_EQ(root.findHook(20040), nullptr);
}

TEST(HookBatch, RunsInOrderAndClearsThePendingMarkOnce) {
    qtApp();
    QuitSeam seam;
    Connection c;
    Recorder hook(5, static_cast<QObject*>(nullptr));
    hook.setConnection(&c);
    std::vector<int> clearsSeen;
    hook.exec = [&](TReceiveMessage&) { clearsSeen.push_back(c.clears); };
    Batch batch{0x0101, 0x0102, 0x0103};
    EXPECT_TRUE(hook.event(batch.event));
    EXPECT_EQ(hook.codes, (std::vector<uint16_t>{0x0101, 0x0102, 0x0103}));
    EXPECT_EQ(clearsSeen, (std::vector<int>{0, 0, 1}));  // cleared before the last runs
    EXPECT_EQ(c.clears, 1);
}

TEST(HookBatch, EndsEarlyOnQuitOrAClosedConnection) {
    qtApp();
    QuitSeam seam;
    Connection c;
    Recorder hook(5, static_cast<QObject*>(nullptr));
    hook.setConnection(&c);
    hook.exec = [&](TReceiveMessage&) { seam.quit = true; };
    Batch quitting{0x0101, 0x0102, 0x0103};
    hook.event(quitting.event);
    EXPECT_EQ(hook.codes.size(), 1u);
    EXPECT_EQ(c.clears, 1);  // the session can post its next batch

    seam.quit = false;
    hook.codes.clear();
    hook.exec = [&](TReceiveMessage&) { c.closed = true; };
    Batch closing{0x0101, 0x0102};
    hook.event(closing.event);
    EXPECT_EQ(hook.codes.size(), 1u);
}

// A failure inside a handler never leaves the event (Qt cannot carry it): its text is shown
// through the application, and the rest of the batch runs after it as a batch of its own, before
// the session may post again.
TEST(HookBatch, AFailingHandlerShowsTheErrorTextsAndLeavesTheMarkCleared) {
    qtApp();
    struct Case {
        std::function<void()> fail;
        std::string first;   // first line
        std::string second;  // second line
        std::string tail;
        std::string file;
        int line;
    };
    const std::vector<Case> cases = {
        {[] { ThrowAssert("hook.cpp", 77, "campo inválido"); }, "ERR0026: ZR_SETTEXT", "campo inválido",
         "Source position 4", "hook.cpp", 77},
        {[] { throw std::runtime_error("x"); },
         "ERR0025: Falha indeterminada na execução do Velmoran Derazu. Contate o administrador do sistema.",
         "Source Position 4", "ZR_SETTEXT", "", 0},
        {[] { throw TRemoteException("ERR0013: janela pai inválida", "tw.cpp", 9); }, "ERR0013: janela pai inválida",
         "ERR0013: janela pai inválida", "inválida", "tw.cpp", 9},
    };
    for (const Case& k : cases) {
        QuitSeam seam;
        Connection c;
        Recorder hook(5, static_cast<QObject*>(nullptr));
        hook.setConnection(&c);
        hook.exec = [&](TReceiveMessage& m) {
            if (m.code == ZR_SETTEXT) k.fail();
        };
        Batch batch{0x0101, ZR_SETTEXT, 0x0103};
        EXPECT_TRUE(hook.event(batch.event));
        ASSERT_EQ(seam.reports.size(), 1u);
        const std::string text = seam.reports[0].text;
        const size_t nl = text.find('\n');
        EXPECT_EQ(text.substr(0, nl), k.first);
        if (nl != std::string::npos) {
            const size_t nl2 = text.find('\n', nl + 1);
            EXPECT_EQ(text.substr(nl + 1, nl2 - nl - 1), k.second);
        }
        EXPECT_NE(text.rfind(k.tail), std::string::npos) << text;
        EXPECT_EQ(seam.reports[0].file, k.file);
        EXPECT_EQ(seam.reports[0].line, k.line);
        EXPECT_EQ(hook.codes.size(), 2u);  // the rest of the batch is not executed by this walk
        EXPECT_EQ(c.clears, 0);            // it follows as a batch of its own, ahead of the next one
        QCoreApplication::sendPostedEvents(&hook, TReceiveMessageEvent::kType);
        EXPECT_EQ(hook.codes, (std::vector<uint16_t>{0x0101, ZR_SETTEXT, 0x0103}));
        EXPECT_EQ(c.clears, 1);  // then the session may post again
        EXPECT_EQ(seam.reports.size(), 1u);
    }
    // Nothing is handed on when the failing message is the last, or when the session is over.
    for (const bool closeFirst : {false, true}) {
        QuitSeam seam;
        Connection c;
        Recorder hook(5, static_cast<QObject*>(nullptr));
        hook.setConnection(&c);
        hook.exec = [&](TReceiveMessage& m) {
            if (m.code != ZR_SETTEXT) return;
            c.closed = closeFirst;
            ThrowAssert("hook.cpp", 78, "falhou");
        };
        Batch batch = closeFirst ? Batch{0x0101, ZR_SETTEXT, 0x0103} : Batch{0x0101, ZR_SETTEXT};
        EXPECT_TRUE(hook.event(batch.event));
        EXPECT_EQ(seam.reports.size(), 1u);
        EXPECT_EQ(c.clears, 1) << closeFirst;
        QCoreApplication::sendPostedEvents(&hook, TReceiveMessageEvent::kType);
        EXPECT_EQ(hook.codes.size(), 2u) << closeFirst;
    }
}

TEST(HookSend, WaitsBlockInputAndNoConnectionIsLogged) {
    qtApp();
    QuitSeam seam;
    seam.flagsA = appflags::ClientLog;
    TLogFile& log = seam.openLog();
    Recorder hook(5, static_cast<QObject*>(nullptr));
    Sent::destroyed = 0;
    hook.SendMessage(new Sent(5, true));
    EXPECT_EQ(hook.blocks, 1);
    EXPECT_EQ(Sent::destroyed, 1);  // not sent, not leaked
    (void)log;
    seam.log.reset();  // closes the file
    const std::string text = readFile(seam.dir + TLogFile::FileName);
    EXPECT_NE(text.find("[WARNING] TMessageHook::SendMessage WITHOUT CONNECTION"), std::string::npos) << text;

    Connection c;
    hook.setConnection(&c);
    hook.SendMessage(new Sent(5, false));
    ASSERT_EQ(c.sent.size(), 1u);
    EXPECT_EQ(hook.blocks, 1);  // no wait, no block
}

TEST(HookEvents, SendReturnUnblocks) {
    qtApp();
    Recorder hook(5, static_cast<QObject*>(nullptr));
    Sent m(5, true);
    m.SetHook(&hook);
    TSendMessageReturnEvent returned(&m);
    hook.event(&returned);
    EXPECT_EQ(hook.blocks, -1);
}

} // namespace

}  // namespace messages_message_hook_test
