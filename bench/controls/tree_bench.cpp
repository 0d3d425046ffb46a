// The server tree filled from one parent list of 50,000 records, flat and ten levels deep (chains
// of ten nodes, each under the one before), then moved to the last node as ZR_TREEGOTONODE does,
// beside the same items inserted into a plain QTreeWidget (parents known, no lookup by id) and its
// selection moved to the last item. The tree finds every parent through its id index, so both
// shapes cost about the same per record; the comparison shows the price of the nodes' own state.
#include "remote/controls/ttree.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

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

BENCHMARK(TreeAddAndGoToLast)->ArgName("depth")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselinePlainTreeWidget)->ArgName("depth")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
