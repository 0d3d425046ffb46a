// A report page block of 1,000 lines (texts, lines, pens, brushes, rectangles, filled boxes and
// ellipses in turn) interpreted on an image, beside the baseline of the same drawing done with the
// painter's own calls on the same kind of image: the cost of splitting, decoding and dispatching
// the lines.
#include "remote/printing/reportlines.h"

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kLines = 1000;

// Line n of the block and the same drawing as painter calls.
std::string blockLine(int n) {
    const int x = (n * 37) % 700, y = (n * 53) % 1000;
    switch (n % 6) {
    case 0:
        return "SY\t" + std::to_string(x) + "\t" + std::to_string(y) + "\tTotal geral " + std::to_string(n) +
               "\n";
    case 1:
        return "DL\t" + std::to_string(x) + "\t" + std::to_string(y) + "\t" + std::to_string(x + 90) + "\t" +
               std::to_string(y) + "\n";
    case 2:
        return "PN\t" + std::to_string(n * 4099 % 0xFFFFFF) + "\t1\t1\n";
    case 3:
        return "RT\t" + std::to_string(x) + "\t" + std::to_string(y) + "\t80\t20\n";
    case 4:
        return "FR\t" + std::to_string(x) + "\t" + std::to_string(y) + "\t60\t12\t15790320\t1\n";
    default:
        return "EL\t" + std::to_string(x) + "\t" + std::to_string(y) + "\t30\t30\n";
    }
}
void paintLine(QPainter& p, int n) {
    const int x = (n * 37) % 700, y = (n * 53) % 1000;
    switch (n % 6) {
    case 0:
        p.drawText(x, y, QStringLiteral("Total geral ") + QString::number(n));
        break;
    case 1:
        p.drawLine(x, y, x + 90, y);
        break;
    case 2: {
        const int c = n * 4099 % 0xFFFFFF;
        p.setPen(QPen(QBrush(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF)), 1, Qt::SolidLine,
                      Qt::SquareCap, Qt::BevelJoin));
        break;
    }
    case 3:
        p.drawRect(QRect(x, y, 79, 19));
        break;
    case 4:
        p.fillRect(QRect(x, y, 60, 12), QBrush(QColor(0xF0, 0xF0, 0xF0)));
        break;
    default:
        p.drawEllipse(QRect(x, y, 29, 29));
        break;
    }
}

QImage page() {
    QImage image(816, 1056, QImage::Format_RGB32); // Letter at 96 dpi
    image.fill(Qt::white);
    return image;
}

void ReportBlockInterpreted(benchmark::State& state) {
    std::string block;
    for (int n = 0; n < kLines; ++n)
        block += blockLine(n);
    QImage image = page();
    QPainter painter(&image);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    TReportPageState pageState;
    for (auto _ : state)
        interpretReportBlock(painter, pageState, reinterpret_cast<const uint8_t*>(block.data()),
                             static_cast<int>(block.size()));
    state.SetItemsProcessed(state.iterations() * kLines);
}

void ReportBlockBaselinePainterCalls(benchmark::State& state) {
    QImage image = page();
    QPainter painter(&image);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    for (auto _ : state)
        for (int n = 0; n < kLines; ++n)
            paintLine(painter, n);
    state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(ReportBlockInterpreted)->Unit(benchmark::kMillisecond);
BENCHMARK(ReportBlockBaselinePainterCalls)->Unit(benchmark::kMillisecond);

} // namespace
