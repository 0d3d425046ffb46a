// The graphic print hook through real sessions against the test server, printing to the private
// spooler's PDF queues: a document of two page streams in the paper of its code with its texts
// where the streams put them, the measures answered in printer pixels beside where the same text
// prints, graphic pages inside an open line-printer job, the queue probe, and the ERR0014 failures.
#include "printserver.h"
#include "sessiontest.h"

#include "lib_graphicprint/graphicstream.h"
#include "remote/printing/graphicprinthook.h"
#include "remote/printing/registration.h"
#include "tests/support/cups.h"
#include "tests/support/pagestream.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

#include <cmath>

namespace {

namespace f = ts::f;
using pagestream::Stream;

const char* const kQueue = "lfgraf";
const char* const kMetrics = "Boolean Int Int Int Int Int Int Int Int";

ts::Message init(const std::string& printer, bool portrait, int paper) {
    return {1, wire::ZR_INITGRAPHICPRINT, {f::String(printer), f::Boolean(portrait), f::Int(paper)}};
}
ts::Message binary(uint16_t code, const std::string& bytes) { return {1, code, {f::BinaryBuffer(bytes)}}; }
ts::Message measure(uint16_t code, const std::string& face, int size, const std::string& text, bool bold = false) {
    std::vector<ts::Field> fields{f::String(face), f::Int(size), f::Boolean(bold), f::Boolean(false),
                                  f::Boolean(false)};
    if (code != wire::ZR_FONTWIDTHSGRAPHICPRINT) fields.push_back(f::String(text));
    return {1, code, fields};
}

struct GraphicPrintSession : ::testing::Test {
    PrintServer printServer{
        {wire::ZR_PRTISPRINTING, wire::ZR_FONTWIDTHSGRAPHICPRINT, wire::ZR_SETFROMTREPORT}};
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<SessionClient> client;

