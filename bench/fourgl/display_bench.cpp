// A 24 x 80 screen of a 4GL window written cell by cell, beside the baseline in the same run:
//   Screen/PaintedOnce      the 1,920 texts written, then the window painted once (the baseline)
//   Screen/CellByCell       each write repaints the main window and the window first, as a
//                           ZR_4GLSETWINBUF does
//   OneCell/Writes          10,000 writes to one cell: the shape list stays at one text (counter
//                           "shapes"), where every write used to add one
// Every write repaints all texts so far, so the cell-by-cell cost grows with the square of the
// screen: the short run (under CTest) writes the first 4 lines; LF_BENCH_FULL=1 the whole 24.
#include "remote/4gl/application4gl.h"
#include "remote/4gl/mainwindow4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/input/eventbuffer.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kColumns = 80;

int linesWritten() { return std::getenv("LF_BENCH_FULL") ? 24 : 4; }

struct Screen {
    TEventBuffer buffer;
    std::unique_ptr<t4JSApplication> app = std::make_unique<t4JSApplication>(nullptr, &buffer, 1);
    std::unique_ptr<t4JSMainWindow> main = std::make_unique<t4JSMainWindow>(app.get(), 600, nullptr);
    t4JSWindow* window = main->openWindow(1, 1, 24, kColumns, 610, false, false);
    QImage image{window->size(), QImage::Format_ARGB32_Premultiplied};

    void paint() { window->render(&image); }
};

void Screen_PaintedOnce(benchmark::State& state) {
    Screen s;
    const int lines = linesWritten();
    for (auto _ : state) {
        s.window->clear();
        for (int line = 1; line <= lines; ++line)
            for (int column = 1; column <= kColumns; ++column) s.window->writeCell(line, column, QStringLiteral("x"), 0);
        s.paint();
    }
    state.SetItemsProcessed(state.iterations() * lines * kColumns);
}

void Screen_CellByCell(benchmark::State& state) {
    Screen s;
    const int lines = linesWritten();
    for (auto _ : state) {
        s.window->clear();
        for (int line = 1; line <= lines; ++line)
            for (int column = 1; column <= kColumns; ++column) {
                s.main->repaintAll();
                s.paint();
                s.window->writeCell(line, column, QStringLiteral("x"), 0);
            }
    }
    state.SetItemsProcessed(state.iterations() * lines * kColumns);
}

void OneCell_Writes(benchmark::State& state) {
    Screen s;
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i) s.window->writeCell(3, 5, QString::number(i), i & 1);
    state.counters["shapes"] = double(s.window->shapes().size());
}

}  // namespace

BENCHMARK(Screen_PaintedOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(Screen_CellByCell)->Unit(benchmark::kMillisecond);
BENCHMARK(OneCell_Writes)->Unit(benchmark::kMillisecond);
