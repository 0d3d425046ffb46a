// Texts set on the labels of a window that holds 500 labels and 500 push buttons, each text going
// through the label hook's ZR_SETTEXT (a transparent label stacks itself under the controls it
// overlaps, so every text walks the window's 1,000 children). The baseline beside it sets the same
// texts on plain QLabels among the same buttons.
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

#include <memory>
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

BENCHMARK(SetTextOnLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(SetTextBaselineQLabel)->Unit(benchmark::kMillisecond);

}  // namespace
