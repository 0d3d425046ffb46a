// The graphic page stream: a page of 10,000 records (texts, lines, frames, boxes, font changes)
// rendered by the renderer on a 300-dpi image, beside the baseline of the same primitives drawn with
// QPainter directly (already decoded, already in device pixels). Then TXTWIDTH answered through a
// real loopback session with a renderer open on a private spooler's PDF queue, beside the baseline
// round trip of a message the hook answers without work (SETFROMTREPORT).
//
// The CTest run renders a page or two and makes a few requests; a full run takes the benchmark's
// own repetitions.
#include "remote/printing/graphicprint.h"
#include "remote/printing/registration.h"
#include "tests/remote/printing/printserver.h"
#include "tests/support/cups.h"
#include "tests/support/pagestream.h"
#include "tests/support/wirecodes.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 10000;
const std::string kFonts = pagestream::fontRecord("Arial", 10) + pagestream::fontRecord("Arial", 14, true);

// One record of each kind in turn: a text, a line, a frame, a filled box, a font change.
pagestream::Stream page() {
    pagestream::Stream s;
    s.pageStart();
    for (int i = 1; i < kRecords; ++i) {
        const int y = (i * 37) % 3000, x = (i * 53) % 2300;
        switch (i % 5) {
        case 0: s.text(y, x, "Total 1234,56", i % 3); break;
        case 1: s.line(y, x, y, x + 200); break;
        case 2: s.frame(y, x, y + 60, x + 300); break;
        case 3: s.box(y, x, y + 2, x + 120, 0x20000000u); break;
        default: s.font(i % 2); break;
        }
    }
    return s;
}

QImage sheet() {
    QImage image(2550, 3300, QImage::Format_RGB32);
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    image.fill(Qt::white);
    return image;
}

struct Gui {
    int argc = 1;
    char name[12] = "bench";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
    Gui() {
        if (!QCoreApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);
    }
};

void RenderStream10k(benchmark::State& state) {
    Gui gui;
    QImage image = sheet();
    const pagestream::Stream s = page();
    TGraphicPrint renderer(&image);
    renderer.setFonts(reinterpret_cast<const uint8_t*>(kFonts.data()), static_cast<uint32_t>(kFonts.size()));
    renderer.setPageStream(s.data(), s.size());
    for (auto _ : state) {
        renderer.playPageStream();
        renderer.endDocument();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(RenderStream10k)->Unit(benchmark::kMillisecond);

// Baseline: the same primitives, decoded and mapped beforehand, drawn with QPainter directly.
void BaselineQPainterDirect(benchmark::State& state) {
    Gui gui;
    QImage image = sheet();
    QFont fonts[2] = {QFont(QStringLiteral("Arial")), QFont(QStringLiteral("Arial"))};
    fonts[0].setPointSizeF(8.7);
    fonts[1].setPointSizeF(12.0);
    fonts[1].setBold(true);
    const QString text = QStringLiteral("Total 1234,56");
    for (auto _ : state) {
        QPainter p(&image);
        for (int i = 1; i < kRecords; ++i) {
            const int y = (i * 37) % 3000, x = (i * 53) % 2300;
            switch (i % 5) {
            case 0: p.drawText(QRect(x, y, 400, 60), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text); break;
            case 1: p.drawLine(x, y, x + 200, y); break;
            case 2: p.drawRect(x, y, 299, 59); break;
            case 3: p.fillRect(QRect(x, y, 120, 2), Qt::black); break;
            default: p.setFont(fonts[i % 2]); break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BaselineQPainterDirect)->Unit(benchmark::kMillisecond);


// Requests of one code through a session whose graphic printer is open on a PDF queue.
void RoundTrips(benchmark::State& state, bool measure) {
    cupstest::Spooler& spooler = cupstest::spooler({{"lfbench", "A4"}});
    if (!spooler.ready()) {
        state.SkipWithError(spooler.failure().c_str());
        return;
    }
    registerPrintingHooks();
    PrintServer printServer{{wire::ZR_SETFROMTREPORT}};
    ts::Server server(printServer.script());
    server.start();
    {
        SessionClient client(server.port());
        if (!pumpUntil([&] { return !printServer.transcript.messages().empty(); }) ||
            !printServer.exchange({{1,
                                    wire::ZR_INITGRAPHICPRINT,
                                    {ts::f::String("lfbench"), ts::f::Boolean(true), ts::f::Int(9)}}})) {
            state.SkipWithError("no session");
            return;
        }
        const ts::Message request =
            measure ? ts::Message{1, wire::ZR_TXTWIDTHGRAPHICPRINT,
                                  {ts::f::String("Arial"), ts::f::Int(27), ts::f::Boolean(false), ts::f::Boolean(false),
                                   ts::f::Boolean(false), ts::f::String("Largura da coluna 1234,56")}}
                    : ts::Message{1, wire::ZR_SETFROMTREPORT, {ts::f::Boolean(false)}};
        for (auto _ : state)
            if (!printServer.exchange({request})) {
                state.SkipWithError("no answer");
                break;
            }
        state.counters["requests/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate);
        printServer.finish();
        pumpUntil([&] { return client.ended(); }, std::chrono::seconds(10));
    }
    server.wait(10s);
}
void TxtWidthThroughSession(benchmark::State& state) { RoundTrips(state, true); }
void BaselineAnsweredRoundTrip(benchmark::State& state) { RoundTrips(state, false); }
BENCHMARK(TxtWidthThroughSession)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BaselineAnsweredRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
