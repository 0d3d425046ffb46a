// What a 4GL message costs once a program has piled up many before it, beside the same message on
// a fresh main window, in the same run (the argument is how many came before):
//   Keys/0, Keys/4000             1,000 keys registered and labelled (ZR_4GLREGISTERKEY and
//                                 ZR_4GLSETKEYLABEL) on a main window holding none, and holding
//                                 4,000 labelled keys: each key is looked up by name and caption
//   MenuOptions/0, /4000          1,000 menu options (ZR_4GLMENUCOMMAND: defined, then shown) the same
//                                 way
//   KeyStack/1, KeyStack/200      100 pushes and pops (ZR_4GLKEYSTACKPUSH/POP) over a stack 1 and 200
//                                 deep
//   KeyStackOverKeys/0, /5000     100 pushes and pops over a context holding no keys of the program's
//                                 and 5,000 labelled keys (the most a main window defines), the
//                                 program's window shown: a push hides them all, a pop shows them
//                                 again (the same work for each key, the toolbar laid out once)
//   LongWord/Spaced, /Word        a value of 1,000,000 characters to a multi-line field of 3 lines x
//                                 12 columns, in words of 5, and as one word: the field keeps its 36
//                                 characters and lays the word out at once (counter "chars")
//   BoxWord/Spaced, /Word, /Lines the 4GL message box of ZR_4GLWINBUTTON with a text of 1,000,000
//                                 characters in words of 5, as one word, and in lines as wide as the
//                                 box's bound, built, laid out and drawn into a picture of its size
//                                 (counter "chars": what its label shows)
//   MessageWord/Spaced, /Word     the same text in the plain message box of ZR_4GLWINMESSAGE
// The later figure of each pair should be about its first: look-ups by hash, no growing list.
#include "remote/4gl/application4gl.h"
#include "remote/4gl/mainwindow4gl.h"
#include "remote/4gl/messagebox4gl.h"
#include "remote/4gl/multiline4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/input/eventbuffer.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Program {
    TEventBuffer buffer;
    std::unique_ptr<t4JSApplication> app = std::make_unique<t4JSApplication>(nullptr, &buffer, 1);
    std::unique_ptr<t4JSMainWindow> main = std::make_unique<t4JSMainWindow>(app.get(), 600, nullptr);

    // ZR_4GLREGISTERKEY then ZR_4GLSETKEYLABEL of the keys [from, to).
    void keys(int from, int to) {
        for (int i = from; i < to; ++i) {
            const QString name = QStringLiteral("K%1").arg(i);
            main->registerAction(name, name, QString(), QString(), false);
        }
        for (int i = from; i < to; ++i)
            main->registerAction(QStringLiteral("Tecla %1").arg(i), QStringLiteral("K%1").arg(i), QString(), QString(),
                                 false);
    }
    // ZR_4GLMENUCOMMAND of the options [from, to), each shown.
    void options(int from, int to) {
        for (int i = from; i < to; ++i) {
            const QString caption = QStringLiteral("Opcao %1").arg(i);
            main->registerAction(caption, QStringLiteral("M%1").arg(i), QStringLiteral("Comentario"), QString(), false);
            t4JSActionManager* top = main->topManager();
            top->showAction(caption);
            top->menu()->setStartOption(caption, false);
        }
    }
};

constexpr int kMeasured = 1000;

template <class Before, class Measured> void measureAfter(benchmark::State& state, Before before, Measured measured) {
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<Program>();
        before(*program, int(state.range(0)));
        state.ResumeTiming();
        measured(*program, int(state.range(0)));
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMeasured);
}

void Keys(benchmark::State& state) {
    measureAfter(state, [](Program& p, int n) { p.keys(0, n); }, [](Program& p, int n) { p.keys(n, n + kMeasured); });
}

void MenuOptions(benchmark::State& state) {
    measureAfter(state, [](Program& p, int n) { p.options(0, n); },
                 [](Program& p, int n) { p.options(n, n + kMeasured); });
}

