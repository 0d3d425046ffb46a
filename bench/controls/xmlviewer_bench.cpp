// The XML viewer loading a file of about 10 MB whose one element holds 100,000 children and
// expanding that element in its view down to the last child, beside parsing the same file into a
// QDomDocument alone. The model lists a node's children once and finds them by row in constant
// time, so the expansion adds a cost proportional to the children, not to their square.
// LF_BENCH_QUICK=1 (the CTest run) uses a tenth of the children.
#include "remote/controls/xmlviewer.h"

#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<QApplication> g_app;
std::unique_ptr<QTemporaryDir> g_dir;
QString g_path;
int g_children = 100000;

// One root element, its children about 100 bytes each.
void writeFile() {
    g_dir = std::make_unique<QTemporaryDir>();
    g_path = g_dir->filePath(QStringLiteral("grande.xml"));
    QFile f(g_path);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write("<?xml version=\"1.0\"?>\n<pedidos>\n");
    for (int i = 0; i < g_children; ++i)
        f.write(QStringLiteral("<item numero=\"%1\" cliente=\"Cliente %2\">Linha de pedido %1 com texto</item>\n")
                    .arg(i, 8, 10, QLatin1Char('0'))
                    .arg(i % 977)
                    .toLatin1());
    f.write("</pedidos>\n");
}

void ViewerLoadAndExpand(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto parent = std::make_unique<QWidget>();
        parent->resize(400, 400);
        parent->show();
        auto viewer = std::make_unique<TXMLViewer>(parent.get());
        viewer->view()->resize(400, 400);
        state.ResumeTiming();
        if (!viewer->load(g_path)) {
            state.SkipWithError("the file does not load");
            break;
        }
        const QModelIndex root = viewer->index(1, 0);
        viewer->view()->expand(root);
        const QModelIndex last = viewer->index(g_children - 1, 0, root);
        viewer->view()->scrollTo(last);
        state.PauseTiming();
        if (!last.isValid() || viewer->rowCount(root) != g_children) state.SkipWithError("the element is not shown");
        viewer.reset();
        parent.reset();
        state.ResumeTiming();
    }
    state.counters["children"] = g_children;
}

void BaselineParseOnly(benchmark::State& state) {
    for (auto _ : state) {
        QFile f(g_path);
        if (!f.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the file does not open");
            break;
        }
        QDomDocument document;
        if (!document.setContent(&f, false)) state.SkipWithError("the file does not parse");
        benchmark::DoNotOptimize(document);
    }
    state.counters["children"] = g_children;
}

BENCHMARK(ViewerLoadAndExpand)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineParseOnly)->Unit(benchmark::kMillisecond);

} // namespace

// The application lives while the benchmarks run and goes before the program's statics.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIntValue("LF_BENCH_QUICK") == 1) g_children /= 10;
    g_app = std::make_unique<QApplication>(argc, argv);
    writeFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_dir.reset();
    g_app.reset();
    return 0;
}
