// The report printer through real sessions against the test server, printing to the PDF queue of a
// private CUPS spooler: the print dialog accepted, or cancelled with Escape, from a timer, the page
// sizes in portrait and landscape, images by number, a three-page report as one job with its
// texts, lines and images where the blocks put them, a one-page report in one message, and the
// answers and jobs when nothing can be drawn, after a cancel (whatever the next report begins
// with), for a report whose last page never comes and at the session's end.
#include "reportsession.h"

#include "tests/support/pngbytes.h"

#include <QComboBox>
#include <QImage>
#include <QPageSize>
#include <QPrinter>

namespace {

using namespace reportsession;

const char* const kCupsPdfQueue = "lfcupspdf";

std::string png(int w, int h, QColor c) {
    const QByteArray b = pngBytes(w, h, c);
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// Device pixels of a screen-resolution Letter page to PDF points.
struct Geometry {
    QRect pageRect, paperRect;
    int resolution = 96;
    double xPt(int x) const { return (pageRect.left() - paperRect.left() + x) * 72.0 / resolution; }
    double yPt(int y) const { return (pageRect.top() - paperRect.top() + y) * 72.0 / resolution; }
    static Geometry of(QPrinter* p) {
        return {p->pageRect(QPrinter::DevicePixel).toRect(), p->paperRect(QPrinter::DevicePixel).toRect(),
                p->resolution()};
    }
};

// A Letter page at screen resolution: the answer's four sizes.
std::vector<int> letterSizes(bool landscape) {
    QPrinter p(QPrinter::ScreenResolution);
    p.setPageSize(QPageSize(QPageSize::Letter));
    p.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    return {p.width(), p.height(), p.widthMM(), p.heightMM()};
}

TEST_F(ReportSession, PageSizesPortraitAndLandscape) {
    // Before any SETUP: a Letter printer on the default queue.
    const std::vector<int> portrait = ask(pageSize(), kSizes);
    ASSERT_NE(hook()->printer(), nullptr);
    EXPECT_EQ(hook()->printer()->printerName().toStdString(), kQueue);
    EXPECT_EQ(hook()->printer()->pageLayout().pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(portrait, letterSizes(false));
    EXPECT_GT(portrait[1], portrait[0]);
    EXPECT_LE(portrait[2], 216); // 8.5 inches, less the margins
    EXPECT_GT(portrait[2], 180);

    const std::vector<int> wide = ask(landscape(true), kSizes);
    EXPECT_EQ(wide, (std::vector<int>{portrait[1], portrait[0], portrait[3], portrait[2]}));
    EXPECT_EQ(ask(pageSize(), kSizes), wide);
    EXPECT_EQ(ask(landscape(false), kSizes), portrait);
}

TEST_F(ReportSession, SetupAcceptedAndCancelled) {
    const std::vector<int> accepted = setupAnswer(true);
    ASSERT_EQ(accepted.size(), 7u);
    EXPECT_EQ(accepted[0], 1);
    EXPECT_EQ(accepted[1], 0); // all pages
    EXPECT_EQ(accepted[2], 0);
    ASSERT_NE(hook()->printer(), nullptr);
    QPrinter* p = hook()->printer();
    EXPECT_EQ(std::vector<int>(accepted.begin() + 3, accepted.end()),
              (std::vector<int>{p->width(), p->height(), p->widthMM(), p->heightMM()}));
    EXPECT_GT(accepted[4], accepted[3]);

    const std::vector<int> range = setupAnswer(true, 2, 3);
    ASSERT_EQ(range.size(), 7u);
    EXPECT_EQ(range[1], 2);
    EXPECT_EQ(range[2], 3);

    EXPECT_EQ(setupAnswer(false), (std::vector<int>{0, 0, 0, -1, -1, -1, -1}));
    EXPECT_EQ(hook()->printer(), nullptr);  // the cancelled report is over
    EXPECT_TRUE(Robot::shown<QPrintDialog>().empty());
}

// Images are numbered in sending order, an undecodable one included, and belong to their report.
TEST_F(ReportSession, ImagesNumberedForTheirReport) {
    ASSERT_TRUE(printServer.exchange(
        {image(png(4, 4, Qt::red)), image("no image"), image(png(2, 2, Qt::blue)), pageSize()}));
    ASSERT_NE(hook()->pageState(), nullptr);
    const auto& images = hook()->pageState()->images;
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].size(), QSize(4, 4));
    EXPECT_TRUE(images[1].isNull());
    EXPECT_EQ(images[2].pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(sendPage(1, 1, 1, "IM\t10\t10\t0\t0\t0\n"), 1);
    EXPECT_EQ(hook()->pageState(), nullptr); // gone with the report
    output();
    ASSERT_TRUE(printServer.exchange({image(png(3, 3, Qt::green)), pageSize()}));
    ASSERT_EQ(hook()->pageState()->images.size(), 1u); // the next report numbers from 0
}

// Pages 1 to 3 as three messages: one job of three pages, begun by the first and sent by the third.
TEST_F(ReportSession, ThreePageReportIsOneJob) {
    ask(pageSize(), kSizes);
    const Geometry g = Geometry::of(hook()->printer());
    ASSERT_TRUE(printServer.exchange({image(png(8, 8, Qt::red))}));
    const std::string font = "FT\t0\t0\t0\t14\tDejaVu Sans\n";
    EXPECT_EQ(
        sendPage(1, 1, 3, "BP\n" + font + "SY\t100\t120\tPrimeira\nPN\t255\t4\t1\nDL\t100\t300\t400\t300\n"),
        1);
    EXPECT_TRUE(hook()->jobOpen());
    EXPECT_EQ(sendPage(2, 1, 3, "BP\nSY\t300\t200\tSegunda\nIM\t100\t400\t0\t60\t60\n"), 1);
    EXPECT_TRUE(hook()->jobOpen());
    EXPECT_EQ(sendPage(3, 1, 3, "BP\nSY\t50\t600\tTerceira\n"), 1);
    EXPECT_EQ(hook()->printer(), nullptr);

    const std::string pdf = output();
    ASSERT_FALSE(pdf.empty()) << cupstest::spooler().log();
    EXPECT_EQ(cupstest::info(pdf)["Pages"], "3");
    const auto words = cupstest::words(pdf);
    struct Expect {
        int page;
        const char* text;
        int x, baseline;
    };
    for (const Expect& e :
         {Expect{1, "Primeira", 100, 120}, Expect{2, "Segunda", 300, 200}, Expect{3, "Terceira", 50, 600}}) {
        SCOPED_TRACE(e.text);
        const cupstest::Word* w = findWord(words, e.page, e.text);
        ASSERT_NE(w, nullptr);
        EXPECT_NEAR(w->xMin, g.xPt(e.x), 2.0);
        EXPECT_GT(g.yPt(e.baseline), w->yMin);
        EXPECT_NEAR(w->yMax, g.yPt(e.baseline), 6.0); // the box reaches the descent below the baseline
    }
    EXPECT_EQ(findWord(words, 1, "Segunda"), nullptr);

    // The red line on page 1, the red image scaled to 60 x 60 on page 2, at 96 dpi (device pixels).
    const auto probe = [&](int pageNo, int x, int y) {
        QImage image(QString::fromStdString(cupstest::renderPage(pdf, pageNo, g.resolution)));
        return image.isNull() ? QColor()
                              : image.pixelColor(qRound(g.xPt(x) * g.resolution / 72.0),
                                                 qRound(g.yPt(y) * g.resolution / 72.0));
    };
    const auto reddish = [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
    EXPECT_TRUE(reddish(probe(1, 250, 300)));
    EXPECT_FALSE(reddish(probe(1, 250, 310)));
    EXPECT_TRUE(reddish(probe(2, 130, 430)));
    EXPECT_TRUE(reddish(probe(2, 157, 457)));
    EXPECT_FALSE(reddish(probe(2, 165, 465)));
    EXPECT_FALSE(reddish(probe(3, 130, 430)));
}

TEST_F(ReportSession, OnePageReportInOneMessage) {
    EXPECT_EQ(sendPage(7, 7, 7, "SY\t100\t100\tUnica\n"), 1);
    EXPECT_EQ(hook()->printer(), nullptr);
    const std::string pdf = output();
    ASSERT_FALSE(pdf.empty()) << cupstest::spooler().log();
    EXPECT_EQ(cupstest::info(pdf)["Pages"], "1");
    EXPECT_NE(findWord(cupstest::words(pdf), 1, "Unica"), nullptr);
}

// The answer says whether the page was drawn: not while no report is open.
TEST_F(ReportSession, PageWithoutReportAnswersFalse) {
    EXPECT_EQ(sendPage(2, 1, 3, "SY\t100\t100\tNada\n"), 0);
    EXPECT_EQ(hook()->printer(), nullptr);
    EXPECT_EQ(sendPage(3, 1, 3, "SY\t100\t100\tNada\n"), 0);
    EXPECT_TRUE(output(std::chrono::milliseconds(1500)).empty());
}

// A cancel ends its report and prints nothing; the next report prints, whatever message it begins
// with: its page at once (page = first = last, or the first of several), an image, its page size
// or its orientation. It starts on a new Letter printer in portrait: an orientation or an image of
// the cancelled report does not carry over.
TEST_F(ReportSession, ACancelEndsItsReportAndTheNextPrintsWhateverItBeginsWith) {
    struct Case {
        const char* what;
        std::vector<ts::Message> before;  // sent for the report whose dialog is cancelled
        std::vector<ts::Message> begins;  // the next report's messages before its pages
        std::vector<std::pair<int, int>> pages;  // (page, last) of the next report, first page 1
        int pdfPages;
        bool redImage;  // the next report draws its image 0, which is red
    };
    const std::string blue = png(8, 8, Qt::blue), red = png(8, 8, Qt::red);
    const Case cases[] = {
        {"its one page at once", {}, {}, {{1, 1}}, 1, false},
        {"the first of its two pages", {}, {}, {{1, 2}, {2, 2}}, 2, false},
        {"an image, after one of the cancelled report", {image(blue)}, {image(red)}, {{1, 1}}, 1, true},
        {"its page size", {}, {pageSize()}, {{1, 1}}, 1, false},
        {"landscape off, after the cancelled report's landscape", {landscape(true)}, {landscape(false)}, {{1, 1}}, 1,
         false},
        {"its page, after the cancelled report's landscape", {landscape(true)}, {}, {{1, 1}}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.before.empty()) ASSERT_TRUE(printServer.exchange(c.before));
        ASSERT_EQ(setupAnswer(false).at(0), 0);
        EXPECT_TRUE(output(std::chrono::milliseconds(1000)).empty());
        if (!c.begins.empty()) ASSERT_TRUE(printServer.exchange(c.begins));
        for (const auto& [n, last] : c.pages) {
            std::string block = "BP\nSY\t100\t100\tSeguinte" + std::to_string(n) + "\n";
            if (c.redImage) block += "IM\t100\t200\t0\t60\t60\n";
            EXPECT_EQ(sendPage(n, 1, last, block), 1) << "page " << n;
        }
        const std::string pdf = output();
        ASSERT_FALSE(pdf.empty()) << cupstest::spooler().log();
        EXPECT_EQ(cupstest::info(pdf)["Pages"], std::to_string(c.pdfPages));
        EXPECT_EQ(cupstest::info(pdf)["Page size"].substr(0, 13), "612 x 792 pts");  // Letter, portrait
        const auto words = cupstest::words(pdf);
        for (int n = 1; n <= c.pdfPages; ++n) EXPECT_NE(findWord(words, n, "Seguinte" + std::to_string(n)), nullptr);
        if (c.redImage) {
            // the middle of image 0, drawn 60 x 60 at (100, 200): the next report's red one (the
            // page laid out as a new Letter printer on the default queue lays it out)
            QPrinter letter(QPrinter::ScreenResolution);
            letter.setPageSize(QPageSize(QPageSize::Letter));
            const Geometry g = Geometry::of(&letter);
            QImage page(QString::fromStdString(cupstest::renderPage(pdf, 1, g.resolution)));
            ASSERT_FALSE(page.isNull());
            const QColor middle =
                page.pixelColor(qRound(g.xPt(130) * g.resolution / 72.0), qRound(g.yPt(230) * g.resolution / 72.0));
            EXPECT_TRUE(middle.red() > 200 && middle.green() < 80 && middle.blue() < 80) << middle.name().toStdString();
        }
    }
}

// Through a whole CUPS filter chain: the user picks the cups-pdf printer in the dialog; CUPS turns
// the job into PostScript and the cups-pdf back end has Ghostscript write the PDF, which holds the
// report's two pages and draws them (Ghostscript's fonts carry no text to read back: the pages are
// checked drawn).
TEST_F(ReportSession, PrintsThroughTheCupsPdfBackEnd) {
    cupstest::Spooler& spooler = cupstest::spooler();
    static const bool queue = spooler.addCupsPdfQueue(kCupsPdfQueue);
    if (!queue) LF_UNAVAILABLE(spooler.failure());
    Robot robot;
    bool picked = false;
    robot.then([&] {
        auto dialogs = Robot::shown<QPrintDialog>();
        if (dialogs.empty()) return false;
        auto* printers = dialogs[0]->findChild<QComboBox*>(QStringLiteral("printers"));
        const int index = printers ? printers->findText(QString::fromLatin1(kCupsPdfQueue)) : -1;
        if (index < 0) {
            ADD_FAILURE() << "the dialog does not offer " << kCupsPdfQueue;
            dialogs[0]->reject();
            return true;
        }
        printers->setCurrentIndex(index);
        picked = true;
        dialogs[0]->accept();
        return true;
    });
    ASSERT_EQ(ask(setup(), kSetupAnswer).at(0), 1);
    ASSERT_TRUE(picked);
    EXPECT_EQ(hook()->printer()->printerName().toStdString(), kCupsPdfQueue);
    // a rule across the first page, text alone on the second
    EXPECT_EQ(sendPage(1, 1, 2, "BP\nSY\t100\t100\tFiltros\nDL\t100\t300\t700\t300\n"), 1);
    EXPECT_EQ(sendPage(2, 1, 2, "BP\nSY\t100\t100\tGhostscript\n"), 1);
    const std::string pdf = spooler.takeCupsPdfOutput();
    ASSERT_FALSE(pdf.empty()) << spooler.log();
    auto info = cupstest::info(pdf);
    EXPECT_EQ(info["Pages"], "2");
    EXPECT_NE(info["Producer"].find("Ghostscript"), std::string::npos) << info["Producer"];
    // Per page: dark pixels, and the longest dark run of a pixel row (the rule: 600 of 96 pixels
    // per inch, 312 at 50 dpi).
    auto drawn = [&](int number) {
        const std::string png = cupstest::renderPage(pdf, number, 50);
        QImage page(QString::fromStdString(png));
        EXPECT_FALSE(page.isNull()) << number;
        int dark = 0, longest = 0;
        for (int y = 0; y < page.height(); ++y) {
            int run = 0;
            for (int x = 0; x < page.width(); ++x) {
                const bool ink = qGray(page.pixel(x, y)) < 235;  // a thin rule is light grey at 50 dpi
                dark += ink;
                run = ink ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        return std::pair<int, int>(dark, longest);
    };
    const auto [firstInk, firstRun] = drawn(1);
    const auto [secondInk, secondRun] = drawn(2);
    EXPECT_GT(firstInk, 200);
    EXPECT_GT(firstRun, 280);
    EXPECT_GT(secondInk, 20);
    EXPECT_LT(secondRun, 100);
    // nothing reached the plain queue
    EXPECT_TRUE(output(std::chrono::milliseconds(500)).empty());
}

// A report whose last page never comes: the next report's first page prints it as it stands.
TEST_F(ReportSession, NewFirstPageEndsTheOpenJob) {
    EXPECT_EQ(sendPage(1, 1, 5, "SY\t100\t100\tAbandonado\nBP\nBP\nSY\t100\t100\tDois\n"), 1);
    // (The queue's device writes one file: each job is taken before the next one is sent.)
    EXPECT_EQ(sendPage(1, 1, 2, "BP\nSY\t100\t100\tNovo\n"), 1);
    const std::string first = output();
    ASSERT_FALSE(first.empty()) << cupstest::spooler().log();
    EXPECT_EQ(cupstest::info(first)["Pages"], "2");
    EXPECT_NE(findWord(cupstest::words(first), 2, "Dois"), nullptr);
    EXPECT_TRUE(hook()->jobOpen());
    EXPECT_EQ(sendPage(2, 1, 2, "SY\t100\t200\tFim\n"), 1);
    const std::string second = output();
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(cupstest::info(second)["Pages"], "1"); // its first "BP" ejects nothing
    const auto words = cupstest::words(second);
    EXPECT_NE(findWord(words, 1, "Novo"), nullptr);
    EXPECT_NE(findWord(words, 1, "Fim"), nullptr);
    EXPECT_EQ(findWord(words, 1, "Abandonado"), nullptr);
}

TEST_F(ReportSession, SessionEndPrintsTheOpenJob) {
    EXPECT_EQ(sendPage(1, 1, 3, "SY\t100\t100\tPendente\n"), 1);
    endSession();
    const std::string pdf = output();
    ASSERT_FALSE(pdf.empty()) << cupstest::spooler().log();
    EXPECT_NE(findWord(cupstest::words(pdf), 1, "Pendente"), nullptr);
}

} // namespace
