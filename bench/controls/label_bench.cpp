// Texts set on the labels of a window that holds 500 labels and 500 push buttons, each text going
// through the label hook's ZR_SETTEXT (a transparent label stacks itself under the controls it
// overlaps: it looks at the window's buttons, not at its labels). The baseline beside it sets the
// same texts on plain QLabels among the same buttons. Then labels made in a window of many labels.
//
// One iteration sets 500 texts, one on each label. The window is shown, so every text is painted
// as the server's texts would be.
#include "lib_base/qtext.h"
#include "remote/controls/tsay.h"
#include "remote/messages/all_messages.h"
#include "remote/windows/tbutton.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLabels = 500;
constexpr int kButtons = 500;

// Labels in a grid of 20 columns, each beside (and overlapping) a button.
QRect cell(int i) { return QRect(10 + (i % 20) * 60, 10 + (i / 20) * 30, 56, 20); }

struct SayHookUnderBench : TSayHook {
    SayHookUnderBench(uint16_t id, QWidget* window) : TSayHook(id, nullptr, nullptr) {
        m_widget = createWidget();
        m_widget->setParent(window);
        setWidget(m_widget.data());
        m_widget->setGeometry(cell(id));
        m_widget->show();
    }
};

struct Window {
    QWidget widget;
    Window() {
        widget.resize(1240, 800);
        for (int i = 0; i < kButtons; ++i) {
            auto* b = new TButton(&widget);
            b->setGeometry(cell(i).translated(30, 8));
            b->setText(QStringLiteral("B%1").arg(i));
        }
    }
};

void SetTextOnLabels(benchmark::State& state) {
    Window window;
    std::vector<std::unique_ptr<SayHookUnderBench>> hooks;
    for (int i = 0; i < kLabels; ++i) hooks.push_back(std::make_unique<SayHookUnderBench>(uint16_t(i), &window.widget));
    window.widget.show();
    QApplication::processEvents();
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < kLabels; ++i) {
            MESSAGE_ZR_SETTEXT m{static_cast<uint16_t>(i)};
            m.text = fromQString(QStringLiteral("Texto %1.%2").arg(i).arg(round));
            hooks[i]->ExecMessage(&m);
        }
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}

void SetTextBaselineQLabel(benchmark::State& state) {
    Window window;
    std::vector<QLabel*> labels;
    for (int i = 0; i < kLabels; ++i) {
        auto* label = new QLabel(&window.widget);
        label->setGeometry(cell(i));
        labels.push_back(label);
    }
    window.widget.show();
    QApplication::processEvents();
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < kLabels; ++i) labels[i]->setText(QStringLiteral("Texto %1.%2").arg(i).arg(round));
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}

// Labels made in one shown window that holds 20 buttons, each placed, given its text and shown as
// the server's messages do, at 1,000 to 16,000 labels (in a grid, the first rows over the buttons),
// beside plain QLabels made the same way. Each row prints the time per label (`per_label`) and its
// growth against its own row of 1,000 (`x_1000`): about 1, as for the baseline, since a label must
// not cost more for the labels already in its window.
std::map<std::string, double>& perLabelAtFewest() {
    static std::map<std::string, double> runs;
    return runs;
}

void reportLabels(benchmark::State& state, const std::string& name, double seconds, int labels) {
    const double perLabel = seconds / (double(std::max<int64_t>(state.iterations(), 1)) * labels);
    state.counters["per_label"] = benchmark::Counter(
        labels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (labels == 1000) perLabelAtFewest()[name] = perLabel;
    if (auto f = perLabelAtFewest().find(name); f != perLabelAtFewest().end() && labels > 1000)
        state.counters["x_1000"] = perLabel / f->second;
}

QRect gridCell(int i) { return QRect(10 + (i % 60) * 100, 10 + (i / 60) * 24, 80, 20); }

template <typename Make>
void labelsInOneWindow(benchmark::State& state, const std::string& name, Make make) {
    const int labels = int(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<QWidget>();
        window->resize(640, 480);
        for (int i = 0; i < 20; ++i) {
            auto* b = new TButton(window.get());
            b->setGeometry(50 + (i % 5) * 120, 15 + (i / 5) * 100, 90, 24);
        }
        window->show();
        QApplication::processEvents();
        QElapsedTimer clock;
        state.ResumeTiming();
        clock.start();
        for (int i = 0; i < labels; ++i) {
            make(window.get(), i);
            if ((i + 1) % 1000 == 0) QApplication::processEvents();  // the server's packs
        }
        QApplication::processEvents();
        seconds += double(clock.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    reportLabels(state, name, seconds, labels);
}

void LabelsInOneWindow(benchmark::State& state) {
    labelsInOneWindow(state, "labels", [](QWidget* window, int i) {
        auto* say = new TSay(window);
        say->setGeometry(gridCell(i));
        say->setText(QStringLiteral("R\u00f3tulo %1").arg(i));
        say->applyTransparency();  // what the label hook does with every text
        say->show();
    });
}

void BaselineQLabelsInOneWindow(benchmark::State& state) {
    labelsInOneWindow(state, "baseline", [](QWidget* window, int i) {
        auto* label = new QLabel(window);
        label->setGeometry(gridCell(i));
        label->setText(QStringLiteral("R\u00f3tulo %1").arg(i));
        label->show();
    });
}

BENCHMARK(SetTextOnLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineQLabelsInOneWindow)->ArgName("labels")->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(LabelsInOneWindow)->ArgName("labels")->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(SetTextBaselineQLabel)->Unit(benchmark::kMillisecond);

}  // namespace
