// What one message costs in a control that already holds much, against what it costs in one that
// holds little, through a real session against the test server: lines appended to a memo, a tree's
// node flags changed over all its nodes, columns defined in a browse beside columns added to a grid.
// A step's cost is the processor time of the client's GUI thread from the answer before it to the
// answer of the question that follows it alone (what a pack leaves for the next pass of the event
// loop, a posted layout or a paint, is in it). Costs are compared as ratios within one run. The
// bounds of the tree's nodes and the browse's columns are checked with their line in the client log.
#include "hostilesession.h"

#include "lib_base/bounds.h"
#include "lib_base/logging.h"
#include "remote/controls/treehook.h"
#include "remote/controls/ttree.h"
#include "remote/entry/browsehook.h"
#include "remote/entry/gridhook.h"
#include "remote/entry/multiget.h"
#include "remote/entry/tbrowse.h"
#include "remote/entry/tgrid.h"
#include "remote/windows/registration.h"
#include "tests/support/closeopened.h"

#include <QHeaderView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace hostile;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The steps of a run, each followed by the question alone (so that what a step leaves for the
// event loop runs before the next step is sent, and is counted to it).
struct Steps {
    std::vector<Pack> packs;
    std::set<uint16_t> asking;  // the codes the client answers (they end their steps)

    // The step's index; the question alone follows it.
    size_t add(Pack pack) {
        for (const ts::Message& m : pack)
            if (clientAnswers(m.code)) asking.insert(m.code);
        packs.push_back(std::move(pack));
        packs.emplace_back();
        return packs.size() - 2;
    }
};

// What the run saw: each step's cost (its own time and that of the question after it), and the
// client's log.
struct Seen {
    std::vector<double> cpu;
    std::string log;
    double at(size_t step) const { return cpu.at(step) + cpu.at(step + 1); }
    // The least cost of like steps: what else runs on the machine only ever adds to a step's time
    // (a busy machine's caches, another process on the core), so the least is the step's own.
    double least(const std::vector<size_t>& steps) const {
        double v = at(steps.at(0));
        for (size_t s : steps) v = std::min(v, at(s));
        return v;
    }
};

// Runs `steps` after a shown form holding `controls` (the client log on); `look` sees the client
// and what the run saw before the session ends.
void run(std::vector<Pack> controls, Steps steps, const std::function<void(HostileClient&, const Seen&)>& look) {
    registerCoreSubHooks();
    registerWindowHooks();
    registerEveryHook();
    Pack setup = form(controls);
    setup.push_back({kForm, wire::ZR_SHOWWINDOW, {f::Int(5)}});
    const size_t count = steps.packs.size();
    constexpr auto kStall = std::chrono::seconds(240);
    HostileRun run(setup, std::move(steps.packs), kStall);
    const std::set<uint16_t> asking = steps.asking;
    run.asks = [asking](const ts::Message& m) { return asking.count(m.code) != 0; };
    HostileClient c(run, "[config]\nlocallog=1\n");
    TClosesWhatOpens closer(20);
    const bool answered = run.wait(*c, std::chrono::hours(1), kStall);
    ASSERT_TRUE(answered) << "answered " << run.answered.load() << " of " << count + 1 << " questions\n"
                          << run.server->wait(std::chrono::seconds(1)).text();
    Seen seen;
    seen.cpu = run.stepCpuSeconds();
    ASSERT_EQ(seen.cpu.size(), count);
    (*c->app)->clientLog()->Close();
    seen.log = fileText((*c->app)->clientLog()->FilePath());
    look(c, seen);
    EXPECT_TRUE(run.end(*c));
}

// ---- the memo ----

