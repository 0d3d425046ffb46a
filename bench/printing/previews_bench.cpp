// The print previews repainting a dense page at 200 %: the page view's page (2,000 texts and rules
// of a graphic page stream, a highlighted word) and the spool preview's page (66 lines of 132
// columns with a highlighted word), each beside the baseline of the same texts and rules drawn
// with QPainter directly at the same scale.
//
// The CTest run paints each a few times; a full run takes the benchmark's own repetitions.
#include "remote/printing/pageview.h"
#include "remote/printing/spoolpreview.h"
#include "tests/support/pagestream.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

constexpr int kTexts = 2000, kLines = 66;

struct Gui {
    int argc = 1;
    char name[12] = "bench";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    Gui() {
        if (!QCoreApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
    }
};

// A page of texts in rows of five with a rule under each row, in 1/192 inch.
std::string densePage() {
    pagestream::Stream s;
    s.pageStart().font(0);
    for (int i = 0; i < kTexts; ++i) {
        const int y = 40 + (i / 5) * 5, x = 40 + (i % 5) * 300;
        s.text(y, x, i % 7 ? "Total 1234,56" : "Saldo anterior");
        if (i % 5 == 4) s.line(y + 4, 40, y + 4, 1540);
    }
    return s.bytes();
}

QString reportLine(int n) {
    QString line = QStringLiteral("%1 ").arg(n, 4, 10, QLatin1Char('0'));
    while (line.size() < 132) line += QStringLiteral("Saldo 1234,56 ");
    return line.left(132);
}

void PageViewRepaint200(benchmark::State& state) {
    Gui gui;
    TPageView view(nullptr);
    const QByteArray page = QByteArray::fromStdString(densePage());
    view.shape()->setFonts(QByteArray::fromStdString(pagestream::fontRecord("DejaVu Sans", 16)));
    view.shape()->setPageSize(1632, 2112);
    view.shape()->setPageStream(page);
    view.setZoom(200);
    view.setHighlight(QStringLiteral("Saldo"));
    QImage image(view.shape()->size(), QImage::Format_RGB32);
    for (auto _ : state) view.shape()->render(&image);
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(PageViewRepaint200)->Unit(benchmark::kMillisecond);

void BaselinePageViewQPainter(benchmark::State& state) {
    Gui gui;
    TPageView view(nullptr);  // the same page size and dpi
    view.shape()->setPageSize(1632, 2112);
    view.setZoom(200);
    QImage image(view.shape()->size(), QImage::Format_RGB32);
    const double scale = 2.0 * view.shape()->logicalDpiX() / 192.0;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(16 * scale / 2));
    for (auto _ : state) {
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        p.setFont(font);
        for (int i = 0; i < kTexts; ++i) {
            const int y = 40 + (i / 5) * 5, x = 40 + (i % 5) * 300;
            p.drawText(int(x * scale), int(y * scale), i % 7 ? QStringLiteral("Total 1234,56") : QStringLiteral("Saldo anterior"));
            if (i % 5 == 4) p.drawLine(int(40 * scale), int((y + 4) * scale), int(1540 * scale), int((y + 4) * scale));
        }
        p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BaselinePageViewQPainter)->Unit(benchmark::kMillisecond);

void SpoolPreviewRepaint200(benchmark::State& state) {
    Gui gui;
    TPrinterSpool spool(nullptr, nullptr);
    spool.setPageSize(QStringLiteral("G"), true);
    QString text;
    for (int i = 0; i < kLines; ++i) text += reportLine(i) + QStringLiteral("\r\n");
    spool.page()->setText(text);
    spool.page()->setHighlight(QStringLiteral("Saldo"));
    spool.setZoomIndex(8);
    const QRectF scene = spool.scene()->sceneRect();
    QImage image((scene.size() * 2).toSize(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        spool.scene()->render(&p, QRectF(image.rect()), scene);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(SpoolPreviewRepaint200)->Unit(benchmark::kMillisecond);

void BaselineSpoolQPainter(benchmark::State& state) {
    Gui gui;
    QImage image(QSize(1590, 1230) * 2, QImage::Format_RGB32);
    QFont fixed(QStringLiteral("Courier New"), 8);
    fixed.setFixedPitch(true);
    fixed.setStretch(110);
    const int G = QFontMetrics(fixed).height();
    std::vector<QString> lines;
    for (int i = 0; i < kLines; ++i) lines.push_back(reportLine(i));
    for (auto _ : state) {
        QPainter p(&image);
        p.scale(2, 2);
        p.fillRect(QRect(0, 0, 1590, 1230), Qt::gray);
        p.fillRect(QRect(15, 15, 1560, 1200), Qt::white);
        p.setFont(fixed);
        for (int i = 0; i < kLines; ++i) p.drawText(35, 15 + G * (i + 1) + 20, lines[size_t(i)]);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BaselineSpoolQPainter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
