// Typing into an edit field: 511 characters, one key event each, into a character picture of 511
// cells (every key goes through the picture engine and the field shows the picture's text again),
// beside the same keys typed into a plain QLineEdit and the same text inserted into one at once.
// The field's cost per key grows with the picture's length (each key renders the whole picture);
// the comparison shows by how much it trails the toolkit's own line edit.
#include "remote/entry/tget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kCells = 511;

std::unique_ptr<QApplication> g_app;

QApplication& app() { return *g_app; }

// The 511 keys: letters and digits in turn.
void type(QWidget* w) {
    for (int i = 0; i < kCells; ++i) {
        const char c = "abcdefghij0123456789"[i % 20];
        QKeyEvent key(QEvent::KeyPress, c >= 'a' ? Qt::Key_A + (c - 'a') : Qt::Key_0 + (c - '0'), Qt::NoModifier,
                      QString(QLatin1Char(c)));
        QApplication::sendEvent(w, &key);
    }
}

void TypedIntoPicture(benchmark::State& state) {
    app();
    QWidget window;
    TValue value;
    value.setMaxLength(kGetValueLength);
    const std::string picture(kCells, 'X');
    for (auto _ : state) {
        state.PauseTiming();
        value.setString("");
        auto* field = new TGet(&value, &window);
        field->setPictureText(QString::fromLatin1(picture.c_str()), false);
        field->loadValue();
        field->setCursorPosition(0);
        state.ResumeTiming();
        type(field);
        state.PauseTiming();
        field->commitEdit();
        if (std::string(value.asString() ? value.asString() : "").size() != size_t(kCells))
            state.SkipWithError("the picture did not take every key");
        delete field;
        state.ResumeTiming();
    }
    state.counters["per_key"] =
        benchmark::Counter(kCells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BaselineTypedIntoLineEdit(benchmark::State& state) {
    app();
    for (auto _ : state) {
        state.PauseTiming();
        QLineEdit edit;
        edit.setMaxLength(kCells);
        state.ResumeTiming();
        type(&edit);
        state.PauseTiming();
        if (edit.text().length() != kCells) state.SkipWithError("the line edit did not take every key");
        state.ResumeTiming();
    }
    state.counters["per_key"] =
        benchmark::Counter(kCells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BaselineInsertedIntoLineEdit(benchmark::State& state) {
    app();
    QString text;
    for (int i = 0; i < kCells; ++i) text += QLatin1Char("abcdefghij0123456789"[i % 20]);
    for (auto _ : state) {
        QLineEdit edit;
        edit.insert(text);
        benchmark::DoNotOptimize(edit.text().length());
    }
}

BENCHMARK(TypedIntoPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineTypedIntoLineEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineInsertedIntoLineEdit)->Unit(benchmark::kMillisecond);

}  // namespace

// The application lives while the benchmarks run and goes before the program's statics (its
// fonts are released with it).
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_app = std::make_unique<QApplication>(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_app.reset();
    return 0;
}
