// The grid hook applying the server's rows: 1,000 ZR_TGRIDSETROWDATA of 50 columns, then 500
// ZR_TGRIDSCROLLINES (one line down, one line up, in turn), each followed by a paint, with and
// without two frozen columns; beside it a QStandardItemModel in a QTableView given the same
// texts, appended and scrolled by removing and inserting the top row. The baseline prints in the
// same run: compare the times per iteration. Under CTest a tenth of the rows and scrolls runs;
// "--full" runs the whole.
#include "lib_base/stringlist.h"
#include "remote/entry/gridhook.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

int kRows = 100;
constexpr int kColumns = 50;
int kScrolls = 50;
constexpr uint16_t kId = 5;

std::unique_ptr<QApplication> g_app;

std::vector<tStringList> rowTexts() {
    std::vector<tStringList> rows(kRows);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) rows[size_t(r)].Add(std::to_string(r * 100 + c).c_str());
    return rows;
}

struct HookedGrid {
    QWidget window;
    std::unique_ptr<TTerminalMessageHook> session;
    TGridHook* hook;
    explicit HookedGrid(int frozen) {
        window.resize(1000, 700);
        session = std::make_unique<TTerminalMessageHook>(nullptr, nullptr, &window, QStringLiteral("BENCH"), QStringList(),
                                                         QString());
        hook = new TGridHook(kId, nullptr, session.get());
        hook->setParentWindow(0);
        hook->grid()->setGeometry(0, 0, 980, 680);
        for (int c = 0; c < kColumns; ++c) {
            MESSAGE_ZR_TGRIDADDCOLUMN m(kId);
            m.key = c;
            m.title = ("Coluna " + std::to_string(c)).c_str();
            m.keptValue = 60;
            m.align = c % 3;
            hook->ExecMessage(&m);
        }
        if (frozen) {
            MESSAGE_ZR_TGRIDSETFREEZE m(kId);
            m.frozenColumns = frozen;
            hook->ExecMessage(&m);
        }
        window.show();
        QApplication::processEvents();
    }
    ~HookedGrid() { session.reset(); }
    void run(const std::vector<tStringList>& rows) {
        MESSAGE_ZR_TGRIDCLEARROWS clear(kId);
        hook->ExecMessage(&clear);
        for (int r = 0; r < kRows; ++r) {
            MESSAGE_ZR_TGRIDSETROWDATA m(kId);
            m.row = r;
            m.cells = rows[size_t(r)];
            hook->ExecMessage(&m);
        }
        hook->grid()->viewport()->repaint();
        for (int s = 0; s < kScrolls; ++s) {
            MESSAGE_ZR_TGRIDSCROLLINES m(kId);
            m.lines = s % 2 ? -1 : 1;
            hook->ExecMessage(&m);
            hook->grid()->viewport()->repaint();
        }
    }
};

void GridRowsAndScrolls(benchmark::State& state) {
    HookedGrid g(int(state.range(0)));
    const auto rows = rowTexts();
    for (auto _ : state) g.run(rows);
    state.counters["rows_shown"] = g.hook->grid()->model()->rowCount();
}

void BaselineStandardItemModel(benchmark::State& state) {
    QWidget window;
    window.resize(1000, 700);
    auto* view = new QTableView(&window);
    view->setGeometry(0, 0, 980, 680);
    QStandardItemModel model(0, kColumns);
    view->setModel(&model);
    view->horizontalHeader()->setDefaultSectionSize(60);  // the grid's column width
    window.show();
    QApplication::processEvents();
    const auto rows = rowTexts();
    auto items = [](const tStringList& texts) {
        QList<QStandardItem*> out;
        for (const char* t : texts) out.push_back(new QStandardItem(QString::fromLatin1(t)));
        return out;
    };
    for (auto _ : state) {
        model.setRowCount(0);
        for (const tStringList& r : rows) model.appendRow(items(r));
        view->viewport()->repaint();
        for (int s = 0; s < kScrolls; ++s) {
            if (s % 2) model.insertRow(0, items(rows[0]));
            else model.removeRow(0);
            view->viewport()->repaint();
        }
    }
}

BENCHMARK(GridRowsAndScrolls)->Arg(0)->Arg(2)->ArgName("frozen")->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineStandardItemModel)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--full") {
            kRows = 1000;
            kScrolls = 500;
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            break;
        }
    g_app = std::make_unique<QApplication>(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_app.reset();
    return 0;
}
