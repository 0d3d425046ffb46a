// Every answer reaches the request it answers, through real sessions against the test server: the
// server holds the answer to a control's request back and sends a waited request of its own (the
// meter's next position); it answers the requests it then has in the order it read them, once two
// are out or once its own request has its answer. The tree's selection and expansion (two requests
// of one object), the folder's page change beside a live timer's tick (two objects) and the grid's
// row and cell requests (three of one object): no answer is read by another request, no error box,
// the session goes on. Two requests of one object leave one after the other: the second only once
// the first has its answer, the server's own request answered meanwhile.
#include "crossingform.h"

#include "remote/controls/registration.h"
#include "remote/controls/treehook.h"
#include "remote/entry/gridhook.h"
#include "remote/entry/registration.h"
#include "remote/entry/tgrid.h"
#include "remote/windows/folder.h"
#include "tests/support/wirecodes.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace controls_answers_session_test {

namespace {

using namespace formsession;
using namespace crossing;

// The server's side: see the top of the file.
struct HoldingServer {
    Responder responder;
    Answers answers;
    // The request that starts the round, and whether the server waits for a second request before
    // it answers (its own request is sent again while the client answers it alone).
    std::function<bool(const ts::Message&)> starts;
    bool untilTwo = false;
    // Two requests were out when the server answered.
    std::atomic<bool> twoOut{false};
    std::atomic<bool> answered{false};
    std::unique_ptr<ts::Server> server;

    void start(const Layout& layout) {
        server = std::make_unique<ts::Server>(responder.script(formMessages(layout), [this](ts::Session& s, const ts::Message& m, bool& done) {
            return react(s, m, done);
        }));
        server->start();
    }

private:
    enum State { Idle, Holding, Over } m_state = Idle;
    std::vector<std::vector<ts::Message>> m_owed;
    int m_steps = 0;

