// Typing one character at the end of a memo holding 10 KB, 100 KB and 1 MB of text (lines of 100
// characters), beside the same key typed into a plain QTextEdit holding the same text, and into a
// QTextEdit that copies its whole text at every change as the memo's length check once did. The
// memo runs through its hook (the length check, the keep-alive clock), so the comparison shows
// what the memo adds per key and that it no longer grows with the text.
#include "remote/entry/multiget.h"
#include "remote/session/terminal_hook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextEdit>

#include <benchmark/benchmark.h>

// Runs in `bench_entry`, whose main makes the application.
namespace {

QString textOf(int64_t bytes) {
    QString line(99, QLatin1Char('x'));
    line += QLatin1Char('\n');
    QString text;
    text.reserve(bytes);
    while (text.size() + line.size() <= bytes)
        text += line;
    return text;
}

void typeOne(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(w, &release);
}

void perKey(benchmark::State& state, QTextEdit* edit) {
    edit->moveCursor(QTextCursor::End);
    for (auto _ : state)
        typeOne(edit);
    state.counters["chars"] = double(edit->document()->characterCount() - 1);
}

void TypedIntoMemo(benchmark::State& state) {
    QWidget window;
    TTerminalMessageHook session(nullptr, nullptr, &window, QStringLiteral("BENCH"), QStringList(),
                                 QString());
    auto* hook = new TMultiGetHook(5, nullptr, &session);
    hook->setParentWindow(0);
    TMultiGet* memo = hook->editor();
    if (!memo) return state.SkipWithError("no memo");
    memo->setText(textOf(state.range(0)), true);
    perKey(state, memo);
    if (memo->document()->characterCount() - 1 > kMultiGetLimit)
        state.SkipWithError("the text went over the limit");
}

void BaselineTypedIntoTextEdit(benchmark::State& state) {
    QTextEdit edit;
    edit.setAcceptRichText(false);
    edit.setPlainText(textOf(state.range(0)));
    perKey(state, &edit);
}

void BaselineTextCopiedPerKey(benchmark::State& state) {
    QTextEdit edit;
    edit.setAcceptRichText(false);
    edit.setPlainText(textOf(state.range(0)));
    int64_t longest = 0;
    QObject::connect(&edit, &QTextEdit::textChanged, &edit,
                     [&] { longest = std::max<int64_t>(longest, edit.toPlainText().size()); });
    perKey(state, &edit);
    benchmark::DoNotOptimize(longest);
}

BENCHMARK(TypedIntoMemo)->Arg(10 << 10)->Arg(100 << 10)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BaselineTypedIntoTextEdit)
    ->Arg(10 << 10)
    ->Arg(100 << 10)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BaselineTextCopiedPerKey)
    ->Arg(10 << 10)
    ->Arg(100 << 10)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

} // namespace
