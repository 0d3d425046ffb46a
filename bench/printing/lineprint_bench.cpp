// A line-printer page of 132 x 60 full fixed-font lines, drawn as the job draws them (one
// character per cell of the column width), beside the baseline of one drawText per line with the
// same font on the same kind of printer device: the toolkit's high-resolution printer writing PDF.
//
// One iteration draws a page and begins the next one. The CTest run draws a page or two of each.
#include "remote/printing/tprinter.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kColumns = 132;
constexpr int kLines = 60;

QString line(int n) {
    QString text;
    for (int i = 0; i < kColumns; ++i) text += QChar(u'A' + (n + i) % 26);
    return text;
}

std::unique_ptr<QPrinter> pdfPrinter(const QTemporaryDir& dir, const char* name) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(dir.filePath(QString::fromLatin1(name)));
    printer->setPageSize(QPageSize(QPageSize::A4));
    return printer;
}

void FullPageCellByCell(benchmark::State& state) {
    QTemporaryDir dir;
    TPrinter job;
    if (!job.beginOn(pdfPrinter(dir, "cells.pdf"), QStringLiteral("132P"), 0)) {
        state.SkipWithError("the PDF printer does not begin");
        return;
    }
    const int lh = job.layout().lineHeight;
    for (auto _ : state) {
        for (int n = 0; n < kLines; ++n) job.drawFixedText(0, n * lh, line(n));
        job.eject();
    }
    job.end();
    state.SetItemsProcessed(state.iterations() * kLines * kColumns);
}

void FullPageBaselineDrawTextPerLine(benchmark::State& state) {
    QTemporaryDir dir;
    // The same device and layout as the job's, the same font; the text drawn line by line.
    TPrinter job;
    if (!job.beginOn(pdfPrinter(dir, "lines.pdf"), QStringLiteral("132P"), 0)) {
        state.SkipWithError("the PDF printer does not begin");
        return;
    }
    job.drawFixedText(0, 0, QStringLiteral("x"));  // the fixed font made and selected
    QPainter* painter = job.painter();
    const int lh = job.layout().lineHeight;
    const int left = job.layout().leftMargin, top = job.layout().topMargin;
    for (auto _ : state) {
        for (int n = 0; n < kLines; ++n)
            painter->drawText(QRect(left, top + n * lh, job.layout().totalWidth, lh),
                              Qt::AlignTop | Qt::AlignLeft | Qt::TextDontClip, line(n));
        job.eject();
    }
    job.end();
    state.SetItemsProcessed(state.iterations() * kLines * kColumns);
}

BENCHMARK(FullPageCellByCell)->Unit(benchmark::kMillisecond);
BENCHMARK(FullPageBaselineDrawTextPerLine)->Unit(benchmark::kMillisecond);

} // namespace
