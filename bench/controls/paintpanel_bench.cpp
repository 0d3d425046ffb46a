// The paint panel over 5,000 shapes beside the same over 50: hover moves (each hit-tests the
// shapes, so they grow with the count) and drag steps (a move of the held shape with its hover
// event and repaint: the rest of the scene is a cached picture, so a step costs the same for any
// count). Then 50,000 shape records read into their slots beside splitting the same texts with
// QString::split at ';' and '=', the least any reading of them must do.
#include "remote/controls/paintpanel.h"

#include <QApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>

namespace {


// The CTest run (LF_BENCH_QUICK) reads a tenth of the records.
int recordCount() { return qEnvironmentVariableIsSet("LF_BENCH_QUICK") ? 5000 : 50000; }

// A grid of small rectangles in a few containers, with one movable piece on top.
std::unique_ptr<TPaintPanel> panelOf(int shapes) {
    auto panel = std::make_unique<TPaintPanel>(nullptr);
    panel->resize(800, 600);
    panel->show();
    for (int c = 0; c < 4; ++c)
        panel->addShape(QString("ID=%1;TYPE=1;LEFT=%2;TOP=0;WIDTH=200;HEIGHT=600;IS-CONTAINER=1;").arg(100000 + c).arg(c * 200));
    for (int i = 0; i < shapes; ++i)
        panel->addShape(QString("ID=%1;TYPE=3;LEFT=%2;TOP=%3;WIDTH=6;HEIGHT=6;CAN-MARK=1;PEN-WIDTH=1;PEN-COLOR=#336699;")
                            .arg(i + 1).arg((i * 7) % 790).arg((i * 13) % 590));
    panel->addShape("ID=999999;TYPE=2;LEFT=300;TOP=300;WIDTH=60;HEIGHT=30;CAN-MOVE=1;GRADIENT=1,0,0,0,30,0,#FFEE99,1,#DDAA33;");
    // painted for real only once the window shows
    for (int i = 0; i < 100 && !(panel->windowHandle() && panel->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return panel;
}

void send(QWidget* w, QEvent::Type type, QPoint at) {
    if (type == QEvent::HoverMove) {
        QHoverEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), QPointF(at));
        QCoreApplication::sendEvent(w, &e);
        return;
    }
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void HoverMove(benchmark::State& state) {
    auto panel = panelOf(int(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        // mostly between the small shapes: the walk goes through the whole list
        send(panel.get(), QEvent::HoverMove, QPoint(5 + (i * 37) % 780, 5 + (i * 53) % 580));
        ++i;
    }
}

void DragStep(benchmark::State& state) {
    auto panel = panelOf(int(state.range(0)));
    QPoint at(320, 310);
    send(panel.get(), QEvent::MouseButtonPress, at);
    if (!panel->isDragging()) state.SkipWithError("the piece was not taken");
    panel->repaint();  // the picture of the rest, made once
    int i = 0;
    for (auto _ : state) {
        at += QPoint((i & 1) ? -3 : 3, (i & 2) ? -2 : 2);
        send(panel.get(), QEvent::MouseMove, at);
        send(panel.get(), QEvent::HoverMove, at);
        panel->repaint();
        ++i;
    }
    send(panel.get(), QEvent::MouseButtonRelease, at);
}

QStringList records() {
    QStringList out;
    const int count = recordCount();
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out << QString("ID=%1;TYPE=%2;LEFT=%3;TOP=%4;WIDTH=40;HEIGHT=20;GRADIENT=1,0,0,0,20,0,#FFEE99,1,#DDAA33;"
                       "PEN-WIDTH=1;PEN-COLOR=#336699;CAN-MOVE=1;TOOLTIP=Item %1|linha 2;")
                   .arg(i).arg(1 + i % 4).arg(i % 700).arg(i % 500);
    return out;
}

void ParseRecords(benchmark::State& state) {
    const QStringList texts = records();
    TPaintRecord record;
    for (auto _ : state) {
        for (const QString& t : texts) {
            record.parse(t);
            benchmark::DoNotOptimize(record[PaintKey::Id]);
        }
    }
    state.counters["per_record"] =
        benchmark::Counter(double(texts.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BaselineSplitRecords(benchmark::State& state) {
    const QStringList texts = records();
    for (auto _ : state) {
        for (const QString& t : texts) {
            for (const QString& item : t.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                QStringList kv = item.split(QLatin1Char('='));
                benchmark::DoNotOptimize(kv);
            }
        }
    }
    state.counters["per_record"] =
        benchmark::Counter(double(texts.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(HoverMove)->ArgName("shapes")->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(DragStep)->ArgName("shapes")->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ParseRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineSplitRecords)->Unit(benchmark::kMillisecond);

}  // namespace
