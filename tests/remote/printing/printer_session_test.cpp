// The line printer through a real session against the test server, printing to PDF queues of a
// private CUPS spooler: a job per page format with header, footer, parameters block, aligned
// fragments and fixed-font cells found where they belong on the PDF pages; rules and logos by
// pixel probes; the say list's reuse and cut; the printing flag; the failures with their ERR
// texts; the printer-device probe that creates and writes nothing; the printer layer's queues.
#include "printserver.h"
#include "sessiontest.h"

#include "lib_graphicprint/lineprint.h"
#include "platform/printers.h"
#include "platform/winerror.h"
#include "remote/printing/registration.h"
#include "remote/printing/tprinter.h"
#include "remote/printing/tprinterhook.h"
#include "remote/utils/guiutils.h"
#include "tests/support/cups.h"
#include "tests/support/pngbytes.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

#include <QFontMetrics>
#include <QImage>
#include <QPageSize>
#include <QPrinter>

#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace f = ts::f;

const char* const kQueue = "lfpdf";
const char* const kLetterQueue = "lfpdf2";  // its default paper is Letter

using namespace lineprint;

std::string esc(int code, int part) {
    return std::string{'\x1b', static_cast<char>(code), static_cast<char>(part)};
}
std::string field(const std::string& text) {
    return esc(Field, 1) + text + esc(Field, 2);
}

ts::Message begin(const std::string& printer, const std::string& format, int margin = 0,
                  const std::string& document = "Relatorio") {
    return {
        1,
        wire::ZR_PRTBEGIN,
        {f::String(printer), f::String(format), f::Int(margin), f::Int(0), f::Int(0), f::String(document)}};
}
ts::Message sayAdd(int row, int column, const std::string& text) {
    return {1, wire::ZR_PRTSAYADD, {f::Int(row), f::Int(column), f::String(text)}};
}
ts::Message say() { return {1, wire::ZR_PRTSAY, {}}; }
ts::Message eject() { return {1, wire::ZR_PRTEJECT, {}}; }
ts::Message end() { return {1, wire::ZR_PRTEND, {}}; }
ts::Message isPrinting() { return {1, wire::ZR_PRTISPRINTING, {}}; }
ts::Message isPrinter(const std::string& name) { return {1, wire::ZR_ISPRINTER, {f::String(name)}}; }



struct PrinterSession : ::testing::Test {
    PrintServer printServer{{wire::ZR_PRTISPRINTING}};
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<SessionClient> client;

    void SetUp() override {
        cupstest::Spooler& spooler = cupstest::spooler({{kQueue, "A4"}, {kLetterQueue, "Letter"}});
        if (!spooler.ready()) LF_UNAVAILABLE(spooler.failure());
        registerPrintingHooks();
        server = std::make_unique<ts::Server>(printServer.script());
        server->start();
        client = std::make_unique<SessionClient>(server->port(), moreIni());
        ASSERT_TRUE(pumpUntil([&] { return !printServer.transcript.messages().empty(); }))
            << server->wait(1s).text();
    }
    void TearDown() override {
        setPrinterFaultForTests(TPrinterFault::None);
        if (!server) return;
        printServer.finish();
        if (client) pumpUntil([&] { return client->ended(); }, std::chrono::seconds(10));
        client.reset();
        server->wait(10s);
    }
    virtual std::string moreIni() { return {}; }

    TPrinterHook* hook() const {
        return qobject_cast<TPrinterHook*>(client->session->subHook(TTerminalMessageHook::LinePrinter));
    }
    // The printing flag as the client answers it.
    bool printing() {
        EXPECT_TRUE(printServer.exchange({isPrinting()}));
        const auto a = printServer.lastAnswer("Boolean");
        return !a.empty() && a[0].integer != 0;
    }
    std::string output() { return cupstest::spooler().takeOutput(kQueue); }
};

