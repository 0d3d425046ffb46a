// A scroll box of 1,000 child controls, each resized once per round with the box's hook watching
// them (every resize fits the canvas again, every event keeps the viewport white), beside the same
// resizes of 1,000 children of a plain QScrollArea's widget. The difference is what the hook's
// filter adds per event. Runs in `bench_controls`, whose main makes the application.
#include "remote/controls/scrollbox.h"

#include <QApplication>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kControls = 1000;

std::vector<QWidget*> children(QWidget* parent, QObject* filter) {
    std::vector<QWidget*> out;
    for (int i = 0; i < kControls; ++i) {
        auto* w = new QWidget(parent);
        w->setGeometry(10, 10 + i * 30, 100, 24);
        if (filter) w->installEventFilter(filter);
        w->show();
        out.push_back(w);
    }
    return out;
}

// One round: every child changes its width (so every one gets a resize event).
void resizeAll(const std::vector<QWidget*>& controls, int round) {
    const int width = 100 + (round & 1);
    for (QWidget* w : controls) w->resize(width, 24);
}

void ResizedInScrollBox(benchmark::State& state) {
    TScrollBoxHook hook(5, nullptr, nullptr);
    hook.setParentWindow(0);
    TScrollBox* box = hook.box();
    box->resize(300, 300);
    box->show();
    const std::vector<QWidget*> controls = children(box->container(), &hook);
    int round = 0;
    for (auto _ : state) resizeAll(controls, ++round);
    if (box->container()->height() < kControls * 30) state.SkipWithError("the canvas did not cover the controls");
    state.counters["per_resize"] =
        benchmark::Counter(kControls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BaselineResizedInScrollArea(benchmark::State& state) {
    QScrollArea area;
    auto* canvas = new QWidget;
    canvas->resize(300, kControls * 30 + 10);
    area.setWidget(canvas);
    area.resize(300, 300);
    area.show();
    const std::vector<QWidget*> controls = children(canvas, nullptr);
    int round = 0;
    for (auto _ : state) resizeAll(controls, ++round);
    state.counters["per_resize"] =
        benchmark::Counter(kControls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(ResizedInScrollBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineResizedInScrollArea)->Unit(benchmark::kMillisecond);

}  // namespace