// Two memos: one filled by ZR_MEMOAPPENDTEXT to nearly a mebibyte (appends of 2,000 bytes), then
// three packs of 100 appends of a short line to each, in turn. A pack to the full memo costs about
// what it costs to the nearly empty one (each append took the length of the whole value and copied
// it twice: a pack beside a mebibyte cost several times the one beside nothing). Both hold every
// line sent, the value with CR LF line ends and the editor with LF.
TEST(ControlCosts, AMemoAppendCostsWhatItAppendsHoweverLongTheMemo) {
    constexpr uint16_t kFull = 300, kEmpty = 310;
    constexpr int kChunks = 480, kPack = 100;
    Steps steps;
    std::string expectedFull, expectedEmpty;
    const std::string chunk = [] {
        std::string s;
        while (s.size() + 40 <= 2000) s += "registro do processamento noturno ok\r\n";
        return s;
    }();
    Pack pack;
    for (int i = 0; i < kChunks; ++i) {
        pack.push_back({kFull, wire::ZR_MEMOAPPENDTEXT, {f::String(chunk)}});
        expectedFull += chunk;
        if (pack.size() == 40) steps.add(std::move(pack)), pack.clear();
    }
    std::vector<size_t> full, empty;
    int line = 0;
    auto lines = [&](uint16_t memo, std::string& expected) {
        Pack p;
        for (int i = 0; i < kPack; ++i) {
            const std::string text = "linha " + std::to_string(line++) + "\r\n";
            p.push_back({memo, wire::ZR_MEMOAPPENDTEXT, {f::String(text)}});
            expected += text;
        }
        return steps.add(std::move(p));
    };
    for (int i = 0; i < 3; ++i) {
        empty.push_back(lines(kEmpty, expectedEmpty));
        full.push_back(lines(kFull, expectedFull));
    }
    ASSERT_LT(expectedFull.size(), size_t(lfbounds::kMaxTextBytes));
    run({control(wire::ZR_CREATEMULTIGET, kFull, kForm, kForm, QRect(10, 10, 300, 200)),
         control(wire::ZR_CREATEMULTIGET, kEmpty, kForm, kForm, QRect(320, 10, 300, 200))},
        std::move(steps), [&](HostileClient& c, const Seen& seen) {
            const double small = seen.least(empty), large = seen.least(full);
            std::printf("a pack of %d appends: %.4f s processor time beside nothing, %.4f s beside %zu bytes\n", kPack,
                        small, large, expectedFull.size());
            EXPECT_LT(large, 2 * small + 0.02);
            for (auto [id, expected] : {std::pair{kFull, &expectedFull}, std::pair{kEmpty, &expectedEmpty}}) {
                auto* hook = hookOf<TMultiGetHook>(*c, id);
                ASSERT_TRUE(hook && hook->editor());
                ASSERT_EQ(hook->serverValue().type(), 'C');
                EXPECT_TRUE(hook->serverValue().asString() == *expected) << id;
                QString shown = QString::fromLatin1(expected->c_str());
                shown.remove(QLatin1Char('\r'));
                EXPECT_TRUE(hook->editor()->toPlainText() == shown) << id;
                EXPECT_FALSE(hook->editor()->document()->isModified());
            }
        });
}

// ---- the tree ----

// An outline list of `nodes` nodes with ids from `prefix`: top-level nodes, each followed by a child
// (closed, so that the view shows one node of two).
std::vector<std::string> outline(const std::string& prefix, int nodes) {
    std::vector<std::string> list;
    list.reserve(size_t(nodes) * 6);
    for (int i = 0; i < nodes; ++i)
        list.insert(list.end(), {i % 2 == 0 ? "0" : "1", prefix + std::to_string(i), "", "N\xF3 " + std::to_string(i), "", ""});
    return list;
}

