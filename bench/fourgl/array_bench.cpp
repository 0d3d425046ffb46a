// 1,000 scroll steps of a display array of 20 screen lines of 6 fields, beside the baseline in the
// same run:
//   ArrayScroll/ThroughHooks   each step is what the server sends: ZR_4GLARRAYSCROLL and
//                              ZR_4GLSETARRAYROW executed by the array's hook (rows enabled, the
//                              scroll bar placed, the current row coloured and the others white)
//   ArrayScroll/ColoursDirect  the same colours set on the 120 fields directly (the baseline)
// The difference is the price of the hooks, the line lists and the scroll bar.
#include "remote/4gl/application4gl.h"
#include "remote/4gl/array4gl.h"
#include "remote/4gl/input4gl.h"
#include "remote/4gl/mainwindow4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/app/colorscheme4gl.h"
#include "remote/input/eventbuffer.h"
#include "remote/messages/all_messages.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 20, kFields = 6, kSteps = 1000, kRows = 500;
constexpr uint16_t kMainId = 600, kWindowId = 610, kArrayId = 900, kFirstField = 1000;

struct ArrayScreen {
    TEventBuffer buffer;
    std::unique_ptr<t4JSApplication> app;
    std::unique_ptr<t4JSMainWindowHook> mainHook;
    std::unique_ptr<t4JSWindowHook> windowHook;
    std::vector<std::unique_ptr<t4JSInputHook>> fieldHooks;
    std::unique_ptr<t4JSDisplayArrayHook> array;

    ArrayScreen() {
        register4GLHooks();
        app = std::make_unique<t4JSApplication>(nullptr, &buffer, 1);
        mainHook = std::make_unique<t4JSMainWindowHook>(kMainId, nullptr, nullptr, app.get());
        windowHook =
            std::make_unique<t4JSWindowHook>(kWindowId, mainHook.get(), nullptr, 1, 1, 24, 80, false, false);
        windowHook->window()->initForm(QStringLiteral("f"));
        for (int line = 0; line < kLines; ++line)
            for (int column = 0; column < kFields; ++column) {
                MESSAGE_ZR_4GLCREATEEDITALIAS create(1);
                create.row = 2 + line;
                create.column = 2 + column * 12;
                create.newId = uint16_t(kFirstField + line * kFields + column);
                create.parentId = kWindowId;
                create.name = "campo";
                create.width = 10;
                create.lines = 1;
                fieldHooks.push_back(
                    std::make_unique<t4JSInputHook>(create.newId, windowHook.get(), nullptr, create));
            }
        array = std::make_unique<t4JSDisplayArrayHook>(kArrayId, windowHook.get(), nullptr);
        for (int line = 0; line < kLines; ++line) {
            MESSAGE_ZR_4GLARRAYIDSINPUTS ids(kArrayId);
            for (int column = 0; column < kFields; ++column)
                ids.fieldIds.Add(std::to_string(kFirstField + line * kFields + column).c_str());
            array->ExecMessage(&ids);
        }
        MESSAGE_ZR_4GLENDARRAYIDSINPUTS end(kArrayId);
        array->ExecMessage(&end);
    }
    ~ArrayScreen() {
        array.reset();
        fieldHooks.clear();
        windowHook.reset();
        mainHook.reset();
    }
};

void ArrayScroll_ThroughHooks(benchmark::State& state) {
    ArrayScreen s;
    for (auto _ : state)
        for (int step = 0; step < kSteps; ++step) {
            MESSAGE_ZR_4GLARRAYSCROLL scroll(kArrayId);
            scroll.rowCount = kRows;
            scroll.firstRow = step % (kRows - kLines);
            s.array->ExecMessage(&scroll);
            MESSAGE_ZR_4GLSETARRAYROW row(kArrayId);
            row.row = step % kLines;
            s.array->ExecMessage(&row);
        }
    state.SetItemsProcessed(state.iterations() * kSteps);
}

void ArrayScroll_ColoursDirect(benchmark::State& state) {
    ArrayScreen s;
    const QColor white(255, 255, 255), current = t4JSColorScheme::currentRowColor();
    for (auto _ : state)
        for (int step = 0; step < kSteps; ++step) {
            const int row = step % kLines;
            for (int i = 0; i < kLines * kFields; ++i)
                s.fieldHooks[size_t(i)]->field()->setBackgroundColor(i / kFields == row ? current : white);
        }
    state.SetItemsProcessed(state.iterations() * kSteps);
}

} // namespace

BENCHMARK(ArrayScroll_ThroughHooks)->Unit(benchmark::kMillisecond);
BENCHMARK(ArrayScroll_ColoursDirect)->Unit(benchmark::kMillisecond);