// Device pixels of the job to PDF points and to pixels of a page drawn at `dpi`: the job's origin
// is the printable area's corner plus the layout's margins.
struct PageGeometry {
    Layout layout;
    QRect pageRect, paperRect;
    int resolution = 1200;
    double xPt(int x) const { return (pageRect.left() - paperRect.left() + layout.leftMargin + x) * 72.0 / resolution; }
    double yPt(int y) const { return (pageRect.top() - paperRect.top() + layout.topMargin + y) * 72.0 / resolution; }
    double line(int n) const { return yPt(n * layout.lineHeight); }
    int px(double pt, int dpi) const { return static_cast<int>(pt * dpi / 72.0); }
    static PageGeometry of(TPrinter* p) {
        PageGeometry g;
        g.layout = p->layout();
        g.pageRect = p->printer()->pageRect(QPrinter::DevicePixel).toRect();
        g.paperRect = p->printer()->paperRect(QPrinter::DevicePixel).toRect();
        g.resolution = p->printer()->resolution();
        return g;
    }
};

const cupstest::Word* findWord(const std::vector<cupstest::Word>& words, int page, const std::string& text) {
    for (const auto& w : words)
        if (w.page == page && w.text == text) return &w;
    return nullptr;
}

// The text's line on the page: its words' tops lie in the line (top-aligned text starts there).
::testing::AssertionResult onLine(const cupstest::Word* w, const PageGeometry& g, int line) {
    if (!w) return ::testing::AssertionFailure() << "word not found";
    const double top = g.line(line), bottom = g.line(line + 1);
    if (w->yMin >= top - 1 && w->yMin < bottom) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "'" << w->text << "' top " << w->yMin << " not on line " << line << " ["
                                         << top << ", " << bottom << ")";
}