// ZR_TTREESETFLAGS over every node of a shown tree of 10,000 and of 40,000 nodes (one node of two
// shown): the change of each node's flags was a change of the model the view answered at once,
// looking for the node among the rows it shows and measuring its row again (at 160,000 nodes one
// change of flags took 13 times the fill). A change of every node's flags costs a fraction of the
// fill (a third at most), and a node's flags cost the same in the larger tree as in the smaller,
// within twice. Every node takes the flags (editable, drag and drop), and the tree the drag mode.
TEST(ControlCosts, ATreesFlagsChangeCostsInProportionToItsNodes) {
    constexpr uint16_t kTree = 300;
    const int sizes[] = {10000, 40000};
    Steps steps;
    struct At {
        size_t fill, on, off, again;
    };
    std::vector<At> at;
    for (int nodes : sizes) {
        At a{};
        a.fill = steps.add({{kTree, wire::ZR_TREEADDTREE2, {f::StringList(outline("T", nodes))}}});
        a.on = steps.add({{kTree, wire::ZR_TTREESETFLAGS, {f::Int(3)}}});
        a.off = steps.add({{kTree, wire::ZR_TTREESETFLAGS, {f::Int(0)}}});
        a.again = steps.add({{kTree, wire::ZR_TTREESETFLAGS, {f::Int(3)}}});
        at.push_back(a);
        if (nodes != sizes[std::size(sizes) - 1]) steps.add({{kTree, wire::ZR_TREERESET, {}}});
    }
    run({control(wire::ZR_CREATETREE, kTree, kForm, kForm, QRect(10, 10, 300, 300))}, std::move(steps),
        [&](HostileClient& c, const Seen& seen) {
            double perNode[std::size(sizes)] = {};
            for (size_t i = 0; i < std::size(sizes); ++i) {
                const double fill = seen.at(at[i].fill);
                const double flags = std::max(seen.at(at[i].on), seen.at(at[i].off));
                perNode[i] = flags / sizes[i];
                std::printf("%d nodes: the fill %.4f s processor time, the flags on %.4f s, off %.4f s, on again %.4f s "
                            "(%.2f us a node, %.2f times the fill)\n",
                            sizes[i], fill, seen.at(at[i].on), seen.at(at[i].off), seen.at(at[i].again),
                            perNode[i] * 1e6, flags / fill);
                // (a change of every node's flags cost 0.7 times the fill at 10,000 nodes, twice at 40,000)
                EXPECT_LT(flags, fill / 3 + 0.01) << sizes[i];
            }
            EXPECT_LT(perNode[1], 2 * perNode[0] + 2e-6);
            auto* hook = hookOf<TTreeHook>(*c, kTree);
            ASSERT_TRUE(hook && hook->tree());
            TTree* tree = hook->tree();
            EXPECT_EQ(tree->dragDropMode(), QAbstractItemView::InternalMove);
            int nodes = 0, flagged = 0;
            const Qt::ItemFlags wanted = Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
            for (QTreeWidgetItemIterator i(tree); *i; ++i, ++nodes) flagged += ((*i)->flags() & wanted) == wanted;
            EXPECT_EQ(nodes, sizes[std::size(sizes) - 1]);
            EXPECT_EQ(flagged, nodes);
            // The view still shows its rows: the first node and the last top-level one.
            EXPECT_TRUE(tree->visualItemRect(tree->topLevelItem(0)).isValid());
            tree->scrollToItem(tree->topLevelItem(tree->topLevelItemCount() - 1));
            EXPECT_TRUE(tree->visualItemRect(tree->topLevelItem(tree->topLevelItemCount() - 1)).isValid());
        });
}

// ---- the browse and the grid ----

ts::Message browseColumn(uint16_t browse, int column) {
    return {browse,
            wire::ZR_TCBROWSESETCOLUMN,
            {f::Int(column), f::String("Coluna " + std::to_string(column)), f::Int(40), f::Int(column % 3),
             f::Boolean(false), f::Boolean(false), f::Color(0), f::Color(0xFFFFFF), f::Boolean(false),
             f::Boolean(false)}};
}

ts::Message gridColumn(uint16_t grid, int column) {
    return {grid,
            wire::ZR_TGRIDADDCOLUMN,
            {f::Int(column), f::String("Coluna " + std::to_string(column)), f::Int(60), f::Int(0), f::Boolean(false)}};
}

// Two browses and a grid of one form: the first browse and the grid given 5,000 columns, the second
// browse 200 (each column then asks the header for the sizes of as many sections: up to 200), then
// five packs of 100 columns to each in turn. A pack to the full browse costs about what it costs to
// the nearly empty one, and about what a pack to the grid beside as many columns costs (each browse
// column also placed every section of the header again, three times: a column cost more for every
// column before it). The browses hold every column, with a descriptor, a title and a width for each.
TEST(ControlCosts, ABrowseColumnCostsWhatAGridColumnCosts) {
    constexpr uint16_t kFull = 300, kEmpty = 310, kGrid = 320;
    constexpr int kFill = 5000, kWarm = 200, kPack = 100;
    Steps steps;
    std::map<uint16_t, int> columns;
    auto pack = [&](uint16_t to, int count) {
        Pack p;
        for (int i = 0; i < count; ++i)
            p.push_back(to == kGrid ? gridColumn(to, ++columns[to]) : browseColumn(to, ++columns[to]));
        return steps.add(std::move(p));
    };
    for (int i = 0; i < kFill / 500; ++i) {
        pack(kFull, 500);
        pack(kGrid, 500);
    }
    pack(kEmpty, kWarm);
    std::vector<size_t> empty, full, grid;
    for (int i = 0; i < 5; ++i) {
        empty.push_back(pack(kEmpty, kPack));
        full.push_back(pack(kFull, kPack));
        grid.push_back(pack(kGrid, kPack));
    }
    run({control(wire::ZR_CREATETCBROWSE, kFull, kForm, kForm, QRect(10, 10, 600, 130)),
         control(wire::ZR_CREATETCBROWSE, kEmpty, kForm, kForm, QRect(10, 150, 600, 130)),
         control(wire::ZR_CREATEGRID, kGrid, kForm, kForm, QRect(10, 290, 600, 130))},
        std::move(steps), [&](HostileClient& c, const Seen& seen) {
            const double small = seen.least(empty), large = seen.least(full), g = seen.least(grid);
            std::printf("a pack of %d columns: %.4f s processor time in a browse beside %d, %.4f s beside %d; "
                        "%.4f s in a grid beside %d\n",
                        kPack, small, kWarm, large, kFill, g, kFill);
            EXPECT_LT(large, 2 * small + 0.02);
            EXPECT_LT(large, 2 * g + 0.02);
            for (uint16_t id : {kFull, kEmpty}) {
                auto* hook = hookOf<TCBrowseHook>(*c, id);
                ASSERT_TRUE(hook && hook->browse());
                TCBrowse* b = hook->browse();
                EXPECT_EQ(b->columnCount(), columns[id]);
                EXPECT_EQ(int(b->columnInfo().size()), columns[id]);
                EXPECT_EQ(b->horizontalHeaderItem(columns[id] - 1)->text().toStdString(),
                          "Coluna " + std::to_string(columns[id]));
                EXPECT_EQ(b->horizontalHeader()->sectionSize(columns[id] - 2), 80);  // (the last one stretches)
                EXPECT_TRUE(b->horizontalHeader()->updatesEnabled());
            }
            auto* gridHook = hookOf<TGridHook>(*c, kGrid);
            ASSERT_TRUE(gridHook && gridHook->grid() && gridHook->grid()->model());
            EXPECT_EQ(gridHook->grid()->model()->columnCount(), columns[kGrid]);
        });
}

