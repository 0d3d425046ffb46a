// The display loop of a long-running 4GL program: texts displayed in turn at the 320 places of a
// window (ZR_4GLDISPLAYFORMLINE's work: "r<N>" at 32 lines x 10 places a line), the window painted
// after every 2,000 of them as the session's event loop paints after a pack. Printed beside the
// measured time, in the same run:
//   linear_ms   the whole loop at the rate of its first 2,000 texts: the linear baseline; the
//               measured time should be about it
//   first_ms    the first 2,000 texts with their paint
//   last_ms     the last 2,000 texts with their paint (about first_ms: a text written again at its
//               place replaces the one before)
//   growth      last_ms / first_ms (1 is linear)
//   texts       the texts the window keeps at the end (its 320 places)
// DisplayLoop/20000 runs by default (and under CTest); LF_BENCH_FULL=1 adds DisplayLoop/200000.
#include "remote/4gl/application4gl.h"
#include "remote/4gl/input4gl.h"
#include "remote/4gl/mainwindow4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/input/eventbuffer.h"

#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

// This file's names in a namespace of its own (the unity build joins the benchmark files).
namespace fourgl_loop_bench {

constexpr int kLines = 32, kPlacesPerLine = 10, kPlaceColumns = 8, kChunk = 2000;

struct Loop {
    TEventBuffer buffer;
    std::unique_ptr<t4JSApplication> app = std::make_unique<t4JSApplication>(nullptr, &buffer, 1);
    std::unique_ptr<t4JSMainWindow> main = std::make_unique<t4JSMainWindow>(app.get(), 600, nullptr);
    t4JSWindow* window = main->openWindow(1, 1, kLines + 1, kPlacesPerLine * kPlaceColumns, 610, false, false);
    t4JSForm* form = window->initForm(QStringLiteral("laco"));
    QImage image{window->size(), QImage::Format_ARGB32_Premultiplied};

    // The text number `n` at its place.
    void display(int n) {
        const int place = n % (kLines * kPlacesPerLine);
        form->displayFormLine(1 + place / kPlacesPerLine, 1 + (place % kPlacesPerLine) * kPlaceColumns,
                              QStringLiteral("r%1").arg(n));
    }
    void paint() { window->render(&image); }
};

void DisplayLoop(benchmark::State& state) {
    const int total = int(state.range(0));
    double first = 0, last = 0;
    size_t texts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto loop = std::make_unique<Loop>();
        state.ResumeTiming();
        QElapsedTimer chunk;
        for (int done = 0; done < total; done += kChunk) {
            chunk.start();
            for (int n = done; n < done + kChunk && n < total; ++n) loop->display(n);
            loop->paint();
            const double ms = double(chunk.nsecsElapsed()) / 1e6;
            if (done == 0) first = ms;
            last = ms;
        }
        state.PauseTiming();
        texts = loop->window->shapes().size();
        loop.reset();
        state.ResumeTiming();
    }
    state.counters["first_ms"] = first;
    state.counters["last_ms"] = last;
    state.counters["growth"] = first > 0 ? last / first : 0;
    state.counters["linear_ms"] = first * total / kChunk;
    state.counters["texts"] = double(texts);
    state.SetItemsProcessed(state.iterations() * total);
}

void loopArguments(benchmark::internal::Benchmark* b) {
    b->Arg(20000);
    if (std::getenv("LF_BENCH_FULL")) b->Arg(200000);
}

}  // namespace fourgl_loop_bench

BENCHMARK(fourgl_loop_bench::DisplayLoop)
    ->Apply(fourgl_loop_bench::loopArguments)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
