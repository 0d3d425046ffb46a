// The scheduling grid with 10,000 intervals over 500 rows: filling it, painting a full frame of
// the time axis and recolouring one interval (found by row and start column, then repainted),
// beside drawing the same 10,000 rectangles straight onto an image of the frame's size. The grid
// skips the bars outside the frame and reuses its heading image, so a frame costs about what the
// visible bars cost, not the whole list.
#include "remote/controls/calendgrid.h"

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr uint32_t kIntervals = 10000, kRows = 500;


struct Bar {
    uint32_t row, start, end;
    QColor colour;
};

// Twenty intervals a row, eight columns each, two apart.
const std::vector<Bar>& bars() {
    static const std::vector<Bar> all = [] {
        std::vector<Bar> out;
        for (uint32_t k = 0; k < kIntervals; ++k) {
            const uint32_t start = (k / kRows) * 10;
            out.push_back({k % kRows, start, start + 8, QColor::fromHsv(int(k % 360), 160, 230)});
        }
        return out;
    }();
    return all;
}

std::unique_ptr<ZrCalendGrid> filledGrid() {
    auto grid = std::make_unique<ZrCalendGrid>();
    grid->resize(1000, 700);
    grid->show();
    QApplication::processEvents();
    for (const Bar& b : bars()) grid->addInterval({}, b.row, b.start, b.end, b.colour, {});
    return grid;
}

void GridFill(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<ZrCalendGrid>();
        grid->resize(1000, 700);
        state.ResumeTiming();
        for (const Bar& b : bars()) grid->addInterval({}, b.row, b.start, b.end, b.colour, {});
        state.PauseTiming();
        if (grid->intervals().rowCount != kRows) state.SkipWithError("the grid does not hold the rows");
        grid.reset();
        state.ResumeTiming();
    }
    state.counters["per_interval"] =
        benchmark::Counter(kIntervals, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void GridPaintFrame(benchmark::State& state) {
    auto grid = filledGrid();
    TZRCalendGridRightFrame* rf = grid->rightFrame();
    QImage image(rf->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        rf->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["width"] = rf->width();
    state.counters["height"] = rf->height();
}

void GridRecolourOne(benchmark::State& state) {
    auto grid = filledGrid();
    TZRCalendGridRightFrame* rf = grid->rightFrame();
    QImage image(rf->size(), QImage::Format_ARGB32_Premultiplied);
    const Bar& last = bars().back();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        if (!grid->setIntervalColor(last.row, last.start, flip ? Qt::red : Qt::blue)) state.SkipWithError("not found");
        rf->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The baseline: the same rectangles at the same places, straight onto an image, no list, no
// heading, no clipping to the frame.
void BaselineRectanglesOnImage(benchmark::State& state) {
    auto grid = filledGrid();
    TZRCalendGridRightFrame* rf = grid->rightFrame();
    QImage image(rf->size(), QImage::Format_ARGB32_Premultiplied);
    const int cw = rf->columnWidth(), uw = rf->unitWidth(), n = rf->resolution();
    grid.reset();
    for (auto _ : state) {
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        for (const Bar& b : bars()) {
            const QRect r(QPoint(int(b.start) * cw, 68 + 17 * int(b.row)), QPoint(int(b.start) * cw + int(b.end - b.start) * uw / n - 1, 68 + 17 * int(b.row) + 10));
            p.fillRect(r, b.colour);
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(GridFill)->Unit(benchmark::kMillisecond);
BENCHMARK(GridPaintFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(GridRecolourOne)->Unit(benchmark::kMicrosecond);
BENCHMARK(BaselineRectanglesOnImage)->Unit(benchmark::kMicrosecond);

}  // namespace