void KeyStack(benchmark::State& state) {
    constexpr int kRounds = 100;
    measureAfter(state, [](Program& p, int depth) { for (int i = 1; i < depth; ++i) p.main->actionStack().push(); },
                 [](Program& p, int) {
                     for (int i = 0; i < kRounds; ++i) {
                         p.main->actionStack().push();
                         p.main->activate();
                         p.main->actionStack().pop();
                     }
                 });
}

void KeyStackOverKeys(benchmark::State& state) {
    constexpr int kRounds = 100;
    // On the screen, as in a session: hidden and shown buttons then repaint what they uncover.
    measureAfter(state, [](Program& p, int keys) { p.app->show(); p.keys(0, keys); },
                 [](Program& p, int) {
                     for (int i = 0; i < kRounds; ++i) {
                         p.main->actionStack().push();
                         p.main->activate();
                         p.main->actionStack().pop();
                     }
                 });
}

void LongWord(benchmark::State& state, bool oneWord) {
    Program p;
    t4JSWindow* window = p.main->openWindow(1, 1, 10, 40, 610, false, false);
    t4JSForm* form = window->initForm(QStringLiteral("bench"));
    auto* field = new t4JSMultiLineInputText(t4JSFieldArgs{form, 611, nullptr, QStringLiteral("benchtexto"), nullptr});
    form->addInput(field);
    field->setWidth(12);
    field->setLines(3);
    field->setMaxLength(12);
    QString value;
    value.reserve(1000000);
    while (value.size() < 1000000) value += oneWord ? QStringLiteral("wwwww") : QStringLiteral("wwww ");
    QImage image(field->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        field->setValueText(QString());
        field->setValueText(value);
        field->render(&image);
    }
    state.counters["chars"] = double(field->toPlainText().size());
}

QString millionCharacters(bool oneWord) {
    QString text;
    text.reserve(1000000);
    while (text.size() < 1000000) text += oneWord ? QStringLiteral("wwwww") : QStringLiteral("wwww ");
    return text;
}

// A million characters in lines of 1,157 (the widest row the box's bound holds), each a line of
// the server's ("\\n").
QString millionInLines() {
    QString text;
    text.reserve(1001000);
    while (text.size() < 1000000) text += QString(1157, QLatin1Char('w')) + QStringLiteral("\\n");
    return text;
}

void BoxWord(benchmark::State& state, int kind) {
    const QString text = kind == 2 ? millionInLines() : millionCharacters(kind == 1);
    qsizetype shown = 0;
    for (auto _ : state) {
        t4JSMessageBox box(0);
        box.setText(text);
        box.addButton(QStringLiteral("Ok"));
        // What the box's run does before it shows: its size with the buttons in it.
        QTimer::singleShot(0, &box, [&box] { box.buttonClicked(0); });
        box.run();
        QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
        box.render(&image);
        shown = box.textLabel()->text().size();
    }
    state.counters["chars"] = double(shown);
}

void MessageWord(benchmark::State& state, bool oneWord) {
    const QString text = millionCharacters(oneWord);
    for (auto _ : state) {
        // Answered as soon as it shows (the message's own function runs it modally).
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    QImage image(box->size(), QImage::Format_ARGB32_Premultiplied);
                    box->render(&image);
                    box->accept();
                }
        });
        showFourGLMessage(QStringLiteral("Aviso"), text, 0, QStringLiteral("600"));
    }
}

}  // namespace

BENCHMARK(Keys)->Arg(0)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MenuOptions)->Arg(0)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(KeyStack)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(KeyStackOverKeys)->Arg(0)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(LongWord, Spaced, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LongWord, Word, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BoxWord, Spaced, 0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BoxWord, Word, 1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BoxWord, Lines, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(MessageWord, Spaced, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(MessageWord, Word, true)->Unit(benchmark::kMillisecond)->Iterations(1);