    void SetUp() override {
        cupstest::Spooler& spooler = cupstest::spooler({{kQueue, "A4"}});
        if (!spooler.ready()) LF_UNAVAILABLE(spooler.failure());
        registerPrintingHooks();
        server = std::make_unique<ts::Server>(printServer.script());
        server->start();
        client = std::make_unique<SessionClient>(server->port(), std::string());
        ASSERT_TRUE(pumpUntil([&] { return !printServer.transcript.messages().empty(); }))
            << server->wait(1s).text();
    }
    void TearDown() override {
        if (!server) return;
        printServer.finish();
        if (client) pumpUntil([&] { return client->ended(); }, std::chrono::seconds(10));
        client.reset();
        server->wait(10s);
    }
    TGraphicPrintHook* hook() const {
        return qobject_cast<TGraphicPrintHook*>(client->session->subHook(TTerminalMessageHook::GraphicPrint));
    }
    int64_t answer(std::vector<ts::Message> messages, const char* kinds = "Int") {
        EXPECT_TRUE(printServer.exchange(std::move(messages)));
        const auto a = printServer.lastAnswer(kinds);
        return a.empty() ? -1 : a[0].integer;
    }
    std::vector<int> fontWidths(const std::string& face, int size) {
        EXPECT_TRUE(printServer.exchange({measure(wire::ZR_FONTWIDTHSGRAPHICPRINT, face, size, {})}));
        const auto a = printServer.lastAnswer("BinaryBuffer");
        std::vector<int> widths;
        if (a.empty()) return widths;
        const std::string& b = a[0].bytes;
        for (size_t i = 0; i + 4 <= b.size(); i += 4)
            widths.push_back(static_cast<int32_t>(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8 | uint8_t(b[i + 2]) << 16 |
                                                  uint32_t(uint8_t(b[i + 3])) << 24));
        return widths;
    }
    QString lastBox() const { return client->boxes.boxes.empty() ? QString() : client->boxes.boxes.back().text; }
};

const cupstest::Word* findWord(const std::vector<cupstest::Word>& words, int page, const std::string& text) {
    for (const auto& w : words)
        if (w.page == page && w.text == text) return &w;
    return nullptr;
}

// INIT, SETFONTS, SETBMPS, PRINT, PRINT, ENDDOC: three pages on Letter paper with the texts where
// the streams put them; the measures agree with the printed text.
TEST_F(GraphicPrintSession, DocumentOfTwoStreamsOnAPdfQueue) {
    // report sizes: 16 hundredths of an inch is 11.52 points, 48 pixels at 300 dpi - the pixel
    // size the measuring rule gives for size 27
    ASSERT_TRUE(printServer.exchange({{1, wire::ZR_SETFROMTREPORT, {f::Boolean(true)}}}));
    ASSERT_TRUE(printServer.exchange({init(kQueue, true, 1)}));
    const auto m = printServer.lastAnswer(kMetrics);
    ASSERT_EQ(m.size(), 9u);
    EXPECT_EQ(m[0].integer, 1) << "ready";
    EXPECT_EQ(m[1].integer, 300);
    EXPECT_EQ(m[2].integer, 300);
    // Letter's printable area: pixels and millimetres of the same page, the offsets of its corner
    EXPECT_GT(m[5].integer, 250);
    EXPECT_LE(m[5].integer, 280);
    EXPECT_GT(m[6].integer, 190);
    EXPECT_LE(m[6].integer, 216);
    EXPECT_NEAR(m[3].integer, m[5].integer * 300 / 25.4, 15);
    EXPECT_NEAR(m[4].integer, m[6].integer * 300 / 25.4, 15);
    const int ox = static_cast<int>(m[7].integer), oy = static_cast<int>(m[8].integer);
    ASSERT_NE(hook()->renderer(), nullptr);
    EXPECT_FALSE(hook()->renderer()->external());

    const std::string fonts = pagestream::fontRecord("Arial", 16) + pagestream::fontRecord("Arial", 32, true);
    const Stream first = Stream()
                             .pageStart()
                             .font(0)
                             .text(300, 300, "Largura")
                             .text(600, 1500, "Direita", 1)
                             .frame(900, 300, 1200, 900)
                             .pageStart()
                             .font(1)
                             .text(450, 600, "Segunda");
    const Stream second = Stream().pageStart().font(0).text(300, 300, "Terceira");
    ASSERT_TRUE(printServer.exchange({binary(wire::ZR_SETFONTSGRAPHICPRINT, fonts),
                                      binary(wire::ZR_SETBMPSGRAPHICPRINT, pagestream::imageRecord("x.png")),
                                      binary(wire::ZR_PRINTGRAPHICPRINT, first.bytes()),
                                      binary(wire::ZR_PRINTGRAPHICPRINT, second.bytes())}));
    const int width =
        static_cast<int>(answer({measure(wire::ZR_TXTWIDTHGRAPHICPRINT, "Arial", 27, "Largura")}));
    const int height =
        static_cast<int>(answer({measure(wire::ZR_TXTHEIGHTGRAPHICPRINT, "Arial", 16, "Largura")}));
    const std::vector<int> widths = fontWidths("Arial", 27);
    EXPECT_EQ(answer({measure(wire::ZR_TXTWIDTHGRAPHICPRINT, "Arial", 27, "")}), 1);
    ASSERT_TRUE(printServer.exchange({{1, wire::ZR_ENDDOCGRAPHICPRINT, {}}}));
    EXPECT_TRUE(client->boxes.boxes.empty()) << lastBox().toStdString();

    const std::string pdf = cupstest::spooler().takeOutput(kQueue);
    ASSERT_FALSE(pdf.empty()) << cupstest::spooler().log();
    auto info = cupstest::info(pdf);
    EXPECT_EQ(info["Pages"], "3");
    EXPECT_NE(info["Page size"].find("612 x 792"), std::string::npos) << info["Page size"];
    EXPECT_EQ(info["Creator"], "KORVA");
    const auto words = cupstest::words(pdf);
    // device pixels of the printable area to points of the page
    auto pt = [&](int px, int offset) { return (px + offset) * 72.0 / 300; };
    const auto* largura = findWord(words, 1, "Largura");
    ASSERT_NE(largura, nullptr);
    EXPECT_NEAR(largura->xMin, pt(300, ox), 1.5);
    EXPECT_GE(largura->yMin, pt(300, oy) - 1);
    EXPECT_LT(largura->yMin, pt(300 + 48, oy));
    // the measures in printer pixels: the same text at the same pixel size
    EXPECT_NEAR(width * 72.0 / 300, largura->xMax - largura->xMin, 1.5);
    EXPECT_NEAR(height * 72.0 / 300, largura->yMax - largura->yMin, 0.2 * (largura->yMax - largura->yMin));
    ASSERT_EQ(widths.size(), 254u);
    int sum = 0;
    for (char c : std::string("Largura")) sum += widths[static_cast<unsigned char>(c) - 1];
    EXPECT_NEAR(sum, width, 3);
    const auto* direita = findWord(words, 1, "Direita");
    ASSERT_NE(direita, nullptr);
    EXPECT_NEAR(direita->xMax, pt(1500, ox), 1.5) << "right-aligned at x";
    EXPECT_NE(findWord(words, 2, "Segunda"), nullptr);
    if (auto* w = findWord(words, 2, "Segunda")) EXPECT_NEAR(w->xMin, pt(600, ox), 1.5);
    EXPECT_NE(findWord(words, 3, "Terceira"), nullptr);
}

// INIT inside an open line-printer job draws into that job; ENDDOC leaves it open.
TEST_F(GraphicPrintSession, InsideAnOpenLinePrinterJob) {
    ASSERT_TRUE(printServer.exchange(
        {{1,
          wire::ZR_PRTBEGIN,
          {f::String(kQueue), f::String("80"), f::Int(0), f::Int(0), f::Int(0), f::String("Misto")}},
         {1, wire::ZR_PRTSAYADD, {f::Int(2), f::Int(0), f::String("LINHA")}},
         {1, wire::ZR_PRTSAY, {}}}));
    ASSERT_TRUE(printServer.exchange({init("fila-inexistente", false, 9)}));
    EXPECT_EQ(printServer.lastAnswer(kMetrics).at(0).integer, 1) << "the job's printer, whatever the name";
    ASSERT_NE(hook()->renderer(), nullptr);
    EXPECT_TRUE(hook()->renderer()->external());
    const Stream s = Stream().pageStart().text(1500, 300, "Grafico").pageStart().text(300, 300, "Outra");
    ASSERT_TRUE(printServer.exchange(
        {binary(wire::ZR_PRINTGRAPHICPRINT, s.bytes()), {1, wire::ZR_ENDDOCGRAPHICPRINT, {}}}));
    EXPECT_EQ(answer({{1, wire::ZR_PRTISPRINTING, {}}}, "Boolean"), 1) << "the job stays open";
    ASSERT_TRUE(printServer.exchange({{1, wire::ZR_PRTEND, {}}}));
    EXPECT_TRUE(client->boxes.boxes.empty()) << lastBox().toStdString();
    const std::string pdf = cupstest::spooler().takeOutput(kQueue);
    ASSERT_FALSE(pdf.empty()) << cupstest::spooler().log();
    EXPECT_EQ(cupstest::info(pdf)["Title"], "Misto");
    EXPECT_EQ(cupstest::info(pdf)["Pages"], "2");
    const auto words = cupstest::words(pdf);
    EXPECT_NE(findWord(words, 1, "LINHA"), nullptr);
    EXPECT_NE(findWord(words, 1, "Grafico"), nullptr);
    EXPECT_NE(findWord(words, 2, "Outra"), nullptr);

    // the job has ended: a renderer drawing into it is gone, the next stream draws nothing
    ASSERT_TRUE(printServer.exchange(
        {{1,
          wire::ZR_PRTBEGIN,
          {f::String(kQueue), f::String("80"), f::Int(0), f::Int(0), f::Int(0), f::String("Fim")}},
         init(kQueue, true, 9),
         {1, wire::ZR_PRTEND, {}},
         binary(wire::ZR_PRINTGRAPHICPRINT, s.bytes())}));
    EXPECT_EQ(hook()->renderer(), nullptr);
    EXPECT_EQ(answer({measure(wire::ZR_TXTWIDTHGRAPHICPRINT, "Arial", 27, "abc")}), 0);
    EXPECT_TRUE(client->boxes.boxes.empty()) << lastBox().toStdString();
    const std::string alone = cupstest::spooler().takeOutput(kQueue);
    ASSERT_FALSE(alone.empty());
    EXPECT_EQ(cupstest::info(alone)["Pages"], "1");
    EXPECT_EQ(findWord(cupstest::words(alone), 1, "Grafico"), nullptr);
}

// The queue probe, the answers without a renderer, and the ERR0014 failures.
TEST_F(GraphicPrintSession, ProbesAndFailures) {
    EXPECT_EQ(answer({{1, wire::ZR_ISPRINTERACTIVE, {f::String(kQueue)}}}, "Boolean"), 1);
    EXPECT_EQ(answer({{1, wire::ZR_ISPRINTERACTIVE, {f::String("fila-inexistente")}}}, "Boolean"), 0);
    // without a renderer: 0 and an empty list
    EXPECT_EQ(answer({measure(wire::ZR_TXTWIDTHGRAPHICPRINT, "Arial", 27, "abc")}), 0);
    EXPECT_EQ(answer({measure(wire::ZR_TXTHEIGHTGRAPHICPRINT, "Arial", 27, "abc")}), 0);
    EXPECT_TRUE(fontWidths("Arial", 27).empty());
    // a queue that does not exist: false with eight zeros, no renderer
    ASSERT_TRUE(printServer.exchange({init("fila-inexistente", true, 9)}));
    const auto failed = printServer.lastAnswer(kMetrics);
    ASSERT_EQ(failed.size(), 9u);
    for (const auto& v : failed) EXPECT_EQ(v.integer, 0);
    EXPECT_EQ(hook()->renderer(), nullptr);

    ASSERT_TRUE(printServer.exchange({init(kQueue, false, 9)}));
    EXPECT_EQ(fontWidths("Arial", 27).size(), 254u);
    const auto expectErr14 = [&](size_t count) {
        ASSERT_TRUE(pumpUntil([&] { return client->boxes.boxes.size() == count; }));
        const QString text = lastBox();
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(
            "ERR0014: Erro desconhecido ao executar processo de impressão gráfica.\nVerifique a instalação de suas "
            "impressoras no computador que está executando o ")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Velmoran"))) << "the brand's words replace the product's";
    };
    ASSERT_TRUE(printServer.exchange({binary(wire::ZR_PRINTGRAPHICPRINT, std::string())}));
    expectErr14(1);
    ASSERT_TRUE(
        printServer.exchange({measure(wire::ZR_TXTWIDTHGRAPHICPRINT, std::string(34, 'A'), 10, "abc")}));
    expectErr14(2);
    // a name that fills the field is measured
    EXPECT_GT(answer({measure(wire::ZR_TXTWIDTHGRAPHICPRINT, std::string(33, 'A'), 10, "abc")}), 1);
    EXPECT_EQ(client->boxes.boxes.size(), 2u);
    ASSERT_TRUE(printServer.exchange({{1, wire::ZR_ENDDOCGRAPHICPRINT, {}}}));
}

} // namespace
