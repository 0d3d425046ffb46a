// Print files: a 100-page file of texts and boxes drawn by the interpreter on a PDF writer, beside
// the same drawing made with the painter directly (the baseline: what reading the file costs on
// top of the drawing); and one QR symbol made by the bar-code program (the tests' stand-in, a
// process started per symbol) beside one made in the process with libzint.
//
// The CTest run draws the file once and each symbol once.
#include "remote/printing/printstream.h"
#include "tests/remote/printing/printfile.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace printfile;

namespace {

constexpr int kPages = 100;
constexpr int kTexts = 40;  // a page: 40 lines of text and 20 boxes
constexpr int kBoxes = 20;

QByteArray lineText(int page, int n) { return "Invoice " + QByteArray::number(page) + " line " + QByteArray::number(n) + " total 1.234,56"; }

QByteArray hundredPages() {
    QByteArray file = magic() + resolution(72) + margins(100, 100, 100) + font(10, false, false, false, 1);
    for (int p = 0; p < kPages; ++p) {
        if (p) file += newPage();
        for (int n = 0; n < kBoxes; ++n) file += box(20, 20 + n * 36, 500, 30, QColor(240, 240, 240), QColor(0, 0, 0), 0, 1);
        for (int n = 0; n < kTexts; ++n) file += text(30, 36 + n * 18, QColor(0, 0, 0), lineText(p, n));
    }
    return file;
}

void HundredPagesInterpreted(benchmark::State& state) {
    QTemporaryDir dir;
    const QByteArray file = hundredPages();
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath(QStringLiteral("stream.pdf")));
        writer.setResolution(300);
        ParserExt parser(&writer);
        parser.setData(file);
        if (!parser.Start() || !parser.Run()) state.SkipWithError("the file did not run");
    }
    state.SetItemsProcessed(state.iterations() * kPages);
}

void HundredPagesBaselinePainterDirectly(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath(QStringLiteral("direct.pdf")));
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(10, 10, 10, 0), QPageLayout::Millimeter);
        QPainter painter(&writer);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(10);
        painter.setFont(font);
        const double s = 300.0 / 72;
        for (int p = 0; p < kPages; ++p) {
            if (p) writer.newPage();
            for (int n = 0; n < kBoxes; ++n) {
                painter.setBrush(QColor(240, 240, 240));
                painter.setPen(QPen(Qt::black, int(s)));
                painter.drawRect(QRect(int(20 * s), int((20 + n * 36) * s), int(500 * s), int(30 * s)));
                painter.setBrush(Qt::NoBrush);
            }
            for (int n = 0; n < kTexts; ++n) {
                painter.setPen(QPen(Qt::black));
                painter.drawText(QPointF(int(30 * s), int((36 + n * 18) * s)), QString::fromLatin1(lineText(p, n)));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kPages);
}

void qrSymbol(benchmark::State& state, const QString& folder) {
    ParserExt::setBarcodeProgramFolder(folder);
    const QByteArray file = magic() + font(4, false, false, false, 51) + text(40, 250, QColor(0, 0, 0), "https://example.org/invoice/2026/12345");
    QImage image(800, 600, QImage::Format_ARGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        ParserExt parser(&image);
        parser.setData(file);
        if (!parser.Start() || !parser.Run()) state.SkipWithError("the file did not run");
    }
    ParserExt::setBarcodeProgramFolder(QString());
}

void QRSymbolThroughTheProgram(benchmark::State& state) {
    QTemporaryDir dir;
    QFile::link(QStringLiteral(LF_BARCODE_PROGRAM), dir.filePath(QStringLiteral("zidavazadizi")));
    qrSymbol(state, dir.path());
}

void QRSymbolInTheProcess(benchmark::State& state) {
    QTemporaryDir empty;
    qrSymbol(state, empty.path());
}

BENCHMARK(HundredPagesInterpreted)->Unit(benchmark::kMillisecond);
BENCHMARK(HundredPagesBaselinePainterDirectly)->Unit(benchmark::kMillisecond);
BENCHMARK(QRSymbolThroughTheProgram)->Unit(benchmark::kMillisecond);
BENCHMARK(QRSymbolInTheProcess)->Unit(benchmark::kMillisecond);

} // namespace

// The application lives in main, so that it is gone before the program ends; the temporary files
// of the symbols go to a private folder of this run.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
