// The server tree as a widget (the session test drives it through the test server): parent lists
// with their last-record rules and the ERR0018 failure, outline lists, opening and closing, the
// approval of selection changes (moves made while an answer is out among them), columns, captions
// and in-place editing, node flags, deletion, drops, the updating text, keys and focus.
#include "windowstest.h"

#include "lib_base/assertion.h"
#include "remote/controls/ttree.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>

namespace {

struct TreeInHand {
    TApplication& app = testApp();
    QWidget window;
    TTree* tree;
    TreeInHand() {
        window.resize(400, 400);
        tree = new TTree(&window);
        tree->setGeometry(0, 0, 400, 400);
        window.show();
    }
    // A parent-list record.
    static QStringList rec(const char* parent, const char* id, const char* kind, const char* caption,
                           const char* image = "", const char* expanded = "") {
        return {parent, id, kind, caption, image, expanded};
    }
};

QString idOf(QTreeWidgetItem* item) {
    auto* n = item && item->type() == TTreeNode::Type ? static_cast<TTreeNode*>(item) : nullptr;
    return n ? n->id() : QString();
}

QStringList childIds(QTreeWidgetItem* item) {
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << idOf(item->child(i));
    return out;
}

// The tree as "id(child,child)" texts, top level first.
QString shape(QTreeWidgetItem* item) {
    QString s = idOf(item);
    if (item->childCount() == 0) return s;
    QStringList parts;
    for (int i = 0; i < item->childCount(); ++i)
        parts << shape(item->child(i));
    return s + "(" + parts.join(",") + ")";
}

QString shape(QTreeWidget* t) {
    QStringList parts;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        parts << shape(t->topLevelItem(i));
    return parts.join(" ");
}

TEST(Tree, ParentListNodesPlaceholdersAndLastRecordRules) {
    TreeInHand h;
    TTree* t = h.tree;
    // A first list: two top-level nodes, the second loaded on demand.
    t->addParentList(h.rec("0000000", "A", "N", "Alfa") +
                     h.rec("0000000", "B", "S", "Beta", "BTCALC", "BTCALEND"));
    EXPECT_EQ(shape(t), "A B(_NIL_NIL_)");
    EXPECT_EQ(t->treeState().nodeCount, 2);
    // no selection and the last record: the first top-level node, taken without approval
    EXPECT_EQ(idOf(t->currentItem()), "A");
    EXPECT_EQ(t->treeState().current, t->findNode("A"));
    EXPECT_FALSE(t->findNode("B")->isExpanded());
    EXPECT_EQ(t->findNode("B")->depth(), 1);

    // B's children: the last one removes the placeholder, opens the closed ancestors and selects B
    int valid = 0;
    QObject::connect(t, &TCustomTree::validNode, [&](zrcpchar, zrcpchar) { ++valid; });
    t->addParentList(h.rec("B", "B1", "S", "Um") + h.rec("B1", "B11", "N", "Onze") +
                     h.rec("B", "B2", "N", "Dois"));
    EXPECT_EQ(shape(t), "A B(B1(_NIL_NIL_,B11),B2)");
    // B1's own placeholder stays: only the parent of the last record loses it
    EXPECT_EQ(idOf(t->currentItem()), "B");
    EXPECT_EQ(valid, 0); // selection changes while adding need no approval
    EXPECT_EQ(t->findNode("B11")->depth(), 3);
    EXPECT_EQ(t->treeState().nodeCount, 5);
    // children of a node deep in closed nodes: its closed ancestors open, it is selected
    t->collapseAll();
    t->addParentList(h.rec("B1", "B12", "N", "Doze"));
    EXPECT_TRUE(t->findNode("B")->isExpanded());
    EXPECT_EQ(childIds(t->findNode("B1")), (QStringList{"B11", "B12"}));
    EXPECT_EQ(idOf(t->currentItem()), "B1");
    EXPECT_EQ(valid, 0);
    t->addParentList(h.rec("0000000", "T", "N", "t")); // no last-record selection while one is selected
    EXPECT_EQ(idOf(t->currentItem()), "B1");
    EXPECT_EQ(t->treeState().nodeCount, 7);

    // An unknown parent: ERR0018, the records before it stay, the ones after it are not added
    try {
        t->addParentList(h.rec("A", "A1", "N", "x") + h.rec("ZZ", "Z1", "N", "y") +
                         h.rec("A", "A2", "N", "z"));
        ADD_FAILURE() << "no error";
    } catch (const TRemoteException& e) {
        EXPECT_STREQ(e.text(), "ERR0018: Erro na contrução do objeto TDbtree no método AddItem()!");
        EXPECT_STREQ(e.file(), "ttree");
    }
    EXPECT_TRUE(t->findNode("A1"));
    EXPECT_FALSE(t->findNode("A2"));
    EXPECT_EQ(t->treeState().flags & TTreeState::Adding, 0);
    // an incomplete last record is ignored
    t->addParentList(h.rec("0000000", "C", "N", "C") + QStringList{"0000000", "D", "N"});
    EXPECT_TRUE(t->findNode("C"));
    EXPECT_FALSE(t->findNode("D"));
}

TEST(Tree, OutlineLists) {
    struct Case {
        std::vector<std::pair<int, const char*>> records;
        const char* shape;
        int count;
    } cases[] = {
        {{{0, "A"}, {1, "B"}, {2, "C"}, {1, "D"}, {0, "E"}}, "A(B(C),D) E", 5},
        // a record with no smaller number before it in the outline is skipped (but counted)
        {{{0, "A"}, {1, "B"}, {0, "E"}, {2, "F"}, {1, "G"}}, "A(B) E(F,G)", 5},
        {{{3, "X"}, {3, "Y"}, {0, "A"}, {2, "B"}, {2, "C"}, {5, "D"}}, "A(B,C(D))", 6},
        // equal numbers share the previous record's parent
        {{{0, "A"}, {1, "B"}, {1, "C"}, {2, "D"}, {2, "E"}, {1, "F"}}, "A(B,C(D,E),F)", 6},
    };
    for (const Case& c : cases) {
        TreeInHand h;
        QStringList list;
        for (auto [number, id] : c.records)
            list << QString::number(number) << id << "?" << id << ""
                 << "";
        list << "0"
             << "incomplete";
        h.tree->addOutline(list);
        EXPECT_EQ(shape(h.tree), c.shape);
        EXPECT_EQ(h.tree->treeState().nodeCount, c.count) << c.shape;
        if (TTreeNode* a = h.tree->findNode("A")) EXPECT_EQ(a->outline(), 0);
    }
}

TEST(Tree, OpeningAndClosingReportTheNodeAndDropThePlaceholder) {
    TreeInHand h;
    TTree* t = h.tree;
    t->addParentList(h.rec("0000000", "A", "N", "Alfa") +
                     h.rec("0000000", "S1", "S", "Sob", "BTCALC", "BTCALEND"));
    QSignalSpy expanding(t, &TCustomTree::expandingNode);
    TTreeNode* s = t->findNode("S1");
    const qint64 closedIcon = s->icon(0).cacheKey();
    ASSERT_FALSE(s->icon(0).isNull());
    s->setExpanded(true);
    ASSERT_EQ(expanding.count(), 1);
    EXPECT_EQ(expanding.at(0).at(0).toString(), "S1");
    EXPECT_EQ(s->childCount(), 0); // no children came: no expander
    EXPECT_EQ(idOf(t->currentItem()), "S1");
    EXPECT_NE(s->icon(0).cacheKey(), closedIcon);
    s->setExpanded(false);
    ASSERT_EQ(expanding.count(), 2);
    EXPECT_EQ(expanding.at(1).at(0).toString(), "S1");
    // Enter opens and closes the current node
    t->setFocus();
    t->addParentList(h.rec("S1", "C", "N", "c"));
    t->setCurrentItem(s);
    t->collapseItem(s);
    QTest::keyClick(t, Qt::Key_Return);
    EXPECT_TRUE(s->isExpanded());
    QTest::keyClick(t, Qt::Key_Enter);
    EXPECT_FALSE(s->isExpanded());
}

TEST(Tree, SelectionApproval) {
    struct Case {
        bool serverChange;
        bool accepted;
        const char* currentAfter;
        int changed;
    } cases[] = {{false, false, "A", 0}, {true, false, "A", 0}, {false, true, "B", 0}, {true, true, "B", 1}};
    for (const Case& c : cases) {
        TreeInHand h;
        TTree* t = h.tree;
        t->setServerChange(c.serverChange);
        QSignalSpy changed(t, &TCustomTree::changedNode);
        t->addParentList(h.rec("0000000", "A", "N", "a") + h.rec("0000000", "B", "N", "b"));
        EXPECT_EQ(changed.count(), 0); // taken while adding
        std::vector<std::pair<QString, QString>> asked;
        QObject::connect(t, &TCustomTree::validNode,
                         [&](zrcpchar from, zrcpchar to) { asked.emplace_back(QString(from), QString(to)); });
        t->setCurrentItem(t->findNode("B"));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], std::make_pair(QString("A"), QString("B")));
        // a second change while the answer is awaited asks nothing
        t->setCurrentItem(t->findNode("A"));
        t->setCurrentItem(t->findNode("B"));
        EXPECT_EQ(asked.size(), 1u);
        t->validationAnswer(c.accepted);
        EXPECT_EQ(idOf(t->currentItem()), c.currentAfter);
        EXPECT_EQ(t->treeState().current->id(), c.currentAfter);
        EXPECT_EQ(changed.count(), c.changed);
        EXPECT_EQ(asked.size(), 1u); // a refusal puts the selection back without a new question
        EXPECT_EQ(t->treeState().flags & TTreeState::Validating, 0);
        // the server moving the selection asks nothing
        t->goToNode(c.accepted ? "A" : "B");
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_EQ(t->treeState().current->id(), c.accepted ? "A" : "B");
        EXPECT_EQ(changed.count(), c.changed);
    }
}