// ---- bounds ----

// Browses given more columns than a grid takes. The first: columns 1 to 10,100 in packs of 1,000,
// then column 20,000. The second: column 1, then column 2 defined 10,100 times without a restart
// (each definition a descriptor), then column 1 again (a restart) and column 2. Each browse takes
// the grid's bound of columns and of descriptors, refuses the rest, and writes one line in the
// client log; a restart is taken again. (A browse took any number.)
TEST(ControlBounds, ABrowseTakesTheColumnsAGridTakesWithOneLineInTheLog) {
    constexpr uint16_t kColumns = 300, kDefinitions = 310;
    constexpr int kBound = lfbounds::kMaxGridColumns, kMore = kBound + 100;
    Steps steps;
    Pack pack;
    for (int column = 1; column <= kMore; ++column) {
        pack.push_back(browseColumn(kColumns, column));
        if (column % 1000 == 0 || column == kMore) steps.add(std::move(pack)), pack.clear();
    }
    steps.add({browseColumn(kColumns, 2 * kBound)});
    pack.push_back(browseColumn(kDefinitions, 1));
    for (int i = 0; i < kMore; ++i) {
        pack.push_back(browseColumn(kDefinitions, 2));
        if (pack.size() == 1000) steps.add(std::move(pack)), pack.clear();
    }
    steps.add(std::move(pack));
    steps.add({browseColumn(kDefinitions, 1), browseColumn(kDefinitions, 2)});
    run({control(wire::ZR_CREATETCBROWSE, kColumns, kForm, kForm, QRect(10, 10, 600, 130)),
         control(wire::ZR_CREATETCBROWSE, kDefinitions, kForm, kForm, QRect(10, 150, 600, 130))},
        std::move(steps), [&](HostileClient& c, const Seen& seen) {
            auto* columns = hookOf<TCBrowseHook>(*c, kColumns);
            auto* definitions = hookOf<TCBrowseHook>(*c, kDefinitions);
            ASSERT_TRUE(columns && columns->browse() && definitions && definitions->browse());
            TCBrowse* a = columns->browse();
            EXPECT_EQ(a->columnCount(), kBound);
            EXPECT_EQ(int(a->columnInfo().size()), kBound);
            EXPECT_EQ(a->columnCountDefined(), kBound);
            EXPECT_EQ(a->horizontalHeaderItem(kBound - 1)->text().toStdString(), "Coluna " + std::to_string(kBound));
            TCBrowse* b = definitions->browse();
            EXPECT_EQ(b->columnCount(), 2);
            EXPECT_EQ(int(b->columnInfo().size()), kBound);
            EXPECT_EQ(b->columnCountDefined(), 2);  // the restart and column 2 taken
            EXPECT_EQ(occurrences(seen.log, "TBrowseBase: ZR_TCBROWSESETCOLUMN beyond " + std::to_string(kBound) +
                                                " columns refused\n"),
                      2u)
                << seen.log.substr(0, 2000);
        });
}

