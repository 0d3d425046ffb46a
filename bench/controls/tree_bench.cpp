// The server tree filled from one parent list of 50,000 records, flat and ten levels deep (chains
// of ten nodes, each under the one before), then moved to the last node as ZR_TREEGOTONODE does,
// beside the same items inserted into a plain QTreeWidget (parents known, no lookup by id) and its
// selection moved to the last item. The tree finds every parent through its id index, so both
// shapes cost about the same per record; the comparison shows the price of the nodes' own state.
//
// Children of one node, in one message (ZR_TREEADDTREE, ZR_TREEADDTREE2) to a shown tree: 1,000 to
// 64,000 children under one top-level node, the last record opening the node and selecting it,
// beside the same children added under one item of a plain QTreeWidget, opened and selected (the
// linear baseline). The shapes: `distinct` ids; `parent_id`, a node "A" before "P" and the
// children in turn under "A" and under "P" with the id "P" (a server's fault the tree takes: each
// record looks "P" up among all the nodes of that id, the first in item order);
// `outline`, an outline list whose levels go 1, 2, 1, 2... under the top node (each record's
// parent is the most recent node of a lower level); `expandable`, children whose children are
// loaded when they are opened (each gets a placeholder child). Each row prints its time per child
// (`per_child`) and its growth against its own row of 1,000 children (`x_1000`): about 1 for
// every shape, as for the baseline, since a child must not cost more for its siblings.
#include "remote/controls/ttree.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kRecords = 50000;


// The parent list: depth 1 gives a flat list, depth 10 chains of ten.
QStringList parentList(int depth) {
    QStringList list;
    list.reserve(kRecords * 6);
    for (int i = 0; i < kRecords; ++i) {
        const QString parent = i % depth == 0 ? QStringLiteral("0000000") : QString::number(i - 1);
        list << parent << QString::number(i) << QStringLiteral("N") << QStringLiteral("Node %1").arg(i)
             << QString() << QString();
    }
    return list;
}