::testing::AssertionResult near(double actual, double expected, double tolerance, const char* what) {
    if (std::abs(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << ": " << actual << " instead of " << expected;
}

// One job per page format: a header with its fields, the parameters block, aligned fragments,
// hidden and fixed-font lines, a page eject and a footer; the PDF holds one page per page begun
// and every text where the layout puts it.
TEST_F(PrinterSession, FourFormatsLaidOutOnThePdfPages) {
    for (const char* format : {"132P", "220L", "132L", "80"}) {
        SCOPED_TRACE(format);
        const std::string doc = std::string("Relatorio ") + format;
        ASSERT_TRUE(printServer.exchange({begin(kQueue, format, 2, doc), isPrinting()}));
        TPrinter* job = hook()->printer();
        ASSERT_NE(job, nullptr);
        const PageGeometry g = PageGeometry::of(job);
        const Format& fmt = formatFor(QString::fromLatin1(format));
        EXPECT_EQ(job->printer()->pageLayout().orientation(),
                  fmt.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        EXPECT_EQ(g.layout.lineHeight, static_cast<int>(std::floor(g.layout.vdpi * fmt.lineFactor)));
        EXPECT_EQ(g.layout.totalWidth, g.layout.columnWidth * fmt.columns);
        EXPECT_EQ(g.layout.leftMargin, (g.layout.hdpi * 2 * 60 / 240) * 65 / 100);

        const std::vector<ts::Message> page1{
            sayAdd(0, 0, esc(Header, 1)),
            sayAdd(0, 0, field("LOGO") + field("Folha 1")),
            sayAdd(0, 4, field("Empresa") + field("  Titulo  ") + field("Data")),
            sayAdd(0, 8, field("Filial") + field("Hora")),
            sayAdd(0, 10, field("CODIGO DESCRICAO") + field("QUANTIDADE VALOR")),
            sayAdd(0, 0, esc(Header, 2)),
            sayAdd(14, 0, esc(Parameters, 1)),
            sayAdd(14, 0, field("Empresa?")),
            sayAdd(14, 0, field("Periodo ?")),
            sayAdd(16, 0, field("Filial?")),
            sayAdd(16, 0, esc(Parameters, 2)),
            sayAdd(20, 0, esc(LeftAligned, 1) + " Esquerda " + esc(LeftAligned, 2) + esc(Centred, 1) + "Meio" +
                              esc(Centred, 2) + esc(RightAligned, 1) + "Direita" + esc(RightAligned, 2)),
            sayAdd(21, 3, esc(Hidden, 1) + "Oculto"),
            sayAdd(22, 5, "ABC 12345"),
            sayAdd(23, 2, "XYZ\r      QRS"),
            say(),
            eject(),
            sayAdd(10, 1, "SEGUNDA"),
            sayAdd(0, 0, esc(Footer, 1)),
            sayAdd(60, 0, field("Rodape0")),
            sayAdd(60, 0, field("Marca")),
            sayAdd(60, 0, field("Centro")),
            sayAdd(60, 0, field("Direita")),
            sayAdd(0, 0, esc(Footer, 2)),
            say(),
            end(),
            isPrinting()};
        ASSERT_TRUE(printServer.exchange(page1));  // PRTSAY twice, PRTEND, PRTISPRINTING
        EXPECT_EQ(printServer.lastAnswer("Boolean").at(0).integer, 0);
        EXPECT_EQ(hook()->printer(), nullptr);
        EXPECT_TRUE(client->boxes.boxes.empty()) << client->boxes.boxes[0].text.toStdString();

        const std::string pdf = output();
        ASSERT_FALSE(pdf.empty()) << cupstest::spooler().log();
        auto info = cupstest::info(pdf);
        EXPECT_EQ(info["Pages"], "2");
        EXPECT_EQ(info["Title"], doc);
        EXPECT_EQ(info["Creator"], "KORVA");
        const auto words = cupstest::words(pdf);
        const Layout& l = g.layout;
        const double right = g.xPt(l.totalWidth - 3), centre = g.xPt(l.totalWidth / 2);
        const double cell = l.columnWidth * 72.0 / g.resolution;

        // header: field 1 right-aligned on line 1, 2 at the column on line 2, 3 trimmed and centred,
        // 4 right-aligned; 5 at the column on line 3, 6 right-aligned; 7 and 8 in fixed-font cells
        // on lines 5 and 6; the logo field's text is not drawn
        EXPECT_EQ(findWord(words, 1, "LOGO"), nullptr);
        const auto* folha = findWord(words, 1, "1");
        EXPECT_TRUE(onLine(folha, g, 1));
        if (folha) EXPECT_TRUE(near(folha->xMax, right, 2.5, "Folha 1 right edge"));
        EXPECT_TRUE(onLine(findWord(words, 1, "Empresa"), g, 2));
        if (auto* w = findWord(words, 1, "Empresa")) EXPECT_TRUE(near(w->xMin, g.xPt(4 * l.columnWidth), 1.5, "Empresa"));
        const auto* titulo = findWord(words, 1, "Titulo");
        EXPECT_TRUE(onLine(titulo, g, 2));
        if (titulo) EXPECT_TRUE(near((titulo->xMin + titulo->xMax) / 2, centre, 2.5, "Titulo centre"));
        const auto* data = findWord(words, 1, "Data");
        EXPECT_TRUE(onLine(data, g, 2));
        if (data) EXPECT_TRUE(near(data->xMax, right, 2.5, "Data right edge"));
        EXPECT_TRUE(onLine(findWord(words, 1, "Filial"), g, 3));
        if (auto* w = findWord(words, 1, "Hora")) EXPECT_TRUE(near(w->xMax, right, 2.5, "Hora right edge"));
        const auto* codigo = findWord(words, 1, "CODIGO");
        EXPECT_TRUE(onLine(codigo, g, 5));
        if (codigo) EXPECT_TRUE(near(codigo->xMin, g.xPt(10 * l.columnWidth), cell / 2, "CODIGO"));
        const auto* valor = findWord(words, 1, "VALOR");
        EXPECT_TRUE(onLine(valor, g, 6));
        // fixed-font cells: "VALOR" starts in column 10 + 11
        if (valor) EXPECT_TRUE(near(valor->xMin, g.xPt(21 * l.columnWidth), cell / 2, "VALOR"));

        // parameters: two lines above their item's row, alternately at 0 and 40 "B" widths; the
        // question mark one blank after the text
        QFont proportional(QStringLiteral("Arial"), fmt.proportionalPoints);
        QPrinter probe(QPrinter::HighResolution);
        const double bWidth = QFontMetrics(proportional, &probe).horizontalAdvance(QLatin1Char('B')) * 72.0 / 1200;
        const auto* empresa = [&]() -> const cupstest::Word* {
            for (const auto& w : words)
                if (w.page == 1 && w.text == "Empresa" && w.yMin > g.line(10)) return &w;
            return nullptr;
        }();
        EXPECT_TRUE(onLine(empresa, g, 12));
        if (empresa) EXPECT_TRUE(near(empresa->xMin, g.xPt(0), 1.5, "first parameter"));
        const auto* periodo = findWord(words, 1, "Periodo");
        EXPECT_TRUE(onLine(periodo, g, 12));
        if (periodo) EXPECT_TRUE(near(periodo->xMin, g.xPt(0) + 40 * bWidth, 2, "second parameter"));
        int marks = 0;
        for (const auto& w : words) marks += w.page == 1 && w.text == "?";
        EXPECT_EQ(marks, 3);
        EXPECT_TRUE(onLine(findWord(words, 1, "Filial?") ? nullptr : [&]() -> const cupstest::Word* {
            for (const auto& w : words)
                if (w.page == 1 && w.text == "Filial" && w.yMin > g.line(10)) return &w;
            return nullptr;
        }(), g, 14));

        // fragments: left at the margin, centred, right-aligned to the total width
        const auto* esquerda = findWord(words, 1, "Esquerda");
        EXPECT_TRUE(onLine(esquerda, g, 20));
        if (esquerda) EXPECT_TRUE(near(esquerda->xMin, g.xPt(0), 1.5, "Esquerda"));
        const auto* meio = findWord(words, 1, "Meio");
        if (meio) EXPECT_TRUE(near((meio->xMin + meio->xMax) / 2, centre, 2.5, "Meio centre"));
        const auto* direita = findWord(words, 1, "Direita");
        EXPECT_TRUE(onLine(direita, g, 20));
        if (direita) EXPECT_TRUE(near(direita->xMax, g.xPt(l.totalWidth), 2.5, "Direita right edge"));
        EXPECT_EQ(findWord(words, 1, "Oculto"), nullptr);

        // a plain line: one character per cell from the item's column
        const auto* abc = findWord(words, 1, "ABC");
        const auto* digits = findWord(words, 1, "12345");
        EXPECT_TRUE(onLine(abc, g, 22));
        if (abc) EXPECT_TRUE(near(abc->xMin, g.xPt(5 * l.columnWidth), cell / 2, "ABC"));
        if (digits) {
            EXPECT_TRUE(near(digits->xMin, g.xPt(9 * l.columnWidth), cell / 2, "12345"));
            EXPECT_TRUE(near(digits->xMax - digits->xMin, 5 * cell, cell, "five cells"));
        }
        // a piece after a carriage return prints on the same line from the item's column again, its
        // leading blanks as empty cells
        const auto* xyz = findWord(words, 1, "XYZ");
        const auto* qrs = findWord(words, 1, "QRS");
        EXPECT_TRUE(onLine(xyz, g, 23));
        EXPECT_TRUE(onLine(qrs, g, 23));
        if (xyz) EXPECT_TRUE(near(xyz->xMin, g.xPt(2 * l.columnWidth), cell / 2, "XYZ"));
        if (qrs) EXPECT_TRUE(near(qrs->xMin, g.xPt(8 * l.columnWidth), cell / 2, "QRS"));

        // the second page: its line and the footer on line 60
        EXPECT_TRUE(onLine(findWord(words, 2, "SEGUNDA"), g, 10));
        EXPECT_EQ(findWord(words, 2, "ABC"), nullptr);
        const auto* marca = findWord(words, 2, "Marca");
        EXPECT_TRUE(onLine(marca, g, 60));
        if (marca) EXPECT_TRUE(near((marca->xMin + marca->xMax) / 2, centre, 2.5, "Marca centre"));
        const auto* centro = findWord(words, 2, "Centro");
        EXPECT_TRUE(onLine(centro, g, 60));
        if (centro) EXPECT_TRUE(near((centro->xMin + centro->xMax) / 2, centre, 2.5, "Centro centre"));
        const auto* footRight = findWord(words, 2, "Direita");
        EXPECT_TRUE(onLine(footRight, g, 60));
        if (footRight) EXPECT_TRUE(near(footRight->xMax, right, 2.5, "footer right edge"));
        const auto* own = findWord(words, 2, "Rodape0");
        EXPECT_TRUE(onLine(own, g, 60));
        if (own) EXPECT_TRUE(near(own->xMin, g.xPt(0), 1.5, "footer field 0 at its own place"));
    }
}

// Reads a page at `dpi`.
QImage pageImage(const std::string& pdf, int page, int dpi) {
    const std::string png = cupstest::renderPage(pdf, page, dpi);
    return png.empty() ? QImage() : QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
}

// The darkest pixel of a column range around a row: rules are dark bands.
bool darkAt(const QImage& img, int x, int y, int reach = 2) {
    for (int dy = -reach; dy <= reach; ++dy)
        if (img.valid(x, y + dy) && qGray(img.pixel(x, y + dy)) < 100) return true;
    return false;
}
bool colourNear(const QImage& img, int x, int y, QColor c, int reach = 2) {
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            if (!img.valid(x + dx, y + dy)) continue;
            const QColor p = img.pixelColor(x + dx, y + dy);
            if (std::abs(p.red() - c.red()) < 40 && std::abs(p.green() - c.green()) < 40 && std::abs(p.blue() - c.blue()) < 40)
                return true;
        }
    return false;
}

// Header rules, thin and thick rules of lines, the parameters block's rule, the footer's rules,
// the report logo (the session's current image, changed by ZR_SETBMPFILENAME while the job is
// open) and the brand logo of the brand letter, found by pixels of the drawn pages.
TEST_F(PrinterSession, RulesAndLogosAtTheirLines) {
    const QColor magenta(230, 0, 200), cyan(0, 190, 210);
    const QByteArray first = pngBytes(60, 30, magenta), second = pngBytes(60, 30, cyan);
    ASSERT_TRUE(printServer.exchange(
        {{1, wire::ZR_SENDBMPBUFFER, {f::String("logo1"), f::Uint(1), f::BinaryBuffer(first.toStdString())}},
         {1, wire::ZR_SENDBMPBUFFER, {f::String("logo2"), f::Uint(1), f::BinaryBuffer(second.toStdString())}},
         {1, wire::ZR_SETBMPFILENAME, {f::String("logo1")}},
         begin(kQueue, "80"),
         isPrinting()}));
    TPrinter* job = hook()->printer();
    ASSERT_NE(job, nullptr);
    const PageGeometry g = PageGeometry::of(job);
    const int lh = g.layout.lineHeight, h = lh / 2;
    ASSERT_TRUE(printServer.exchange({sayAdd(0, 0, esc(Header, 1)),
                                      sayAdd(0, 0, field("x") + field("Folha")),
                                      sayAdd(0, 0, esc(Header, 2)),
                                      sayAdd(20, 0, esc(ThinRule, 1)),
                                      sayAdd(24, 0, esc(ThickRule, 1)),
                                      sayAdd(28, 0, esc(Parameters, 1)),
                                      sayAdd(30, 0, esc(Parameters, 2)),
                                      say(),
                                      // the session's image changes while the job is open
                                      {1, wire::ZR_SETBMPFILENAME, {f::String("logo2")}},
                                      sayAdd(40, 0, esc(ReportLogo, 1)),
                                      sayAdd(0, 0, esc(Footer, 1)),
                                      sayAdd(60, 0, field("a") + field("Marca")),
                                      sayAdd(0, 0, esc(Footer, 2)),
                                      say(),
                                      eject(),
                                      isPrinting()}));
    // the brand letter decides the brand logo: lumenfront's own (B) on page 1, T's on page 2
    (*client->app)->setBrand('T');
    ASSERT_TRUE(printServer.exchange({{1, wire::ZR_SETBMPFILENAME, {f::String("logo2")}},
                                      sayAdd(0, 0, esc(Footer, 1)),
                                      sayAdd(60, 0, field("a") + field("Marca")),
                                      sayAdd(0, 0, esc(Footer, 2)),
                                      say(),
                                      end(),
                                      isPrinting()}));
    (*client->app)->setBrand('B');
    const std::string pdf = output();
    ASSERT_FALSE(pdf.empty()) << cupstest::spooler().log();
    constexpr int dpi = 150;
    const QImage page1 = pageImage(pdf, 1, dpi), page2 = pageImage(pdf, 2, dpi);
    ASSERT_FALSE(page1.isNull());
    ASSERT_FALSE(page2.isNull());
    const int midX = g.px(g.xPt(g.layout.totalWidth / 2), dpi);
    auto yAt = [&](int deviceY) { return g.px(g.yPt(deviceY), dpi); };
    const struct {
        const char* what;
        int y;
    } rules[] = {{"header top", h},          {"header second", h + 4 * lh}, {"header thin", 6 * lh - h},
                 {"thin line", 20 * lh + h}, {"thick line", 24 * lh + h},   {"parameters end", 30 * lh},
                 {"footer top", 60 * lh - h}, {"footer bottom", 62 * lh - h}};
    for (const auto& r : rules) EXPECT_TRUE(darkAt(page1, midX, yAt(r.y))) << r.what;
    // between the rules the page is blank
    for (int y : {10 * lh, 22 * lh, 26 * lh, 50 * lh}) EXPECT_FALSE(darkAt(page1, midX, yAt(y))) << y / lh;

    // logos: bottom at the bottom of their line, height in line heights, aspect kept
    auto logoCentre = [&](int line, double lines, int srcW, int srcH) {
        const int height = static_cast<int>(std::lround(lines * lh));
        const int width = srcW * height / srcH;
        return QPoint(g.px(g.xPt(width / 2), dpi), g.px(g.yPt((line + 1) * lh - height / 2), dpi));
    };
    const QPoint header = logoCentre(1, 1.5, 60, 30);
    EXPECT_TRUE(colourNear(page1, header.x(), header.y(), magenta)) << "report logo in the header";
    const QPoint body = logoCentre(40, 1.5, 60, 30);
    EXPECT_TRUE(colourNear(page1, body.x(), body.y(), cyan)) << "report logo after ZR_SETBMPFILENAME";
    // the brand logos: a band of the brand's colour, 120 x 40, at one line height on line 60
    const int bandHeight = lh, bandWidth = 120 * lh / 40;
    const QPoint band(g.px(g.xPt(bandWidth * 30 / 120), dpi), g.px(g.yPt(61 * lh - bandHeight + bandHeight * 6 / 40), dpi));
    EXPECT_TRUE(colourNear(page1, band.x(), band.y(), QColor(20, 120, 60), 1)) << "brand B";
    EXPECT_TRUE(colourNear(page2, band.x(), band.y(), QColor(24, 64, 120), 1)) << "brand T";
}

// The say list: items released by PRTSAY are reused in their order, texts cut to 2048
// characters; the printing flag before, during and after a job; PRTSAY, PRTEJECT and PRTEND
// without a job do nothing.
TEST_F(PrinterSession, SayListPrintingFlagAndNoJob) {
    EXPECT_FALSE(printing());
    ASSERT_TRUE(printServer.exchange({say(), eject(), end(), isPrinting()}));  // PRTSAY, PRTEND, the flag
    EXPECT_EQ(printServer.lastAnswer("Boolean").at(0).integer, 0);
    EXPECT_EQ(hook()->printer(), nullptr);
    EXPECT_TRUE(client->boxes.boxes.empty());

    ASSERT_TRUE(printServer.exchange({begin("", "132P"), sayAdd(1, 0, "um"), sayAdd(2, 0, "dois"),
                                      sayAdd(3, 0, std::string(3000, 'x')), isPrinting()}));
    EXPECT_EQ(printServer.lastAnswer("Boolean").at(0).integer, 1);
    TPrinter* job = hook()->printer();
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(job->sayItems().size(), 3u);
    EXPECT_EQ(job->sayItems()[2].text.size(), kMaxSayText);
    ASSERT_TRUE(printServer.exchange({say(), sayAdd(5, 0, "cinco"), sayAdd(6, 0, "seis"), isPrinting()}));
    EXPECT_EQ(printServer.lastAnswer("Boolean").at(0).integer, 1);
    ASSERT_EQ(job->sayItems().size(), 3u);  // no new item: the released ones came back
    EXPECT_EQ(job->sayItems()[0].text, "cinco");
    EXPECT_EQ(job->sayItems()[1].text, "seis");
    EXPECT_TRUE(job->sayItems()[0].inUse);
    EXPECT_FALSE(job->sayItems()[2].inUse);
    ASSERT_TRUE(printServer.exchange({say(), end(), isPrinting()}));
    EXPECT_EQ(printServer.lastAnswer("Boolean").at(0).integer, 0);
    // the empty printer name is the default queue
    const std::string pdf = output();
    ASSERT_FALSE(pdf.empty()) << cupstest::spooler().log();
    const auto words = cupstest::words(pdf);
    EXPECT_TRUE(findWord(words, 1, "um"));
    EXPECT_TRUE(findWord(words, 1, "cinco"));
    EXPECT_TRUE(findWord(words, 1, "seis"));
    EXPECT_TRUE(client->boxes.boxes.empty());
}

// Rows and columns far off any page (a faulty program's) are bounded before they meet the line
// height and the column width: the job prints the rest of the page, nothing wraps around.
TEST_F(PrinterSession, RowsAndColumnsFarOffThePageAreBounded) {
    ASSERT_TRUE(printServer.exchange({begin(kQueue, "80"), sayAdd(100000000, 0, "longe"),
                                      sayAdd(INT32_MIN, INT32_MAX, "fora"), sayAdd(2, 0, "perto"), isPrinting()}));
    TPrinter* job = hook()->printer();
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(job->sayItems().size(), 3u);
    EXPECT_EQ(job->sayItems()[0].row, 32767);
    EXPECT_EQ(job->sayItems()[1].row, -32767);
    EXPECT_EQ(job->sayItems()[1].column, 32767);
    ASSERT_TRUE(printServer.exchange({say(), end(), isPrinting()}));
    EXPECT_EQ(printServer.lastAnswer("Boolean").at(0).integer, 0);
    const std::string pdf = output();
    ASSERT_FALSE(pdf.empty()) << cupstest::spooler().log();
    const auto words = cupstest::words(pdf);
    EXPECT_TRUE(findWord(words, 1, "perto"));
    EXPECT_FALSE(findWord(words, 1, "longe"));
}

// ERR0015 for a queue that does not exist, ERR0016 when ending the job fails, ERR0017 with the
// Windows number of the failure when a page eject fails: each with the brand's wording of the
// sentence, and no job left open after the first two.
TEST_F(PrinterSession, FailuresRaiseTheirErrors) {
    ASSERT_TRUE(printServer.exchange({begin("fila-que-nao-existe", "80"), isPrinting()}));
    EXPECT_EQ(printServer.lastAnswer("Boolean").at(0).integer, 0);
    EXPECT_EQ(hook()->printer(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return client->boxes.boxes.size() == 1; }));
    const QString err15 = client->boxes.boxes[0].text;
    EXPECT_TRUE(err15.startsWith(QString::fromUtf8("ERR0015: Erro desconhecido ao iniciar processo de impressão.\n"
                                                   "Verifique a instalação de suas impressoras no computador que está "
                                                   "executando o ")))
        << err15.toStdString();
    EXPECT_FALSE(err15.contains(QStringLiteral("Velmoran"))) << "the brand's words replace the product's";

    ASSERT_TRUE(printServer.exchange({begin(kQueue, "80"), isPrinting()}));
    setPrinterFaultForTests(TPrinterFault::Eject, EIO);
    ASSERT_TRUE(printServer.exchange({eject(), isPrinting()}));
    // The question behind the failing eject still runs and gets its real answer.
    EXPECT_EQ(printServer.lastAnswer("Boolean").at(0).integer, 1);
    ASSERT_TRUE(pumpUntil([&] { return client->boxes.boxes.size() == 2; }));
    const QString err17 = client->boxes.boxes[1].text;
    EXPECT_TRUE(err17.startsWith(QString::fromUtf8("ERR0017: Erro desconhecido durante processo de impressão.\n")))
        << err17.toStdString();
    EXPECT_TRUE(err17.contains(QStringLiteral("WIN ERROR CODE [ %1 ]").arg(platform::win32FromErrno(EIO))))
        << err17.toStdString();
    EXPECT_TRUE(printing());  // the job goes on

    setPrinterFaultForTests(TPrinterFault::End);
    ASSERT_TRUE(printServer.exchange({end(), isPrinting()}));
    EXPECT_EQ(printServer.lastAnswer("Boolean").at(0).integer, 0);
    EXPECT_EQ(hook()->printer(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return client->boxes.boxes.size() == 3; }));
    EXPECT_TRUE(client->boxes.boxes[2].text.startsWith(
        QString::fromUtf8("ERR0016: Erro desconhecido ao terminar processo de impressão.\nVerifique")))
        << client->boxes.boxes[2].text.toStdString();
    EXPECT_FALSE(client->boxes.boxes[2].text.contains(QStringLiteral("WIN ERROR")));
    output();  // the ended job's file out of the way of the next test
}

