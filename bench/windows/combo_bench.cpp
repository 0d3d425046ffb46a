// The entries of a combo box set by ZR_SETCOMBOARRAY through its hook, at 10,000 to a million
// entries ("key=description" texts), beside the same texts made into a QStringList (what any list of
// them costs, linear in its length). The box keeps at most the combo bound's entries (100,000): each
// row prints the time per entry sent (`per_entry`) and its growth against its own row of 10,000
// (`x_10000`): about 1 up to the bound, below it beyond (the rest is left out), never above.
#include "lib_base/bounds.h"
#include "remote/messages/all_messages.h"
#include "remote/windows/tcombobox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace {

std::map<std::string, double>& perEntryAtFewest() {
    static std::map<std::string, double> runs;
    return runs;
}

void report(benchmark::State& state, const std::string& name, double seconds, int entries) {
    const double perEntry = seconds / (double(std::max<int64_t>(state.iterations(), 1)) * entries);
    state.counters["per_entry"] = benchmark::Counter(
        entries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (entries == 10000) perEntryAtFewest()[name] = perEntry;
    if (auto f = perEntryAtFewest().find(name); f != perEntryAtFewest().end() && entries > 10000)
        state.counters["x_10000"] = perEntry / f->second;
}

std::string entry(int i) { return std::to_string(i) + "=Op\xE7\xE3o " + std::to_string(i); }

struct ComboHookUnderBench : TComboBoxHook {
    explicit ComboHookUnderBench(QWidget* window) : TComboBoxHook(1, nullptr, nullptr) {
        m_widget = createWidget();
        m_widget->setParent(window);
        setWidget(m_widget.data());
        m_widget->setGeometry(10, 10, 200, 22);
        m_widget->show();
    }
};

void ComboEntries(benchmark::State& state) {
    const int entries = int(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QWidget window;
        window.resize(300, 100);
        auto hook = std::make_unique<ComboHookUnderBench>(&window);
        window.show();
        QApplication::processEvents();
        MESSAGE_ZR_SETCOMBOARRAY m{1};
        for (int i = 0; i < entries; ++i) m.items.Add(entry(i).c_str());
        QElapsedTimer clock;
        state.ResumeTiming();
        clock.start();
        hook->ExecMessage(&m);
        QApplication::processEvents();
        seconds += double(clock.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        if (hook->comboBox()->count() != std::min(entries, lfbounds::kMaxComboEntries))
            state.SkipWithError("the box does not hold its entries");
        hook.reset();
        state.ResumeTiming();
    }
    report(state, "combo", seconds, entries);
}

void BaselineStringList(benchmark::State& state) {
    const int entries = int(state.range(0));
    std::vector<std::string> texts;
    for (int i = 0; i < entries; ++i) texts.push_back(entry(i));
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QStringList list;
        list.reserve(entries);
        for (const std::string& t : texts) list << QString::fromLatin1(t.data(), qsizetype(t.size()));
        benchmark::DoNotOptimize(list.size());
        seconds += double(clock.nsecsElapsed()) / 1e9;
    }
    report(state, "baseline", seconds, entries);
}

BENCHMARK(BaselineStringList)->ArgName("entries")->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(ComboEntries)->ArgName("entries")->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
