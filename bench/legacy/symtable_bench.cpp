// The symbol table: inserting texts in sorted order (each one lands at the end of the sorted array)
// and looking them up again among a million stored symbols, beside std::unordered_set<std::string>
// doing the same in the same run. LF_BENCH_QUICK=1 (CTest's short run) stores 20000 instead.
#include "legacy/symtable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

int symbolCount() { return std::getenv("LF_BENCH_QUICK") ? 20000 : 1000000; }

// The texts in sorted order, and the same texts shuffled for the lookups.
struct Texts {
    std::vector<std::string> sorted, shuffled;
    static const Texts& get() {
        static Texts t;
        return t;
    }

private:
    Texts() {
        const int n = symbolCount();
        char text[32];
        for (int i = 0; i < n; ++i) {
            std::snprintf(text, sizeof text, "CAMPO_%08d", i);
            sorted.emplace_back(text);
        }
        shuffled = sorted;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(42));
    }
};

void perSymbol(benchmark::State& state, size_t n) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

void SymbolTableInsertSorted(benchmark::State& state) {
    const Texts& t = Texts::get();
    for (auto _ : state) {
        tSymbolTable table;
        for (const std::string& s : t.sorted) benchmark::DoNotOptimize(table.getSymTabRef(s.data(), int(s.size()), false));
    }
    perSymbol(state, t.sorted.size());
}

void UnorderedSetInsertSorted(benchmark::State& state) {
    const Texts& t = Texts::get();
    for (auto _ : state) {
        std::unordered_set<std::string> set;
        for (const std::string& s : t.sorted) benchmark::DoNotOptimize(set.insert(s).first->data());
    }
    perSymbol(state, t.sorted.size());
}

void SymbolTableLookup(benchmark::State& state) {
    const Texts& t = Texts::get();
    static tSymbolTable* table = [&] {
        auto* made = new tSymbolTable;
        for (const std::string& s : t.sorted) made->getSymTabRef(s.data(), int(s.size()), false);
        return made;
    }();
    for (auto _ : state)
        for (const std::string& s : t.shuffled) benchmark::DoNotOptimize(table->getSymTabRef(s.data(), int(s.size()), false));
    perSymbol(state, t.shuffled.size());
}

void UnorderedSetLookup(benchmark::State& state) {
    const Texts& t = Texts::get();
    static const std::unordered_set<std::string> set(t.sorted.begin(), t.sorted.end());
    for (auto _ : state)
        for (const std::string& s : t.shuffled) benchmark::DoNotOptimize(set.find(s)->data());
    perSymbol(state, t.shuffled.size());
}

} // namespace

// Baseline first, each beside its symbol-table counterpart.
BENCHMARK(UnorderedSetInsertSorted)->Unit(benchmark::kMillisecond);
BENCHMARK(SymbolTableInsertSorted)->Unit(benchmark::kMillisecond);
BENCHMARK(UnorderedSetLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(SymbolTableLookup)->Unit(benchmark::kMillisecond);