// Moves the user makes while the answer on a move is still out (a click the window held back and
// replayed inside a request of the server's): each is put to the server in its turn once that
// answer has come, unless the answer settled it; a refused node goes off the screen; the node
// reported as current is the approved one throughout.
TEST(Tree, MovesMadeWhileAnAnswerIsOutAreAskedInTheirTurn) {
    struct Case {
        const char* moves;      // the nodes the user selects while A -> B waits
        bool accepted;          // the answer on A -> B
        const char* asked;      // the move asked next ("" none)
        const char* selection;  // what the tree shows once the answer is in
        const char* current;    // what the server has approved by then
        bool secondAccepted;    // the answer on the move asked next
    } cases[] = {
        // no move: the answer settles it
        {"", true, "", "B", "B", false},
        {"", false, "", "A", "A", false},
        // moved on: asked from the approved node
        {"C", true, "B>C", "C", "B", true},
        {"C", false, "A>C", "C", "A", false},
        // back to A: asked only when B was approved
        {"A", true, "B>A", "A", "B", false},
        {"A", false, "", "A", "A", false},
        // ended on B: the answer is the answer
        {"CB", true, "", "B", "B", false},
        {"CB", false, "", "A", "A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.moves) + (c.accepted ? " accepted" : " refused"));
        TreeInHand h;
        TTree* t = h.tree;
        t->setServerChange(true);
        t->addParentList(h.rec("0000000", "A", "N", "a") + h.rec("0000000", "B", "N", "b") +
                         h.rec("0000000", "C", "N", "c"));
        QStringList asked;
        QObject::connect(t, &TCustomTree::validNode,
                         [&](zrcpchar from, zrcpchar to) { asked << QString(from) + ">" + QString(to); });
        QSignalSpy changed(t, &TCustomTree::changedNode);
        t->setCurrentItem(t->findNode("B"));
        ASSERT_EQ(asked, QStringList{"A>B"});
        for (const char* m = c.moves; *m; ++m) t->setCurrentItem(t->findNode(QString(QChar(*m))));
        EXPECT_EQ(t->currentNodeId(), "A");  // not yet approved: A is still the current node
        t->validationAnswer(c.accepted);
        const QStringList after = asked.mid(1);
        EXPECT_EQ(after, *c.asked ? QStringList{c.asked} : QStringList{});
        EXPECT_EQ(idOf(t->currentItem()), c.selection);
        EXPECT_EQ(t->currentNodeId(), c.current);
        EXPECT_EQ(changed.count(), c.accepted ? 1 : 0);
        EXPECT_EQ(bool(t->treeState().flags & TTreeState::Validating), *c.asked != 0);
        if (!*c.asked) continue;
        // the move asked in its turn is settled by its own answer: approved it stays, refused it
        // goes off the screen
        const QString from(QChar(c.asked[0])), to(QChar(c.asked[2]));
        t->validationAnswer(c.secondAccepted);
        EXPECT_EQ(idOf(t->currentItem()), c.secondAccepted ? to : from);
        EXPECT_EQ(t->currentNodeId(), c.secondAccepted ? to : from);
        EXPECT_EQ(asked.size(), 2);
        EXPECT_EQ(t->treeState().flags & TTreeState::Validating, 0);
    }
}

// The server moving the selection while it decides on a move of the user's: its choice stands,
// whatever the answer, and a move the user made before it is not asked about.
TEST(Tree, TheServersMoveWhileItDecidesStands) {
    for (bool accepted : {true, false}) {
        TreeInHand h;
        TTree* t = h.tree;
        t->addParentList(h.rec("0000000", "A", "N", "a") + h.rec("0000000", "B", "N", "b") +
                         h.rec("0000000", "C", "N", "c"));
        QStringList asked;
        QObject::connect(t, &TCustomTree::validNode,
                         [&](zrcpchar from, zrcpchar to) { asked << QString(from) + ">" + QString(to); });
        t->setCurrentItem(t->findNode("B"));
        t->setCurrentItem(t->findNode("A"));  // the user's, held for its turn
        t->goToNode("C");
        EXPECT_EQ(t->currentNodeId(), "C");
        t->validationAnswer(accepted);
        EXPECT_EQ(asked, QStringList{"A>B"});
        EXPECT_EQ(idOf(t->currentItem()), "C");
        EXPECT_EQ(t->currentNodeId(), "C");
        EXPECT_EQ(t->treeState().flags & TTreeState::Validating, 0);
    }
}

TEST(Tree, GoToNodeOpensTheWayAndTheNode) {
    TreeInHand h;
    TTree* t = h.tree;
    t->addOutline({"0", "A", "", "a", "", "", "1", "B", "", "b", "", "", "2", "C", "", "c", "", ""});
    t->collapseAll();
    t->goToNode("B");
    EXPECT_TRUE(t->findNode("A")->isExpanded());
    EXPECT_TRUE(t->findNode("B")->isExpanded());
    EXPECT_EQ(idOf(t->currentItem()), "B");
    t->goToNode("nothing");
    EXPECT_EQ(idOf(t->currentItem()), "B");
    // expanding everything opens only the nodes with children: the leaves are not reported
    t->collapseAll();
    QSignalSpy expanding(t, &TCustomTree::expandingNode);
    t->expandAll();
    EXPECT_LE(expanding.count(), 2);
    for (const QList<QVariant>& e : expanding)
        EXPECT_NE(e.at(0).toString(), "C");
}

TEST(Tree, ColumnsCaptionsEditingAndFlags) {
    TreeInHand h;
    TTree* t = h.tree;
    t->setColumns("Nome;;Valor");
    EXPECT_EQ(t->columnCount(), 3);
    EXPECT_FALSE(t->isHeaderHidden());
    EXPECT_EQ(t->headerItem()->text(2), "Valor");
    t->addParentList(h.rec("0000000", "A", "N", " a ; b ") + h.rec("0000000", "B", "N", "x;y;z;w"));
    TTreeNode* a = t->findNode("A");
    EXPECT_EQ(a->columnTexts(), (QStringList{"a", "b", ""}));
    EXPECT_EQ(a->text(1), "b");
    t->setNodeCaption("B", "1;2");
    EXPECT_EQ(t->findNode("B")->caption(), "1;2;");
    t->setCurrentItem(t->findNode("B"));
    t->validationAnswer(true);
    EXPECT_EQ(t->currentPrompt(), "1;2;");
    EXPECT_EQ(t->treeState().prompt, "1;2;");
    t->setNodeCaption("nothing", "q");

    // an edit in place: trimmed, stored and reported with the column from 1
    QSignalSpy caption(t, &TCustomTree::changedCaption);
    a->setText(2, "  novo ");
    ASSERT_EQ(caption.count(), 1);
    EXPECT_EQ(caption.at(0).at(0).toString(), "A");
    EXPECT_EQ(caption.at(0).at(1).toInt(), 3);
    EXPECT_EQ(caption.at(0).at(2).toString(), "novo");
    EXPECT_EQ(a->text(2), "novo");
    a->setText(2, "novo");
    EXPECT_EQ(caption.count(), 1);

    // the tree column stays first
    t->header()->moveSection(0, 2);
    EXPECT_EQ(t->header()->visualIndex(0), 0);
    t->header()->moveSection(2, 1);
    EXPECT_EQ(t->header()->visualIndex(2), 1);

    // all-empty labels hide the header
    t->setColumns(";");
    EXPECT_TRUE(t->isHeaderHidden());

    // flags: existing and new nodes, and the drag mode
    struct Case {
        int bits;
        bool editable, drag;
    } cases[] = {{1, true, false}, {2, false, true}, {3, true, true}, {0, false, false}};
    for (const Case& c : cases) {
        t->setNodeFlags(c.bits);
        const QString id = "N" + QString::number(c.bits);
        t->addParentList({"0000000", id, "N", "n", "", ""});
        for (const QString& id : {QString("A"), id}) {
            const Qt::ItemFlags f = t->findNode(id)->flags();
            EXPECT_EQ(bool(f & Qt::ItemIsEditable), c.editable) << c.bits;
            EXPECT_EQ(bool(f & Qt::ItemIsDragEnabled), c.drag) << c.bits;
            EXPECT_EQ(bool(f & Qt::ItemIsDropEnabled), c.drag) << c.bits;
        }
        EXPECT_EQ(t->dragDropMode(),
                  c.drag ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
    }
}

TEST(Tree, DeletingTheCurrentNode) {
    TreeInHand h;
    TTree* t = h.tree;
    EXPECT_EQ(t->deleteCurrentNode(), "");
    t->addParentList(h.rec("0000000", "A", "S", "a") + h.rec("0000000", "B", "N", "b") +
                     h.rec("A", "A1", "N", "a1"));
    EXPECT_EQ(t->treeState().nodeCount, 3);
    t->goToNode("A1");
    // the only child: the parent gets its placeholder back and is selected
    EXPECT_EQ(t->deleteCurrentNode(), "A");
    EXPECT_EQ(childIds(t->findNode("A")), QStringList{"_NIL_NIL_"});
    EXPECT_EQ(t->treeState().current, t->findNode("A"));
    EXPECT_EQ(t->treeState().nodeCount, 2);
    EXPECT_FALSE(t->findNode("A1"));
    // a top-level node: the first top-level node is selected
    t->goToNode("B");
    EXPECT_EQ(t->deleteCurrentNode(), "A");
    EXPECT_EQ(t->deleteCurrentNode(), "");
    EXPECT_EQ(t->topLevelItemCount(), 0);
    EXPECT_EQ(t->treeState().current, nullptr);
    // a cleared tree starts counting again
    t->addParentList(h.rec("0000000", "X", "N", "x"));
    t->clear();
    EXPECT_EQ(t->treeState().nodeCount, 0);
    EXPECT_EQ(t->treeState().current, nullptr);
    EXPECT_FALSE(t->findNode("X"));
}

// The tree's own drop handling, reached as the viewport's drop would reach it (a drop without a
// drag in progress is not delivered by the application).
struct DropAccess : TTree {
    static void drop(TTree* t, QDropEvent* e) { (t->*(&DropAccess::dropEvent))(e); }
};

TEST(Tree, DropsMoveTheNodeAndReportParentsAndPosition) {
    TreeInHand h;
    TTree* t = h.tree;
    t->setNodeFlags(2);
    t->addParentList(h.rec("0000000", "A", "N", "a") + h.rec("0000000", "B", "N", "b") +
                     h.rec("0000000", "C", "N", "c") + h.rec("B", "B1", "N", "b1") +
                     h.rec("B", "B2", "N", "b2"));
    t->expandAll();
    QSignalSpy dropped(t, &TCustomTree::droppedNode);
    auto drop = [&](const char* moved, const char* onto, int dy) {
        t->goToNode(moved);
        const QRect r = t->visualItemRect(t->findNode(onto));
        const QPoint at(r.center().x(), dy < 0 ? r.top() + 1 : dy > 0 ? r.bottom() - 1 : r.center().y());
        QMimeData data;
        data.setData("application/x-qabstractitemmodeldatalist", QByteArray());
        QDropEvent e(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        e.ignore();
        DropAccess::drop(t, &e);
        return e.isAccepted();
    };
    // a top-level node onto another: last child, old parent ROOT
    ASSERT_TRUE(drop("A", "B", 0));
    EXPECT_EQ(shape(t), "B(B1,B2,A) C");
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.at(0), (QVariantList{"A", "ROOT", "B", 3}));
    EXPECT_EQ(t->findNode("A")->depth(), 2);
    // above a node: its position among that node's siblings
    ASSERT_TRUE(drop("B2", "C", -1));
    EXPECT_EQ(shape(t), "B(B1,A) B2 C");
    EXPECT_EQ(dropped.at(1), (QVariantList{"B2", "B", "ROOT", 2}));
    EXPECT_EQ(t->findNode("B2")->depth(), 1);
    // the whole subtree's depths follow the moved node
    ASSERT_TRUE(drop("B", "C", 0));
    EXPECT_EQ(shape(t), "B2 C(B(B1,A))");
    EXPECT_EQ(t->findNode("B1")->depth(), 3);
    EXPECT_EQ(dropped.at(2), (QVariantList{"B", "ROOT", "C", 1}));
    // into its own subtree: refused, nothing reported
    t->expandAll();
    EXPECT_FALSE(drop("C", "B1", 0));
    EXPECT_EQ(dropped.count(), 3);
    EXPECT_EQ(t->findNode("B"), static_cast<TTreeNode*>(t->findNode("C")->child(0)));
}

// Nodes sharing an id (a server's fault; ids are unique by convention): every lookup takes the
// first of them in item order, whatever order they came, went or were moved in.
TEST(Tree, OfNodesSharingAnIdTheFirstInItemOrderIsFound) {
    TreeInHand h;
    TTree* t = h.tree;
    t->setNodeFlags(2);
    auto parentOf = [&](const char* id) { TTreeNode* n = t->findNode(id); return n && n->parentNode() ? n->parentNode()->id() : QString("-"); };
    t->addParentList(h.rec("0000000", "A", "N", "a") + h.rec("0000000", "B", "N", "b") + h.rec("B", "X", "N", "xb") +
                     h.rec("B", "X", "N", "xb2"));
    EXPECT_EQ(parentOf("X"), "B");
    EXPECT_EQ(t->findNode("X")->caption(), "xb");  // the earlier sibling
    // one under an earlier node comes first in item order though it came last
    t->addParentList(h.rec("A", "X", "N", "xa"));
    EXPECT_EQ(shape(t), "A(X) B(X,X)");
    EXPECT_EQ(t->findNode("X")->caption(), "xa");
    // a list naming the id places its nodes under that first one; one with its parent's id too
    t->addParentList(h.rec("X", "X1", "N", "x1") + h.rec("X", "X", "N", "inner") + h.rec("X", "X2", "N", "x2"));
    EXPECT_EQ(shape(t), "A(X(X1,X,X2)) B(X,X)");
    EXPECT_EQ(t->findNode("X")->caption(), "xa");
    // a top-level node of the id comes last of all
    t->addParentList(h.rec("0000000", "X", "N", "top"));
    EXPECT_EQ(t->findNode("X")->caption(), "xa");
    // the first one deleted: the next in item order (its own child of the id went with it)
    t->goToNode("X");
    t->deleteCurrentNode();
    EXPECT_EQ(shape(t), "A(_NIL_NIL_) B(X,X) X");
    EXPECT_EQ(t->findNode("X")->caption(), "xb");
    // a drop moves the top-level one before B: it is the first now
    t->expandAll();
    t->goToNode("X");  // B's first X
    TTreeNode* top = static_cast<TTreeNode*>(t->topLevelItem(2));
    ASSERT_EQ(top->caption(), "top");
    t->setCurrentItem(top);
    const QRect r = t->visualItemRect(t->topLevelItem(1));
    QMimeData data;
    data.setData("application/x-qabstractitemmodeldatalist", QByteArray());
    QDropEvent e(QPoint(r.center().x(), r.top() + 1), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    DropAccess::drop(t, &e);
    EXPECT_EQ(shape(t), "A(_NIL_NIL_) X B(X,X)");
    EXPECT_EQ(t->findNode("X")->caption(), "top");
    // all of them gone: none
    t->clear();
    EXPECT_FALSE(t->findNode("X"));
}

// Outline lists of many shapes (levels rising, falling, repeated, skipped, below zero) against the
// rule itself: each record's parent is the most recent node of the outline whose number is below
// its own, or the previous record's parent when its number repeats.
TEST(Tree, OutlineParentsFollowTheRuleForAnySequence) {
    uint64_t seed = 0x5eed;
    auto next = [&seed](int n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((seed >> 33) % uint64_t(n));
    };
    for (int round = 0; round < 40; ++round) {
        const int count = 20 + next(200);
        std::vector<int> numbers;
        for (int i = 0; i < count; ++i) numbers.push_back(next(8) == 0 ? 0 : next(7) - 1);
        // the rule, read literally: a search back through the nodes made since the last 0
        std::vector<std::pair<int, QString>> made;  // outline number, id
        std::map<QString, QString> expectedParent;  // id -> parent id ("" for the top level)
        QString lastParent;
        bool lastHasParent = false;
        int previous = -1;
        QStringList list;
        for (int i = 0; i < count; ++i) {
            const int n = numbers[size_t(i)];
            const QString id = QString("N%1").arg(i);
            list << QString::number(n) << id << "" << id << "" << "";
            QString parent;
            bool has = false;
            if (n == 0) {
                made.clear();
            } else if (n == previous) {
                parent = lastParent;
                has = lastHasParent;
            } else {
                for (auto it = made.rbegin(); it != made.rend(); ++it)
                    if (it->first < n) {
                        parent = it->second;
                        has = true;
                        break;
                    }
            }
            previous = n;
            lastParent = parent;
            lastHasParent = has;
            if (n != 0 && !has) continue;
            made.emplace_back(n, id);
            expectedParent[id] = parent;
        }
        TreeInHand h;
        h.tree->addOutline(list);
        EXPECT_EQ(h.tree->treeState().nodeCount, count);
        for (int i = 0; i < count; ++i) {
            const QString id = QString("N%1").arg(i);
            TTreeNode* node = h.tree->findNode(id);
            auto expected = expectedParent.find(id);
            ASSERT_EQ(node != nullptr, expected != expectedParent.end()) << "round " << round << ", " << id.toStdString();
            if (node) EXPECT_EQ(node->parentNode() ? node->parentNode()->id() : QString(), expected->second) << id.toStdString();
        }
    }
}

// A list whose last record opens a long way of closed ancestors, and a move to a node deep inside:
// the column is sized to what is shown once the way is open, and the node the way ends on is the
// one selected.
TEST(Tree, OpeningAWayOfAncestorsSizesTheColumnOnceItIsOpen) {
    TreeInHand h;
    TTree* t = h.tree;
    QStringList chain = h.rec("0000000", "L0", "N", "raiz");
    for (int i = 1; i < 40; ++i)
        chain += h.rec(qPrintable(QString("L%1").arg(i - 1)), qPrintable(QString("L%1").arg(i)), "N",
                       qPrintable(QString("um texto longo do nivel %1").arg(i)));
    chain += h.rec("L38", "Fim", "N", "fim");
    t->addParentList(chain);
    EXPECT_TRUE(t->findNode("L0")->isExpanded());
    EXPECT_TRUE(t->findNode("L37")->isExpanded());
    EXPECT_EQ(idOf(t->currentItem()), "L38");
    const int open = t->columnWidth(0);
    t->resizeColumnToContents(0);
    EXPECT_EQ(t->columnWidth(0), open);  // sized to what shows
    EXPECT_GT(open, 200);                 // the deepest text, far in
    t->collapseAll();
    t->goToNode("L39");
    EXPECT_EQ(idOf(t->currentItem()), "L39");
    EXPECT_TRUE(t->findNode("L38")->isExpanded());
    const int moved = t->columnWidth(0);
    t->resizeColumnToContents(0);
    EXPECT_EQ(t->columnWidth(0), moved);  // sized to what shows now
    EXPECT_GT(moved, open);               // the deepest node shows
}

TEST(Tree, UpdatingShowsOnlyTheUpdatingText) {
    TreeInHand h;
    TTree* t = h.tree;
    QStringList list;
    for (int i = 0; i < 30; ++i)
        list << QStringList{"0000000", QString::number(i), "N", "XXXXXXXXXXXXXXXXXXXX", "", ""};
    t->addParentList(list);
    auto darkRows = [&] {
        const QImage grab = t->viewport()->grab().toImage();
        int rows = 0;
        for (int y = 0; y < grab.height(); ++y)
            for (int x = 0; x < grab.width(); ++x)
                if (qGray(grab.pixel(x, y)) < 100) {
                    ++rows;
                    break;
                }
        return std::make_pair(rows, grab);
    };
    const int normal = darkRows().first;
    t->setUpdating(true);
    const auto [rows, image] = darkRows();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 20); // one line of text near the top
    EXPECT_LT(rows, normal);
    for (int y = 40; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_GE(qGray(image.pixel(x, y)), 100) << x << "," << y;
    t->setUpdating(false);
    EXPECT_EQ(darkRows().first, normal);
}

TEST(Tree, FocusLeavingAndClicks) {
    TreeInHand h;
    TTree* t = h.tree;
    auto* other = new QLineEdit(&h.window);
    other->setGeometry(0, 380, 100, 20);
    other->show();
    t->addParentList(h.rec("0000000", "A", "N", "a"));
    t->setCurrentItem(nullptr);
    h.window.activateWindow();
    ASSERT_TRUE(waitFor([&] { return h.window.isActiveWindow(); }));
    other->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return other->hasFocus(); }));
    t->setCurrentItem(nullptr);
    QSignalSpy exit(t, &TCustomTree::onFocusExit);
    QSignalSpy focus(t, &TTree::onFocusChanged);
    t->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return t->hasFocus(); }));
    EXPECT_EQ(idOf(t->currentItem()), "A"); // focus by tab selects the first node
    other->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return other->hasFocus(); }));
    EXPECT_EQ(exit.count(), 1);
    ASSERT_EQ(focus.count(), 2);
    EXPECT_EQ(focus.at(1).at(0).toBool(), false);
    t->setFocus(Qt::OtherFocusReason);
    other->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(exit.count(), 1); // a programmatic move is no exit
    QSignalSpy click(t, &TCustomTree::clicked), right(t, &TCustomTree::rclicked),
        dbl(t, &TCustomTree::dlbclicked);
    const QPoint p = t->visualItemRect(t->findNode("A")).center();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseClick(t->viewport(), Qt::RightButton, {}, p);
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, p);
    EXPECT_GE(click.count(), 1);
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(QPoint(right.at(0).at(0).toInt(), right.at(0).at(1).toInt()), t->viewport()->mapToGlobal(p));
    EXPECT_EQ(dbl.count(), 1);
}

} // namespace
