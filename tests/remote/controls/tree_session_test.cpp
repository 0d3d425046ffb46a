// The server tree on a form made through a real session: made by ZR_CREATETREE through the
// component factory; children loaded when a node opens; selection changes approved or refused by
// the server; the server's questions about the current node answered, also on an empty tree;
// captions, drops and the focus leaving sent with their fields, decoded by the test server's codec;
// a list with an unknown parent reported by the hook core with the nodes before it kept.
#include "demosession.h"
#include "formsession.h"

#include "remote/controls/registration.h"
#include "remote/controls/treehook.h"
#include "tests/server/demo.h"
#include "tests/support/wirecodes.h"

#include <QPointer>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>

#include <gtest/gtest.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace controls_tree_session_test {

namespace {

using namespace formsession;
namespace f = ts::f;

constexpr uint16_t kTree = 281, kCheck = 282;

ts::Field records(std::vector<std::vector<std::string>> rs) {
    std::vector<std::string> all;
    for (auto& r : rs)
        all.insert(all.end(), r.begin(), r.end());
    return f::StringList(all);
}

QString idOf(QTreeWidgetItem* item) {
    auto* n = item && item->type() == TTreeNode::Type ? static_cast<TTreeNode*>(item) : nullptr;
    return n ? n->id() : QString();
}

struct DropAccess : TTree {
    static void drop(TTree* t, QDropEvent* e) { (t->*(&DropAccess::dropEvent))(e); }
};

// The first field of every message with that code from the tree, as bytes.
std::vector<std::string> sentTexts(const Transcript& t, uint16_t code) {
    std::vector<std::string> out;
    for (const ts::Field& field : sent(t, code, kTree, "String"))
        out.push_back(field.bytes);
    return out;
}

TEST(TreeSession, NodesOnDemandApprovalAndAnswers) {
    registerControlHooks();
    Responder responder;
    const auto theForm = form({control(wire::ZR_CREATETREE, kTree, 0,
                                       {{kTree, wire::ZR_TREEHASSRVCHANGE, {f::Boolean(true)}},
                                        {kTree,
                                         wire::ZR_TREEADDTREE,
                                         {records({{"0000000", "A", "S", "Alfa", "BTCALC", "BTCALEND"},
                                                   {"0000000", "B", "N", "Beta", "", ""}})}}},
                                       200)});
    // The server's questions once the accepted change is reported, one per exchange; the answer
    // to the change ends the round.
    const std::vector<ts::Message> questions{
        {kTree, wire::ZR_TREEGETNIVEL, {}},
        {kTree, wire::ZR_TREEGETNODECOUNT, {}},
        {kTree, wire::ZR_TREECHANGEPROMPT, {f::String("Novo;x"), f::String("A2")}},
        {kTree, wire::ZR_TREEGETPROMPT, {}},
        {kTree, wire::ZR_TREEGOTONODE, {f::String("A1")}},
        {kTree, wire::ZR_TREEDELETECURRENTNODE, {}},
        {kTree, wire::ZR_TREERESET, {}},
        {kTree, wire::ZR_TREEDELETECURRENTNODE, {}},
        {kTree, wire::ZR_TREEGETPROMPT, {}},
        {kTree, wire::ZR_TREEGETNIVEL, {}},
        {kTree, wire::ZR_TREEGETNODECOUNT, {}}};
    size_t asked = 0;
    bool refuse = true;
    ts::Server server(responder.script(theForm, [&](ts::Session& s, const ts::Message& m, bool& done) {
        if (m.objectId == kTree && m.code == wire::ZR_TREEUPDATENODE) {
            // the children of the opened node, in the exchange of the request
            s.sendPack({{kTree,
                         wire::ZR_TREEADDTREE,
                         {records({{"A", "A1", "N", "Um", "", ""}, {"A", "A2", "S", "Dois", "", ""}})}},
                        {kTree, wire::ZR_RETURN, {}}});
            return true;
        }
        if (m.objectId == kTree && m.code == wire::ZR_VALID) {
            s.sendPack({{kTree, wire::ZR_RETURN, {f::Boolean(!refuse)}}});
            refuse = false;
            return true;
        }
        if (m.objectId == kTree && m.code == wire::ZR_TREECHANGED) {
            // no more reports of changes while the server moves around
            s.sendPack({{kTree, wire::ZR_TREEHASSRVCHANGE, {f::Boolean(false)}}, questions[asked++]});
            return true;
        }
        if (m.objectId == kTree && m.code == wire::ZR_RETURN && asked > 0) {
            if (asked < questions.size())
                s.sendPack({questions[asked++]});
            else if (asked++ == questions.size())
                s.sendPack({{kTree, wire::ZR_RETURN, {}}});
            return true;
        }
        return answer(s, m, done);
    }));
    server.start();
    SessionClient client(server.port());
    const Transcript& t = responder.transcript;
    TWindowHook* hook = activeForm(client, [&] {
        auto* h = hookOf<TTreeHook>(client, kTree);
        return h && h->tree() && h->tree()->topLevelItemCount() == 2;
    });
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    auto* treeHook = hookOf<TTreeHook>(client, kTree);
    EXPECT_EQ(treeHook->createCode(), wire::ZR_CREATETREE);
    TTree* tree = treeHook->tree();
    EXPECT_EQ(idOf(tree->currentItem()), "A");
    TTreeNode* a = tree->findNode("A");
    ASSERT_EQ(a->childCount(), 1); // the placeholder

    // opening A asks for its children; they come in the same exchange
    a->setExpanded(true);
    ASSERT_TRUE(settled(hook));
    ASSERT_TRUE(pumpUntil([&] { return a->childCount() == 2; }));
    EXPECT_EQ(sentTexts(t, wire::ZR_TREEUPDATENODE), std::vector<std::string>{"A"});
    EXPECT_EQ(idOf(a->child(0)), "A1");
    EXPECT_EQ(tree->findNode("A2")->childCount(), 1);
    EXPECT_EQ(idOf(tree->currentItem()), "A");

    // a refused change: the selection goes back, nothing more is sent
    tree->setCurrentItem(tree->findNode("B"));
    ASSERT_TRUE(settled(hook));
    ASSERT_TRUE(pumpUntil([&] { return idOf(tree->currentItem()) == "A"; }));
    pumpFor(100ms);
    ASSERT_EQ(t.count(wire::ZR_VALID, kTree), 1);
    std::vector<ts::Field> both = t.fields(t.find(wire::ZR_VALID, kTree), "String String");
    EXPECT_EQ(both.at(0).bytes, "A");
    EXPECT_EQ(both.at(1).bytes, "B");
    EXPECT_EQ(t.count(wire::ZR_TREECHANGED, kTree), 0);

    // an accepted one is reported; the server then asks its questions
    tree->setCurrentItem(tree->findNode("A2"));
    ASSERT_TRUE(pumpUntil([&] { return asked > questions.size(); }));
    ASSERT_TRUE(settled(hook));
    ASSERT_EQ(t.count(wire::ZR_VALID, kTree), 2);
    both = t.fields(t.find(wire::ZR_VALID, kTree, t.find(wire::ZR_VALID, kTree) + 1), "String String");
    EXPECT_EQ(both.at(0).bytes, "A");
    EXPECT_EQ(both.at(1).bytes, "A2");
    ASSERT_EQ(t.count(wire::ZR_TREECHANGED, kTree), 1);
    // the answers, in order, after the report
    const char* kinds[] = {"Int", "Int", "", "String", "", "String", "", "String", "String", "Int", "Int"};
    std::vector<std::string> answers;
    int at = t.find(wire::ZR_TREECHANGED, kTree);
    for (const char* kind : kinds) {
        at = t.find(wire::ZR_RETURN, kTree, at + 1);
        ASSERT_GE(at, 0);
        if (!*kind) {
            answers.push_back("-");
            continue;
        }
        const ts::Field field = t.fields(at, kind).at(0);
        answers.push_back(std::string(kind) == "Int" ? std::to_string(field.integer) : field.bytes);
    }
    EXPECT_EQ(answers, (std::vector<std::string>{"2", "4", "-", "Novo;x", "-", "A", "-", "", "", "1", "0"}));
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    pumpFor(100ms);
    EXPECT_EQ(t.count(wire::ZR_TREECHANGED, kTree), 1);
    closeForm(hook, client, server);
}

TEST(TreeSession, OutlineCaptionsDropsScrollBarsAndFocusLeaving) {
    registerControlHooks();
    Responder responder;
    const auto theForm = form({control(wire::ZR_CREATETREE, kTree, 0,
                                       {{kTree, wire::ZR_TTREESETCOLUMNS, {f::String("Nome;Valor")}},
                                        {kTree, wire::ZR_TTREESETFLAGS, {f::Int(3)}},
                                        {kTree, wire::ZR_TREEBEGINUPD, {}},
                                        {kTree,
                                         wire::ZR_TREEADDTREE2,
                                         {records({{"0", "X", "", "Xis;10", "", ""},
                                                   {"1", "X1", "", "Um;1", "", ""},
                                                   {"1", "X2", "", "Dois;2", "", ""},
                                                   {"0", "Y", "", "Ipsilon;20", "", ""}})}},
                                        {kTree, wire::ZR_TREEENDUPD, {}},
                                        {kTree, wire::ZR_TREESETSCROLL, {f::Int(1), f::Boolean(false)}},
                                        {kTree, wire::ZR_TREESETSCROLL, {f::Int(2), f::Boolean(false)}},
                                        {kTree, wire::ZR_TREESETSCROLL, {f::Int(2), f::Boolean(true)}},
                                        {kTree, wire::ZR_TREESETSCROLL, {f::Int(3), f::Boolean(false)}}},
                                       200),
                               control(wire::ZR_CREATECHECKBOX, kCheck, 6, {})});
    // A request that waits for its answer ends its pack: the server's own requests go one per
    // exchange, inside the exchange of the edited caption.
    const std::vector<ts::Message> requests{
        {kTree, wire::ZR_TREECHANGEBMP, {f::String("BTCALC"), f::String("BTCALEND"), f::String("X")}},
        {kTree, wire::ZR_TREEGOTONODE, {f::String("X")}},
        {kTree, wire::ZR_TREECOLLAPSE, {}},
        {kTree, wire::ZR_TREEGETNODECOUNT, {}},
        {kTree, wire::ZR_RETURN, {}}};
    size_t sentRequests = 0;
    bool inCaption = false;
    ts::Server server(responder.script(theForm, [&](ts::Session& s, const ts::Message& m, bool& done) {
        if (m.objectId == kTree &&
            (m.code == wire::ZR_TTREECAPCHANG || (inCaption && m.code == wire::ZR_RETURN))) {
            inCaption = sentRequests + 1 < requests.size();
            if (sentRequests == 3)  // a list with an unknown parent first: reported, the nodes before it kept
                s.sendPack({{kTree, wire::ZR_TREEADDTREE,
                             {records({{"X", "X3", "N", "Tres;3", "", ""}, {"ZZ", "Z1", "N", "Z", "", ""}})}},
                            requests[sentRequests++]});
            else
                s.sendPack({requests[sentRequests++]});
            return true;
        }
        if (m.objectId == kTree && m.code == wire::ZR_VALID) {
            s.sendPack({{kTree, wire::ZR_RETURN, {f::Boolean(true)}}});
            return true;
        }
        if (m.objectId == kTree && m.code == wire::ZR_TREEGETCURRENTNODEID) {
            s.sendPack({{kTree, wire::ZR_RETURN, {}}});
            return true;
        }
        return answer(s, m, done);
    }));
    server.start();
    SessionClient client(server.port());
    const Transcript& t = responder.transcript;
    TWindowHook* hook = activeForm(client, [&] {
        auto* h = hookOf<TTreeHook>(client, kTree);
        return h && h->tree() && h->tree()->topLevelItemCount() == 2 &&
               client.session->findObjectHook(kCheck);
    });
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    TTree* tree = hookOf<TTreeHook>(client, kTree)->tree();
    EXPECT_EQ(tree->columnCount(), 2);
    EXPECT_FALSE(tree->isHeaderHidden());
    EXPECT_EQ(tree->findNode("X1")->text(1), "1");
    EXPECT_EQ(tree->treeState().nodeCount, 4);
    EXPECT_EQ(tree->treeState().flags & TTreeState::Updating, 0);
    EXPECT_TRUE(tree->findNode("X")->icon(0).isNull());
    EXPECT_EQ(tree->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(tree->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_TRUE(tree->findNode("X1")->flags() & Qt::ItemIsEditable);

    // a caption edited in place: id, column from 1, trimmed text
    tree->findNode("X1")->setText(1, " Dez ");
    ASSERT_TRUE(settled(hook));
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_TTREECAPCHANG, kTree) == 1; }));
    std::vector<ts::Field> c = t.fields(t.find(wire::ZR_TTREECAPCHANG, kTree), "String Int String");
    EXPECT_EQ(c.at(0).bytes, "X1");
    EXPECT_EQ(c.at(1).integer, 2);
    EXPECT_EQ(c.at(2).bytes, "Dez");
    ASSERT_TRUE(pumpUntil([&] { return sentRequests == requests.size(); }));
    ASSERT_TRUE(settled(hook));
    EXPECT_FALSE(tree->findNode("X")->icon(0).isNull());
    EXPECT_TRUE(tree->findNode("X3"));
    EXPECT_FALSE(tree->findNode("Z1"));
    ASSERT_EQ(client.boxes.boxes.size(), 1u);
    EXPECT_TRUE(client.boxes.boxes[0].text.contains(QString::fromUtf8(
        "ERR0018: Erro na contrução do objeto TDbtree no método AddItem()!")))
        << client.boxes.boxes[0].text.toStdString();
    EXPECT_FALSE(tree->findNode("X")->isExpanded()); // opened by the go-to, closed again
    EXPECT_EQ(idOf(tree->currentItem()), "X");
    // the go-to opened X and the collapse closed it: both reported
    EXPECT_EQ(sentTexts(t, wire::ZR_TREEUPDATENODE), (std::vector<std::string>{"X", "X"}));

    // a top-level node dropped onto another
    tree->expandAll();
    ASSERT_TRUE(settled(hook));
    tree->goToNode("Y");
    const QRect onto = tree->visualItemRect(tree->findNode("X"));
    QMimeData data;
    QDropEvent drop(onto.center(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    DropAccess::drop(tree, &drop);
    ASSERT_TRUE(settled(hook));
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_TTREENODEDROP, kTree) == 1; }));
    std::vector<ts::Field> d = t.fields(t.find(wire::ZR_TTREENODEDROP, kTree), "String String String Int");
    EXPECT_EQ(d.at(0).bytes, "Y");
    EXPECT_EQ(d.at(1).bytes, "ROOT");
    EXPECT_EQ(d.at(2).bytes, "X");
    EXPECT_EQ(d.at(3).integer, 4);  // after X1, X2 and X3

    // the focus leaving by the keyboard reports the current node
    ASSERT_TRUE(focusOn(tree, hook));
    QWidget* check = static_cast<TObjectHook*>(client.session->findObjectHook(kCheck))->widget();
    check->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(pumpUntil([&] { return check->hasFocus() && hook->blockCount() == 0; }));
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_TREEGETCURRENTNODEID, kTree) == 1; }));
    EXPECT_EQ(sentTexts(t, wire::ZR_TREEGETCURRENTNODEID), std::vector<std::string>{"Y"});
    closeForm(hook, client, server);
}

