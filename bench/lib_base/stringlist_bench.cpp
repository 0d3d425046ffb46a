// tStringList appends and reads in order in linear time: the per-item cost stays flat from 1k to
// 100k texts. std::vector<std::string> is the baseline, run beside it.
#include "lib_base/stringlist.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> makeTexts(int n) {
    std::vector<std::string> t;
    t.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) t.push_back("field text " + std::to_string(i));
    return t;
}

void perItem(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Inverted rate of (items x 1e-9) per second: nanoseconds per item.
    state.counters["ns_per_item"] = benchmark::Counter(static_cast<double>(state.range(0)) * 1e-9,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void StringListAppend(benchmark::State& state) {
    const auto texts = makeTexts(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        tStringList list;
        for (const auto& t : texts) list.Add(t.c_str());
        benchmark::DoNotOptimize(list.Count());
    }
    perItem(state);
}

void VectorAppend(benchmark::State& state) {
    const auto texts = makeTexts(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string> list;
        for (const auto& t : texts) list.emplace_back(t.c_str());
        benchmark::DoNotOptimize(list.size());
    }
    perItem(state);
}

void StringListRead(benchmark::State& state) {
    const auto texts = makeTexts(static_cast<int>(state.range(0)));
    tStringList list;
    for (const auto& t : texts) list.Add(t.c_str());
    for (auto _ : state) {
        size_t sum = 0;
        for (int i = 0; i < list.Count(); ++i) sum += static_cast<unsigned char>(list.Get(i)[0]);
        benchmark::DoNotOptimize(sum);
    }
    perItem(state);
}

void VectorRead(benchmark::State& state) {
    const auto texts = makeTexts(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        size_t sum = 0;
        for (size_t i = 0; i < texts.size(); ++i) sum += static_cast<unsigned char>(texts[i][0]);
        benchmark::DoNotOptimize(sum);
    }
    perItem(state);
}

} // namespace

BENCHMARK(VectorAppend)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(StringListAppend)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(VectorRead)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(StringListRead)->Arg(1000)->Arg(10000)->Arg(100000);
