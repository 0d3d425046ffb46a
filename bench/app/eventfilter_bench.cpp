// Mouse moves through the application's event filter over a window of 2,000 widgets, beside the
// same window without a dialog (the baseline, in the same run):
//   MouseMove/NoDialog     nothing blocked: the filter walks the parent chain and lets it through
//   MouseMove/UnderDialog  a modal dialog over the window: every widget of the window is blocked
//                          and the move is swallowed after a look-up in the blocked list
// The look-up takes constant time, so the two stay close whatever the number of widgets.
#include "bench/appmain.h"
#include "remote/app/tapplication.h"

#include <QDialog>
#include <QMouseEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWidgets = 2000;

TApplication* g_app = nullptr;

TApplication& app() { return *g_app; }

struct Window {
    QWidget top;
    std::vector<QWidget*> widgets;
    Window() {
        top.resize(1000, 700);
        // rows of panels of leaves: leaves have a parent chain of three
        QWidget* panel = nullptr;
        for (int i = 0; i < kWidgets; ++i) {
            if (i % 20 == 0) {
                panel = new QWidget(&top);
                widgets.push_back(panel);
                continue;
            }
            widgets.push_back(new QWidget(panel));
        }
    }
};

void moveAll(benchmark::State& state, const Window& w) {
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    size_t i = 0;
    for (auto _ : state) {
        QApplication::sendEvent(w.widgets[i], &move);
        i = (i + 1) % w.widgets.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void MouseMove_NoDialog(benchmark::State& state) {
    Window w;
    moveAll(state, w);
}

void MouseMove_UnderDialog(benchmark::State& state) {
    TApplication& a = app();
    Window w;
    QDialog lower(&w.top), upper(&w.top);
    a.registerDialogOwner(&w.top);
    a.pushModalDialog(&w.top, &lower);
    a.pushModalDialog(&w.top, &upper);   // blocks the lower dialog
    a.blockWidgetTree(&w.top);           // and the window below both
    if (!a.isWidgetBlocked(w.widgets.back())) state.SkipWithError("the window is not blocked");
    moveAll(state, w);
    a.unregisterDialogOwner(&w.top);
}

}  // namespace

BENCHMARK(MouseMove_NoDialog);
BENCHMARK(MouseMove_UnderDialog);

int main(int argc, char** argv) {
    return benchmarkWithApplication(
        argc, argv, {"lumenfront", "-m"}, [](TApplication& application) { g_app = &application; },
        [] { g_app = nullptr; });
}
