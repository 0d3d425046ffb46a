// 10,000 digits typed into a 4GL text field with a picture, beside the same keys typed into a plain
// QLineEdit, in the same run:
//   Typing/PlainLineEdit   the baseline: a QLineEdit takes each key itself
//   Typing/PictureField    a t4JSInputText with the picture "(##) #####-####": each key is checked
//                          against its picture position, literals are skipped and the text is
//                          rebuilt through the picture
// Both fields are emptied whenever the picture is full (every eleven digits), at the same keys.
#include "remote/4gl/application4gl.h"
#include "remote/4gl/mainwindow4gl.h"
#include "remote/4gl/textinput4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/input/eventbuffer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kKeys = 10000;
constexpr int kDigitsPerPicture = 11;
const QString kPicture = QStringLiteral("(##) #####-####");

struct Form {
    TEventBuffer buffer;
    std::unique_ptr<t4JSApplication> app = std::make_unique<t4JSApplication>(nullptr, &buffer, 1);
    std::unique_ptr<t4JSMainWindow> main = std::make_unique<t4JSMainWindow>(app.get(), 600, nullptr);
    t4JSWindow* window = main->openWindow(1, 1, 10, 40, 610, false, false);
    t4JSForm* form = window->initForm(QStringLiteral("bench"));
    t4JSInputText* field = new t4JSInputText(form, 611, nullptr, QStringLiteral("benchfone"));

    Form() {
        form->addInput(field);
        field->setWidth(int(kPicture.size()));
        field->setMaxLength(int(kPicture.size()));
        field->setPicture(kPicture);
        field->beginInput();
    }
};

// Sends the kKeys digits to the widget, emptying it with `clear` after every full picture.
template <class Clear> void typeDigits(QWidget* target, Clear clear) {
    for (int i = 0; i < kKeys; ++i) {
        const int digit = i % 10;
        QKeyEvent e(QEvent::KeyPress, Qt::Key_0 + digit, Qt::NoModifier, QString(QChar(u'0' + digit)));
        QApplication::sendEvent(target, &e);
        if ((i + 1) % kDigitsPerPicture == 0) clear();
    }
}

void Typing_PlainLineEdit(benchmark::State& state) {
    QLineEdit edit;
    edit.setMaxLength(int(kPicture.size()));
    for (auto _ : state)
        typeDigits(&edit, [&] { edit.clear(); });
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void Typing_PictureField(benchmark::State& state) {
    Form f;
    for (auto _ : state) {
        typeDigits(f.field, [&] {
            const QString t = f.field->text();
            if (!t.startsWith(u'(') || t[3] != u')' || t[10] != u'-' || !t[14].isDigit())
                state.SkipWithError("the picture did not take the digits");
            f.field->setValueText(QString());
            f.field->setCursorPosition(0);
        });
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

} // namespace

BENCHMARK(Typing_PlainLineEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(Typing_PictureField)->Unit(benchmark::kMillisecond);