// A pseudo-terminal as "lpt1" of section "drives", a device that is not there as "lpt2", a regular
// file as "lpt3", and a regular file by its own name: only devices of the table are probed, and
// nothing is created, cut or written.
struct PrinterDeviceSession : PrinterSession {
    int master = -1;
    std::string pty, folder, regular, asDevice, missing;
    std::string moreIni() override {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) pty = ::ptsname(master);
        folder = std::filesystem::temp_directory_path().string() + "/lf-prtdev-" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        regular = folder + "/relatorio.txt";
        asDevice = folder + "/impressora";
        missing = folder + "/naoexiste";
        std::ofstream(regular) << "dados do relatorio";
        std::ofstream(asDevice) << "conteudo";
        return "[drives]\nc=" + folder + "\nlpt1=" + pty + "\nlpt2=" + missing + "\nLPT3=" + asDevice + "\n";
    }
    void TearDown() override {
        PrinterSession::TearDown();
        if (master >= 0) ::close(master);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

TEST_F(PrinterDeviceSession, ProbesDevicesWithoutWriting) {
    ASSERT_FALSE(pty.empty());
    struct stat before {};
    ASSERT_EQ(::stat(regular.c_str(), &before), 0);
    const struct {
        const char* name;
        bool answer;
    } cases[] = {{"LPT1", true}, {"lpt1:", true}, {"prn", true},       {"lpt2", false},
                 {"Lpt3", true}, {"C:\\relatorio.txt", false}, {"relatorio.txt", false}, {"lpt9", false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(printServer.exchange({isPrinter(c.name)})) << c.name;
        const auto a = printServer.lastAnswer("Boolean");
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a[0].integer != 0, c.answer) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(cupstest::readFile(regular), "dados do relatorio");
    EXPECT_EQ(cupstest::readFile(asDevice), "conteudo");
    struct stat after {};
    ASSERT_EQ(::stat(regular.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // nothing reached the terminal either
    char byte;
    const int flags = ::fcntl(master, F_GETFL);
    ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
    EXPECT_LT(::read(master, &byte, 1), 1);
}

// The printer layer: the spooler's queues, the default one, names without regard to case and the
// default paper of the queue's description.
TEST_F(PrinterSession, PrinterLayerQueues) {
    const auto queues = platform::printerQueues();
    EXPECT_NE(std::find(queues.begin(), queues.end(), kQueue), queues.end());
    EXPECT_NE(std::find(queues.begin(), queues.end(), kLetterQueue), queues.end());
    EXPECT_EQ(platform::defaultPrinterQueue(), kQueue);
    EXPECT_TRUE(platform::hasPrinterQueue("LFPDF2"));
    EXPECT_EQ(platform::printerQueueName("LfPdf2"), "lfpdf2");
    EXPECT_EQ(platform::printerQueueName(""), kQueue);
    EXPECT_FALSE(platform::hasPrinterQueue("outra"));
    const platform::PaperSize a4 = platform::defaultPaper(kQueue);
    ASSERT_TRUE(a4.valid);
    EXPECT_EQ(a4.pageSizeId, static_cast<int>(QPageSize::A4));
    EXPECT_NEAR(a4.widthPoints, 595, 1);
    EXPECT_NEAR(a4.heightPoints, 842, 1);
    const platform::PaperSize letter = platform::defaultPaper("LFPDF2");
    ASSERT_TRUE(letter.valid);
    EXPECT_EQ(letter.pageSizeId, static_cast<int>(QPageSize::Letter));
    EXPECT_FALSE(platform::defaultPaper("outra").valid);
    // the Windows codes of the same papers
    EXPECT_EQ(getPrinterPaperSize(QString::fromLatin1(kQueue)), 9);
    EXPECT_EQ(getPrinterPaperSize(QString::fromLatin1(kLetterQueue)), 1);
    EXPECT_EQ(getPrinterPaperSize(QString()), 9);
    EXPECT_EQ(getPrinterPaperSize(QStringLiteral("outra")), 0);
}

// A job takes its queue's default paper: Letter pages from the Letter queue, A4 from the other.
TEST_F(PrinterSession, JobsOnTheQueuesDefaultPaper) {
    for (const char* queue : {kLetterQueue, kQueue}) {
        SCOPED_TRACE(queue);
        ASSERT_TRUE(printServer.exchange({begin(queue, "80"), sayAdd(1, 0, "papel"), say(), end(), isPrinting()}));
        const std::string pdf = cupstest::spooler().takeOutput(queue);
        ASSERT_FALSE(pdf.empty()) << cupstest::spooler().log();
        const std::string size = cupstest::info(pdf)["Page size"];
        EXPECT_EQ(size.rfind(queue == kQueue ? "595" : "612", 0), 0u) << size;
    }
    EXPECT_TRUE(client->boxes.boxes.empty());
}

} // namespace