// The demonstration's tree: "S" nodes filled by the demo server when opened, moves of the
// selection approved or refused by it.
TEST(TreeSession, DemoTreeFilledOnOpeningAndMovesApproved) {
    DemoSession demo(false);
    ts::Server& server = *demo.server;
    SessionClient& client = *demo.client;
    TTreeHook* treeHook = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] {
            treeHook = hookOf<TTreeHook>(client, ts::demo::kDemoTree);
            return client.ended() ||
                   (treeHook && treeHook->tree() && treeHook->tree()->topLevelItemCount() == 3 && formHook(client) &&
                    formHook(client)->widget() && formHook(client)->widget()->isVisible());
        },
        kClientLimit) && !client.ended())
        << server.wait(1s).text();
    QPointer<TWindowHook> hook = activeForm(client, [] { return true; });
    ASSERT_TRUE(hook) << server.wait(1s).text();
    // The session may end early when the server's wait for the client runs out on a loaded machine:
    // the tree and the form go with it, and the test stops instead of reading them.
    QPointer<TTree> tree = treeHook->tree();
    QPointer<QWidget> window = hook->widget();
    const auto alive = [&] { return !tree.isNull() && !window.isNull() && !hook.isNull() && !client.ended(); };
    EXPECT_EQ(idOf(tree->currentItem()), "CLI");

    // opening "Produtos", then "Papel" under it: the server sends each one's children
    TTreeNode* products = tree->findNode("PRO");
    products->setExpanded(true);
    ASSERT_TRUE(pumpUntil([&] { return !alive() || (tree->findNode("PRO-2") != nullptr && hook->blockCount() == 0); }, kClientLimit));
    ASSERT_TRUE(alive()) << server.wait(1s).text();
    EXPECT_EQ(products->childCount(), 2);
    tree->findNode("PRO-2")->setExpanded(true);
    ASSERT_TRUE(pumpUntil([&] { return !alive() || (tree->findNode("PRO-2-2") != nullptr && hook->blockCount() == 0); }, kClientLimit));
    ASSERT_TRUE(alive()) << server.wait(1s).text();
    EXPECT_EQ(tree->findNode("PRO-2-2")->text(0), QString::fromLatin1("Of\xED"
                                                                      "cio"));
    const QString current = idOf(tree->currentItem());
    EXPECT_EQ(current, "PRO-2"); // the opened node, the move approved

    // a move to "Arquivo morto" is refused: the selection comes back
    tree->setCurrentItem(tree->findNode("ARQ"));
    ASSERT_TRUE(pumpUntil([&] { return !alive() || (idOf(tree->currentItem()) == current && hook->blockCount() == 0); }, kClientLimit));
    ASSERT_TRUE(alive()) << server.wait(1s).text();
    // a move to "Caneta" is approved and shown in the title
    tree->setCurrentItem(tree->findNode("PRO-1"));
    const QString title = QString::fromLatin1((demo.options.title + " - \xC1rvore: PRO-1").c_str());
    ASSERT_TRUE(pumpUntil([&] { return !alive() || window->windowTitle() == title; }, kClientLimit));
    ASSERT_TRUE(alive()) << server.wait(1s).text();
    EXPECT_EQ(window->windowTitle().toStdString(), title.toStdString());
    EXPECT_EQ(tree->treeState().current, tree->findNode("PRO-1"));

    closeForm(hook, client, server);
}

} // namespace

}  // namespace controls_tree_session_test