    void ask(ts::Session& s) { s.sendPack({meterStep(m_steps++)}); }
    void answerOwed(ts::Session& s) {
        twoOut = m_owed.size() >= 2;
        for (const auto& pack : m_owed) s.sendPack(pack);
        m_owed.clear();
        m_state = Over;
        answered = true;
    }
    bool react(ts::Session& s, const ts::Message& m, bool& done) {
        if (m.code == wire::ZR_RETURN && m.objectId == kMeter) {
            if (m_state == Holding && (!untilTwo || m_owed.size() >= 2)) answerOwed(s);
            else if (m_state == Holding) ask(s);
            return true;
        }
        if (m.code == wire::ZR_RETURN || m.code == wire::ZR_ACKL || m.code == wire::ZR_SYSCLOSE)
            return answer(s, m, done);
        std::optional<std::vector<ts::Message>> pack = answers(m, responder.transcript.lastBody());
        if (!pack) return false;
        if (m_state == Idle && starts(m)) {
            m_state = Holding;
            m_owed.push_back(*pack);
            ask(s);
        } else if (m_state == Holding) {
            m_owed.push_back(*pack);
            if (m_owed.size() >= 2) answerOwed(s);
        } else {
            s.sendPack(*pack);
        }
        return true;
    }
};

struct Client {
    SessionClient client;
    QPointer<TWindowHook> form;
    explicit Client(HoldingServer& server) : client(server.server->port()) {
        registerControlHooks();
        registerEntryHooks();
    }
    template <class H>
    H* hook(uint16_t id) {
        return qobject_cast<H*>(client.session->findObjectHook(id));
    }
    TTree* tree() { return hook<TTreeHook>(kTree) ? hook<TTreeHook>(kTree)->tree() : nullptr; }
    std::string boxes() const {
        std::string out;
        for (const auto& b : client.boxes.boxes) out += b.text.toStdString() + "\n";
        return out;
    }
    // The state wanted, or the session's end or an error box (bounded).
    bool until(const std::function<bool()>& wanted) {
        return pumpUntil([&] { return client.ended() || !client.boxes.boxes.empty() || (form && form->blockCount() == 0 && wanted()); }) &&
               !client.ended() && client.boxes.boxes.empty();
    }
};

QString idOf(QTreeWidgetItem* item) {
    auto* n = item && item->type() == TTreeNode::Type ? static_cast<TTreeNode*>(item) : nullptr;
    return n ? n->id() : QString();
}

// Whether the transcript holds the messages in this order (each the first of its kind after the one
// before).
::testing::AssertionResult inOrder(const Transcript& t, std::vector<std::pair<uint16_t, uint16_t>> codeAndId) {
    int at = -1;
    for (const auto& [code, id] : codeAndId) {
        const int next = t.find(code, id, at + 1);
        if (next < 0) {
            std::string sent;
            for (const ts::Message& m : t.messages()) sent += " " + std::to_string(m.objectId) + ":" + std::to_string(m.code);
            return ::testing::AssertionFailure() << "0x" << std::hex << code << std::dec << " of " << id
                                                 << " not after message " << at << "; sent:" << sent;
        }
        at = next;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// The first opening of a node that is not the current one selects it (ZR_VALID, a Boolean answer)
// and asks for its children (ZR_TREEUPDATENODE, an empty answer after the children).
TEST(AnswersSession, TheTreesSelectionAndExpansionEachGetTheirAnswer) {
    HoldingServer srv;
    srv.starts = [](const ts::Message& m) { return m.objectId == kTree && m.code == wire::ZR_VALID; };
    srv.start(Layout{});
    Client c(srv);
    c.form = activeForm(c.client, [&] { return c.tree() && c.tree()->topLevelItemCount() == 3; });
    ASSERT_TRUE(c.form) << srv.server->wait(1s).text();
    TTree* tree = c.tree();
    ASSERT_EQ(idOf(tree->currentItem()), "CLI");
    TTreeNode* products = tree->findNode("PRO");
    products->setExpanded(true);
    ASSERT_TRUE(c.until([&] { return srv.answered && products->childCount() == 2 && idOf(tree->currentItem()) == "PRO"; }))
        << c.boxes() << srv.server->wait(1s).text();
    EXPECT_EQ(idOf(products->child(0)), "PRO-1");
    EXPECT_TRUE(products->isExpanded());
    const Transcript& t = srv.responder.transcript;
    EXPECT_TRUE(
        inOrder(t, {{wire::ZR_VALID, kTree}, {wire::ZR_RETURN, kMeter}, {wire::ZR_TREEUPDATENODE, kTree}}));
    EXPECT_FALSE(srv.twoOut);
    if (c.form && !c.client.ended()) closeForm(c.form, c.client, *srv.server);
}

// A page change (ZR_FOLDERCHANGE, a Boolean consent) and a live timer's tick (ZR_ACTION) out at
// once: the server answers the change first, and the tick's exchange reads that answer.
TEST(AnswersSession, AFolderChangeAndATimersTickOutTogetherEachGetTheirAnswer) {
    HoldingServer srv;
    srv.starts = [](const ts::Message& m) { return m.objectId == kPages && m.code == wire::ZR_FOLDERCHANGE; };
    srv.untilTwo = true;
    srv.start(Layout{.timer = true});
    Client c(srv);
    c.form = activeForm(c.client, [&] { return c.hook<TFolderHook>(kPages) && c.hook<TFolderHook>(kPages)->folder(); });
    ASSERT_TRUE(c.form) << srv.server->wait(1s).text();
    TFolder* folder = c.hook<TFolderHook>(kPages)->folder();
    ASSERT_TRUE(pumpUntil([&] { return folder->tabBar()->count() == 2 && folder->currentTab() == 0; }));
    ASSERT_TRUE(
        pumpUntil([&] { return srv.responder.transcript.count(wire::ZR_ACTION, kTimer) > 0; })); // ticking
    QTest::mouseClick(folder->tabBar(), Qt::LeftButton, {}, folder->tabBar()->tabRect(1).center());
    ASSERT_TRUE(c.until([&] { return srv.answered && folder->currentTab() == 1; })) << c.boxes() << srv.server->wait(1s).text();
    EXPECT_TRUE(srv.twoOut);
    EXPECT_EQ(srv.answers.pageChanges, 1);
    // the ticks go on being answered
    const int ticks = srv.responder.transcript.count(wire::ZR_ACTION, kTimer);
    EXPECT_TRUE(c.until([&] { return srv.responder.transcript.count(wire::ZR_ACTION, kTimer) > ticks; }))
        << c.boxes();
    if (c.form && !c.client.ended()) closeForm(c.form, c.client, *srv.server);
}

// A click on a cell of another row and column reports the click (ZR_TGRIDROWLCLICK), the column
// (ZR_TGRIDCOLPOSCHANGED) and the move (ZR_TGRIDMTMOVE), whose answer selects the server's row.
TEST(AnswersSession, TheGridsRowAndCellRequestsEachGetTheirAnswer) {
    HoldingServer srv;
    srv.starts = [](const ts::Message& m) {
        return m.objectId == kGrid && m.code == wire::ZR_TGRIDROWLCLICK;
    };
    srv.start(Layout{.grid = true});
    Client c(srv);
    const auto grid = [&] { return c.hook<TGridHook>(kGrid) ? c.hook<TGridHook>(kGrid)->grid() : nullptr; };
    c.form = activeForm(c.client, [&] { return grid() && grid()->model()->rowCount() >= 5; });
    ASSERT_TRUE(c.form) << srv.server->wait(1s).text();
    TGrid* g = grid();
    g->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(c.until([&] { return g->hasFocus() && g->currentIndex().row() == 0; }));
    const QRect cell = g->visualRect(g->model()->index(3, 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(c.until([&] { return srv.answered && g->currentIndex().row() == 3 && g->stateRow() == 3; }))
        << c.boxes() << srv.server->wait(1s).text() << " row " << g->currentIndex().row();
    const Transcript& t = srv.responder.transcript;
    EXPECT_TRUE(inOrder(t, {{wire::ZR_TGRIDROWLCLICK, kGrid},
                            {wire::ZR_RETURN, kMeter},
                            {wire::ZR_TGRIDCOLPOSCHANGED, kGrid},
                            {wire::ZR_TGRIDMTMOVE, kGrid}}));
    EXPECT_FALSE(srv.twoOut);
    if (c.form && !c.client.ended()) closeForm(c.form, c.client, *srv.server);
}

}  // namespace controls_answers_session_test
