// The tree menu with 2,000 entries: adding them (all top level, or 200 top-level entries of 9
// sub-entries each) and expanding and collapsing every top-level entry in turn, each change
// followed by the menu's refill. The baseline beside it is a QTreeWidget given the same entries and
// the same expansions.
//
// The short run under CTest makes one pass of each; the real measurement is the program itself.
#include "remote/windows/rmtmenu.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kEntries = 2000;
constexpr int kTopNested = 200;  // nested: 200 top-level entries, 9 sub-entries each

int topCount(bool nested) { return nested ? kTopNested : kEntries; }

struct Tree {
    std::unique_ptr<TRmtMenu> menu;
    std::vector<std::unique_ptr<TRmtMenuItem>> items;
    std::vector<TRmtMenuItem*> tops;

    explicit Tree(bool nested) {
        menu = std::make_unique<TRmtMenu>();
        menu->resize(205, 600);
        items.reserve(kEntries);
        const int perTop = kEntries / topCount(nested);
        for (int t = 0; t < topCount(nested); ++t) {
            items.push_back(std::make_unique<TRmtMenuItem>());
            TRmtMenuItem* top = items.back().get();
            top->setText(QStringLiteral("Entrada %1").arg(t));
            menu->addItem(top);
            tops.push_back(top);
            for (int c = 1; c < perTop; ++c) {
                items.push_back(std::make_unique<TRmtMenuItem>());
                items.back()->setText(QStringLiteral("Item %1.%2").arg(t).arg(c));
                top->addChild(items.back().get());
            }
        }
        menu->refresh();
    }
    ~Tree() {
        items.clear();
        menu.reset();
    }
};

struct Widget {
    std::unique_ptr<QTreeWidget> tree;
    std::vector<QTreeWidgetItem*> tops;

    explicit Widget(bool nested) {
        tree = std::make_unique<QTreeWidget>();
        tree->resize(205, 600);
        const int perTop = kEntries / topCount(nested);
        for (int t = 0; t < topCount(nested); ++t) {
            auto* top = new QTreeWidgetItem(tree.get(), QStringList(QStringLiteral("Entrada %1").arg(t)));
            tops.push_back(top);
            for (int c = 1; c < perTop; ++c) new QTreeWidgetItem(top, QStringList(QStringLiteral("Item %1.%2").arg(t).arg(c)));
        }
    }
};

// The building is timed, the tearing down is not.
void AddTreeMenu(benchmark::State& state) {
    for (auto _ : state) {
        auto t = std::make_unique<Tree>(state.range(0) != 0);
        benchmark::DoNotOptimize(t->menu->rowCount());
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
}

void AddBaselineTreeWidget(benchmark::State& state) {
    for (auto _ : state) {
        auto w = std::make_unique<Widget>(state.range(0) != 0);
        benchmark::DoNotOptimize(w->tree->topLevelItemCount());
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}

void ExpandCollapseTreeMenu(benchmark::State& state) {
    Tree t(state.range(0) != 0);
    for (auto _ : state) {
        for (TRmtMenuItem* top : t.tops) {
            top->setCollapsed(false);
            t.menu->refresh();
        }
        t.menu->collapseAll();
    }
}

void ExpandCollapseBaselineTreeWidget(benchmark::State& state) {
    Widget w(state.range(0) != 0);
    for (auto _ : state) {
        for (QTreeWidgetItem* top : w.tops) {
            top->setExpanded(true);
            QCoreApplication::processEvents();
        }
        w.tree->collapseAll();
        QCoreApplication::processEvents();
    }
}

// Arg 0: all top level; 1: nested.
BENCHMARK(AddTreeMenu)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(AddBaselineTreeWidget)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ExpandCollapseTreeMenu)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ExpandCollapseBaselineTreeWidget)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