// The nodes a tree holds, placeholders not counted.
int nodesOf(TCustomTree* tree) {
    int n = 0;
    for (QTreeWidgetItemIterator i(tree); *i; ++i)
        if (TTreeNode* node = tree->node(*i); node && !node->isPlaceholder()) ++n;
    return n;
}

// A record of a parent list.
std::vector<std::string> record(const std::string& parent, const std::string& id, const char* kind = "N") {
    return {parent, id, kind, "N\xF3 " + id, "", ""};
}

// Two trees filled past their bound of nodes by both add messages. The first: an outline list of
// the bound less ten, then a parent list of thirty records (the first ten are taken; of those after
// them one names a refused node as its parent, which raises no error), then an outline list of a
// million texts, refused whole at little cost. The second: an outline list of the bound, a parent
// list refused, a reset and a list of three, all taken. Each tree holds its bound (the node counter
// with it) and writes one line in the client log for all it refused. (A tree took every node: 3.3
// million in one message took 3.1 GB.)
TEST(ControlBounds, ATreeHoldsItsBoundOfNodesWithOneLineInTheLog) {
    constexpr uint16_t kFirst = 300, kSecond = 310;
    constexpr int kBound = lfbounds::kMaxTreeNodes;
    Steps steps;
    const size_t fill = steps.add({{kFirst, wire::ZR_TREEADDTREE2, {f::StringList(outline("A", kBound - 10))}}});
    std::vector<std::string> list;
    for (int i = 0; i < 30; ++i) {
        const std::vector<std::string> r =
            i == 15 ? record("L12", "L15") : record(i < 20 ? "0000000" : "L0", "L" + std::to_string(i), "S");
        list.insert(list.end(), r.begin(), r.end());
    }
    steps.add({{kFirst, wire::ZR_TREEADDTREE, {f::StringList(list)}}});
    const size_t million = steps.add({{kFirst, wire::ZR_TREEADDTREE2, {f::StringList(outline("M", 1000000 / 6))}}});
    steps.add({{kSecond, wire::ZR_TREEADDTREE2, {f::StringList(outline("B", kBound))}}});
    steps.add({{kSecond, wire::ZR_TREEADDTREE, {f::StringList(record("0000000", "X"))}}});
    steps.add({{kSecond, wire::ZR_TREERESET, {}}});
    std::vector<std::string> three;
    for (const char* id : {"C0", "C1", "C2"}) {
        const std::vector<std::string> r = record(id == std::string("C0") ? "0000000" : "C0", id);
        three.insert(three.end(), r.begin(), r.end());
    }
    steps.add({{kSecond, wire::ZR_TREEADDTREE, {f::StringList(three)}}});
    run({control(wire::ZR_CREATETREE, kFirst, kForm, kForm, QRect(10, 10, 300, 300)),
         control(wire::ZR_CREATETREE, kSecond, kForm, kForm, QRect(320, 10, 300, 300))},
        std::move(steps), [&](HostileClient& c, const Seen& seen) {
            std::printf("%d nodes: %.3f s processor time; a million texts beyond the bound: %.3f s\n", kBound - 10,
                        seen.at(fill), seen.at(million));
            EXPECT_LT(seen.at(million), seen.at(fill) / 2);
            EXPECT_TRUE(c->boxes.boxes.empty()) << c->boxes.boxes.front().text.toStdString();
            auto* first = hookOf<TTreeHook>(*c, kFirst);
            auto* second = hookOf<TTreeHook>(*c, kSecond);
            ASSERT_TRUE(first && first->tree() && second && second->tree());
            TTree* a = first->tree();
            EXPECT_EQ(nodesOf(a), kBound);
            EXPECT_EQ(a->treeState().nodeCount, kBound);
            EXPECT_TRUE(a->findNode(QStringLiteral("L9")));
            EXPECT_FALSE(a->findNode(QStringLiteral("L10")));
            EXPECT_FALSE(a->findNode(QStringLiteral("L15")));
            EXPECT_FALSE(a->findNode(QStringLiteral("M0")));
            TTree* b = second->tree();
            EXPECT_EQ(nodesOf(b), 3);
            EXPECT_EQ(b->treeState().nodeCount, 3);
            ASSERT_EQ(b->topLevelItemCount(), 1);
            EXPECT_EQ(b->topLevelItem(0)->childCount(), 2);
            EXPECT_EQ(occurrences(seen.log, "TCustomTree: nodes beyond " + std::to_string(kBound) + " refused\n"), 2u)
                << seen.log;
        });
}

}  // namespace
