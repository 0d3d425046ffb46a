// 20,000 ZR_GRPADD points into the server's chart control, spread over 1 and over 4 series, beside the
// same points appended to plain QLineSeries. Every point rebuilds the chart's models; only what is
// new is written, so filling stays linear: the per-point time should not grow with the count.
#include "remote/controls/chart.h"

#include <QApplication>
#include <QLineSeries>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kPoints = 20000;


TChartPoint point(int i) {
    TChartPoint p;
    p.value = double(i % 997);
    p.label = QString::number(i);
    p.colour = 0x00FF0000u;
    return p;
}

void ChartFill(benchmark::State& state) {
    const int series = int(state.range(0));
    const int points = int(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<TZRGraphic>();
        for (int s = 0; s < series; ++s) g->createSerie(1, QStringLiteral("S%1").arg(s));
        state.ResumeTiming();
        for (int i = 0; i < points; ++i) g->addPoint(i % series + 1, point(i));
        state.PauseTiming();
        if (g->chartWidget()->primaryModel()->rowCount() != (points + series - 1) / series)
            state.SkipWithError("the model does not hold the points");
        g.reset();
        state.ResumeTiming();
    }
    state.counters["per_point"] =
        benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BaselineLineSeries(benchmark::State& state) {
    const int series = int(state.range(0));
    const int points = int(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<QLineSeries>> lines;
        for (int s = 0; s < series; ++s) lines.push_back(std::make_unique<QLineSeries>());
        state.ResumeTiming();
        for (int i = 0; i < points; ++i) lines[size_t(i % series)]->append(i / series, point(i).value);
        state.PauseTiming();
        lines.clear();
        state.ResumeTiming();
    }
    state.counters["per_point"] =
        benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 5,000 points beside 20,000: the same per-point time shows the filling is not quadratic.
BENCHMARK(ChartFill)->ArgNames({"series", "points"})->Args({1, kPoints / 4})->Args({1, kPoints})->Args({4, kPoints})->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineLineSeries)->ArgNames({"series", "points"})->Args({1, kPoints})->Args({4, kPoints})->Unit(benchmark::kMillisecond);

}  // namespace
