// 1,000 key presses into a field of a 4GL main window, beside the baseline in the same run:
//   KeyPresses/Posted    the presses posted straight to the field (the baseline)
//   KeyPresses/Replayed  the presses made while the main window waits for the server: each goes
//                        through the application's event filter into the session's input buffer,
//                        and the release of the hold replays all of them into the field
// The difference is the price of holding and replaying; both end with the same 1,000 characters.
#include "remote/4gl/application4gl.h"
#include "remote/4gl/mainwindow4gl.h"
#include "remote/input/eventbuffer.h"
#include "bench/appmain.h"
#include "remote/app/tapplication.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kPresses = 1000;

struct Screen {
    TEventBuffer buffer;
    std::unique_ptr<t4JSApplication> app = std::make_unique<t4JSApplication>(nullptr, &buffer, 1);
    std::unique_ptr<t4JSMainWindow> window = std::make_unique<t4JSMainWindow>(app.get(), 600, nullptr);
    QLineEdit* field = new QLineEdit(window->contentFrame());

    Screen() {
        field->setMaxLength(kPresses * 2);
        field->show();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (QApplication::focusWidget() != field && std::chrono::steady_clock::now() < end) {
            app->activateWindow();
            field->setFocus();
            QApplication::processEvents();
        }
    }
    bool ready() const { return QApplication::focusWidget() == field; }
    // Runs the event loop until the field holds every press.
    bool settle() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (field->text().size() < kPresses && std::chrono::steady_clock::now() < end)
            QApplication::processEvents();
        return field->text().size() == kPresses;
    }
};

QKeyEvent* press() { return new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")); }

void KeyPresses_Posted(benchmark::State& state) {
    Screen s;
    if (!s.ready()) state.SkipWithError("the field has no focus");
    for (auto _ : state) {
        s.field->clear();
        for (int i = 0; i < kPresses; ++i) QApplication::postEvent(s.field, press());
        if (!s.settle()) state.SkipWithError("presses lost");
    }
    state.SetItemsProcessed(state.iterations() * kPresses);
}

void KeyPresses_Replayed(benchmark::State& state) {
    Screen s;
    if (!s.ready()) state.SkipWithError("the field has no focus");
    for (auto _ : state) {
        s.field->clear();
        s.app->holdInput(true);
        for (int i = 0; i < kPresses; ++i) {
            std::unique_ptr<QKeyEvent> e(press());
            QApplication::sendEvent(s.field, e.get());
        }
        if (s.buffer.size() != size_t(kPresses)) state.SkipWithError("presses not held");
        s.app->holdInput(false);
        if (!s.settle()) state.SkipWithError("presses lost");
    }
    state.SetItemsProcessed(state.iterations() * kPresses);
}

}  // namespace

BENCHMARK(KeyPresses_Posted)->Unit(benchmark::kMillisecond);
BENCHMARK(KeyPresses_Replayed)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return benchmarkWithApplication(argc, argv, {"lumenfront", "-m"}); }
