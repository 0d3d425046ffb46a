// A browse applying the server's page: 40 lines of 30 columns, the end of text, the end of paint and
// the paint, beside a plain QTableWidget filled with the same texts as items and painted. Then 200
// page-downs in a row: the time per page of the first and the last twenty pages, the rows held and
// the growth of the resident memory over the run show whether anything accumulates from page to
// page (the rows, the image cache, the table's items). In the sanitizer build the address
// sanitizer's quarantine keeps freed memory resident: ASAN_OPTIONS=quarantine_size_mb=0 shows the
// program's own growth (a few hundred kB).
#include "lib_base/stringlist.h"
#include "remote/entry/tbrowse.h"

#include <QApplication>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 40;
constexpr int kColumns = 30;


// The lines of the page that starts at `first`: type letter and text, as the wire carries them.
std::vector<tStringList> pageLines(int first) {
    std::vector<tStringList> lines(kLines);
    for (int i = 0; i < kLines; ++i)
        for (int c = 0; c < kColumns; ++c) {
            const std::string cell = (c % 3 == 1 ? "N" : "C") + std::to_string((first + i) * 100 + c);
            lines[size_t(i)].Add(cell.c_str());
        }
    return lines;
}

struct Browse {
    QWidget window;
    TCBrowse* browse = new TCBrowse(&window);
    Browse() {
        window.resize(1000, 900);
        browse->setGeometry(0, 0, 980, 880);
        for (int c = 1; c <= kColumns; ++c)
            browse->addColumn(c, QStringLiteral("Coluna %1").arg(c), 20, 0, false, false, QColor(), QColor(), false, false);
        window.show();
        QApplication::processEvents();
    }
    void apply(const std::vector<tStringList>& lines) {
        browse->clearData();
        for (int i = 0; i < kLines; ++i) browse->setLineText(i + 2, lines[size_t(i)]);
        browse->endText(1, false);
        browse->endPaint();
        browse->viewport()->repaint();
    }
};

long residentKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

void ApplyPage(benchmark::State& state) {
    Browse b;
    const auto lines = pageLines(1);
    for (auto _ : state) b.apply(lines);
    if (b.browse->rowCount() < 1) state.SkipWithError("no rows shown");
    state.counters["rows_shown"] = b.browse->rowCount();
}

void BaselineQTableWidget(benchmark::State& state) {
    QWidget window;
    window.resize(1000, 900);
    auto* table = new QTableWidget(kLines, kColumns, &window);
    table->setGeometry(0, 0, 980, 880);
    window.show();
    QApplication::processEvents();
    const auto lines = pageLines(1);
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i) {
            int c = 0;
            for (const char* cell : lines[size_t(i)]) table->setItem(i, c++, new QTableWidgetItem(QString::fromLatin1(cell + 1)));
        }
        table->viewport()->repaint();
    }
}

void TwoHundredPageDowns(benchmark::State& state) {
    Browse b;
    std::vector<std::vector<tStringList>> pages;
    for (int p = 0; p < 200; ++p) pages.push_back(pageLines(1 + p * kLines));
    double first = 0, last = 0;
    long growth = 0;
    for (auto _ : state) {
        b.apply(pages[0]);
        const long before = residentKb();
        first = last = 0;
        for (int p = 0; p < 200; ++p) {
            const auto t0 = std::chrono::steady_clock::now();
            b.apply(pages[size_t(p)]);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (p < 20) first += ms / 20;
            if (p >= 180) last += ms / 20;
        }
        growth = residentKb() - before;
    }
    state.counters["first20_ms"] = first;
    state.counters["last20_ms"] = last;
    state.counters["rows_held"] = double(b.browse->data().rows.size());
    state.counters["rss_growth_kb"] = double(growth);
}

BENCHMARK(ApplyPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineQTableWidget)->Unit(benchmark::kMillisecond);
BENCHMARK(TwoHundredPageDowns)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