void TreeAddAndGoToLast(benchmark::State& state) {
    const int depth = int(state.range(0));
    const QStringList list = parentList(depth);
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<TTree>();
        tree->resize(400, 400);
        state.ResumeTiming();
        tree->addParentList(list);
        tree->goToNode(QString::number(kRecords - 1));
        state.PauseTiming();
        if (tree->treeState().nodeCount != kRecords || !tree->currentItem() ||
            tree->node(tree->currentItem())->id() != QString::number(kRecords - 1))
            state.SkipWithError("the tree does not hold the list");
        tree.reset();
        state.ResumeTiming();
    }
    state.counters["per_record"] = benchmark::Counter(
        kRecords, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BaselinePlainTreeWidget(benchmark::State& state) {
    const int depth = int(state.range(0));
    const QStringList list = parentList(depth);
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<QTreeWidget>();
        tree->resize(400, 400);
        std::vector<QTreeWidgetItem*> items(kRecords);
        state.ResumeTiming();
        for (int i = 0; i < kRecords; ++i) {
            auto* item = new QTreeWidgetItem(QStringList{list[i * 6 + 3]});
            if (i % depth == 0)
                tree->addTopLevelItem(item);
            else
                items[i - 1]->addChild(item);
            items[i] = item;
        }
        for (QTreeWidgetItem* p = items.back()->parent(); p; p = p->parent())
            p->setExpanded(true);
        tree->scrollToItem(items.back());
        tree->setCurrentItem(items.back());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.counters["per_record"] = benchmark::Counter(
        kRecords, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Seconds per child of the runs at 1,000 children, by benchmark and shape (for the growth of the
// larger rows).
std::map<std::string, double>& perChildAtFewest() {
    static std::map<std::string, double> runs;
    return runs;
}

void reportChildren(benchmark::State& state, const std::string& name, double seconds, int children) {
    const double perChild = seconds / (double(std::max<int64_t>(state.iterations(), 1)) * children);
    state.counters["per_child"] = benchmark::Counter(
        children, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (children == 1000) perChildAtFewest()[name] = perChild;
    if (auto f = perChildAtFewest().find(name); f != perChildAtFewest().end() && children > 1000)
        state.counters["x_1000"] = perChild / f->second;
}

enum Shape { Distinct, ParentId, Outline, Expandable };

// The list of one message: a node "P" at the top level (of kind "S": it opens when its children
// come), then `children` nodes under it.
QStringList childrenList(int children, Shape shape) {
    QStringList list;
    list.reserve((children + 1) * 6);
    if (shape == Outline) {
        list << QStringLiteral("0") << QStringLiteral("P") << QString() << QStringLiteral("Pai") << QString() << QString();
        for (int i = 0; i < children; ++i)
            list << QString::number(1 + i % 2) << QString::number(i) << QString() << QStringLiteral("Filho %1").arg(i)
                 << QString() << QString();
        return list;
    }
    if (shape == ParentId)
        list << QStringLiteral("0000000") << QStringLiteral("A") << QStringLiteral("N") << QStringLiteral("Antes")
             << QString() << QString();
    list << QStringLiteral("0000000") << QStringLiteral("P") << QStringLiteral("S") << QStringLiteral("Pai") << QString()
         << QString();
    for (int i = 0; i < children; ++i) {
        // parent_id: every other child goes to the node before "P", the rest take "P" as their id
        const bool before = shape == ParentId && i % 2 == 0;
        list << (before ? QStringLiteral("A") : QStringLiteral("P"))
             << (shape == ParentId && !before ? QStringLiteral("P") : QString::number(i))
             << (shape == Expandable ? QStringLiteral("S") : QStringLiteral("N")) << QStringLiteral("Filho %1").arg(i)
             << QString() << QString();
    }
    return list;
}

void TreeChildrenOfOneNode(benchmark::State& state) {
    const int children = int(state.range(0));
    const auto shape = Shape(state.range(1));
    const QStringList list = childrenList(children, shape);
    // A first tree built and dropped unmeasured: the allocator has the memory of one at hand, as
    // for the rows after the first.
    {
        TTree warm;
        shape == Outline ? warm.addOutline(list) : warm.addParentList(list);
    }
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<TTree>();
        tree->resize(400, 400);
        tree->show();
        QElapsedTimer clock;
        state.ResumeTiming();
        clock.start();
        if (shape == Outline)
            tree->addOutline(list);
        else
            tree->addParentList(list);
        QCoreApplication::processEvents();
        seconds += double(clock.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        if (tree->treeState().nodeCount != children + (shape == ParentId ? 2 : 1)) state.SkipWithError("the tree does not hold the list");
        tree.reset();
        state.ResumeTiming();
    }
    static const char* const names[] = {"distinct", "parent_id", "outline", "expandable"};
    state.SetLabel(names[shape]);
    reportChildren(state, names[shape], seconds, children);
}

void BaselineChildrenOfOneItem(benchmark::State& state) {
    const int children = int(state.range(0));
    const QStringList list = childrenList(children, Distinct);
    {
        QTreeWidget warm;
        auto* parent = new QTreeWidgetItem(QStringList{list[3]});
        warm.addTopLevelItem(parent);
        for (int i = 1; i <= children; ++i) parent->addChild(new QTreeWidgetItem(QStringList{list[i * 6 + 3]}));
    }
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<QTreeWidget>();
        tree->resize(400, 400);
        tree->show();
        QElapsedTimer clock;
        state.ResumeTiming();
        clock.start();
        auto* parent = new QTreeWidgetItem(QStringList{list[3]});
        tree->addTopLevelItem(parent);
        for (int i = 1; i <= children; ++i) parent->addChild(new QTreeWidgetItem(QStringList{list[i * 6 + 3]}));
        parent->setExpanded(true);
        tree->scrollToItem(parent);
        tree->setCurrentItem(parent);
        QCoreApplication::processEvents();
        seconds += double(clock.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    reportChildren(state, "baseline", seconds, children);
}

// Children beside many nodes: a shown tree holding `nodes` top-level nodes (an outline list, laid
// out), then one parent list of as many children under the first of them (closed: the children are
// not shown), beside a plain QTreeWidget given the same top-level items and children. Each change of
// a node already in a tree makes the view look for it among the rows it shows; the nodes take their
// texts, icon and flags before they enter the tree, so a child costs the same beside a thousand
// nodes as beside 48,000 (`x_1000` about 1, as for the baseline; with its children the largest
// tree holds nearly the bound of a tree's nodes).
void TreeChildrenBesideManyNodes(benchmark::State& state) {
    const int nodes = int(state.range(0));
    QStringList outline, children;
    outline.reserve(nodes * 6);
    children.reserve(nodes * 6);
    for (int i = 0; i < nodes; ++i) {
        outline << QStringLiteral("0") << QStringLiteral("T%1").arg(i) << QString() << QStringLiteral("N\u00f3 %1").arg(i)
                << QString() << QString();
        children << QStringLiteral("T0") << QStringLiteral("C%1").arg(i) << QStringLiteral("N")
                 << QStringLiteral("Filho %1").arg(i) << QString() << QString();
    }
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<TTree>();
        tree->resize(400, 400);
        tree->show();
        tree->addOutline(outline);
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        state.ResumeTiming();
        clock.start();
        tree->addParentList(children);
        QCoreApplication::processEvents();
        seconds += double(clock.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        if (tree->treeState().nodeCount != 2 * nodes) state.SkipWithError("the tree does not hold the lists");
        tree.reset();
        state.ResumeTiming();
    }
    reportChildren(state, "beside", seconds, nodes);
}

void BaselineChildrenBesideManyItems(benchmark::State& state) {
    const int nodes = int(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<QTreeWidget>();
        tree->resize(400, 400);
        tree->show();
        for (int i = 0; i < nodes; ++i) tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("N\u00f3 %1").arg(i)}));
        QCoreApplication::processEvents();
        QTreeWidgetItem* first = tree->topLevelItem(0);
        QElapsedTimer clock;
        state.ResumeTiming();
        clock.start();
        for (int i = 0; i < nodes; ++i) first->addChild(new QTreeWidgetItem(QStringList{QStringLiteral("Filho %1").arg(i)}));
        tree->scrollToItem(first);
        tree->setCurrentItem(first);
        QCoreApplication::processEvents();
        seconds += double(clock.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    reportChildren(state, "beside_baseline", seconds, nodes);
}

// ZR_TTREESETFLAGS over every node of a shown tree of 1,000 to 64,000 nodes, every other one the
// child of a closed node (not shown), the flags on and off in turn: each row's time per node
// (`per_node`) and its growth against its own row of 1,000 (`x_1000`, about 1). Each node's change
// answered by the view at once looked the node up among the rows shown and measured its row again;
// the view now lays its rows out once after all of them.
void TreeFlagsOverAllNodes(benchmark::State& state) {
    const int nodes = int(state.range(0));
    QStringList outline;
    outline.reserve(nodes * 6);
    for (int i = 0; i < nodes; ++i)
        outline << (i % 2 ? QStringLiteral("1") : QStringLiteral("0")) << QStringLiteral("N%1").arg(i) << QString()
                << QStringLiteral("N\u00f3 %1").arg(i) << QString() << QString();
    auto tree = std::make_unique<TTree>();
    tree->resize(400, 400);
    tree->show();
    tree->addOutline(outline);
    QCoreApplication::processEvents();
    double seconds = 0;
    int bits = 3;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        tree->setNodeFlags(bits);
        QCoreApplication::processEvents();
        seconds += double(clock.nsecsElapsed()) / 1e9;
        bits ^= 3;
    }
    static double perNodeAtFewest = 0;
    const double perNode = seconds / (double(std::max<int64_t>(state.iterations(), 1)) * nodes);
    state.counters["per_node"] =
        benchmark::Counter(nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (nodes == 1000) perNodeAtFewest = perNode;
    if (nodes > 1000 && perNodeAtFewest > 0) state.counters["x_1000"] = perNode / perNodeAtFewest;
}

BENCHMARK(TreeAddAndGoToLast)->ArgName("depth")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselinePlainTreeWidget)->ArgName("depth")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
// The baseline first, then each shape, each size after the 1,000 its growth is measured against.
BENCHMARK(BaselineChildrenOfOneItem)->ArgName("children")->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TreeChildrenOfOneNode)->ArgNames({"children", "shape"})
    ->ArgsProduct({{1000, 4000, 16000, 64000}, {Distinct, ParentId, Outline, Expandable}})->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineChildrenBesideManyItems)->ArgName("nodes")->Arg(1000)->Arg(4000)->Arg(16000)->Arg(48000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TreeChildrenBesideManyNodes)->ArgName("nodes")->Arg(1000)->Arg(4000)->Arg(16000)->Arg(48000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TreeFlagsOverAllNodes)->ArgName("flagged")->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)
    ->Unit(benchmark::kMillisecond);

} // namespace
