// The printer control stream drawn on an image and on a PDF writer: the header, every command,
// fonts and the bar-code modes, line styles and widths, alignments, rotation, the image cache, page
// breaks, and the files that stop the run. PDF pages are read back with poppler, bar codes with
// zbarimg and dmtxread; the bar-code program is a stand-in that checks its argument list.
#include "printfile.h"
#include "printtestenv.h"

#include "lib_base/localefunc.h"
#include "remote/printing/printstream.h"
#include "tests/lib_base/test_seam.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace printing_printstream_test {

using namespace printfile;

namespace {

const QColor kBlack(0, 0, 0), kWhite(255, 255, 255), kRed(255, 0, 0), kBlue(0, 0, 255);

struct Drawn {
    bool started = false;
    bool ran = false;
    QImage image;
    QStringList warnings;
};

// Draws the file on a white image of the given size and resolution.
Drawn drawOnImage(const QByteArray& file, int dpi = 144, QSize size = QSize(800, 600)) {
    Drawn d;
    d.image = QImage(size, QImage::Format_ARGB32);
    d.image.fill(Qt::white);
    d.image.setDotsPerMeterX(qRound(dpi / 0.0254));
    d.image.setDotsPerMeterY(qRound(dpi / 0.0254));
    WarningCatcher warnings;
    {
        ParserExt parser(&d.image);
        parser.setData(file);
        d.started = parser.Start();
        d.ran = d.started && parser.Run();
    }
    d.warnings = warnings.texts();
    return d;
}

struct PdfDrawn {
    bool started = false;
    bool ran = false;
    int resolution = 0;
    std::string path;
    QStringList warnings;
};

// Draws the file on a PDF writer of 300 dpi.
PdfDrawn drawOnPdf(const QTemporaryDir& dir, const QByteArray& file, const char* name = "out.pdf") {
    PdfDrawn d;
    d.path = dir.filePath(QString::fromLatin1(name)).toStdString();
    WarningCatcher warnings;
    {
        QPdfWriter writer(QString::fromStdString(d.path));
        writer.setResolution(300);
        ParserExt parser(&writer);
        parser.setData(file);
        d.started = parser.Start();
        d.ran = d.started && parser.Run();
        d.resolution = parser.resolution();
    }
    d.warnings = warnings.texts();
    return d;
}

std::string pdfinfo(const QTemporaryDir& dir, const std::string& pdf) {
    return output({"pdfinfo", pdf}, dir.filePath("pdfinfo.txt").toStdString());
}

// Page size in points from pdfinfo, and the page count.
QSizeF pageSize(const std::string& info) {
    auto m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))
                 .match(QString::fromStdString(info));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}
int pageCount(const std::string& info) {
    auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromStdString(info));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The first word's box from pdftotext -bbox: xMin, yMin, xMax, yMax in points.
QRectF firstWord(const QTemporaryDir& dir, const std::string& pdf, QString* word = nullptr) {
    const std::string html = dir.filePath("words.html").toStdString();
    if (childproc::run({"pdftotext", "-bbox", pdf, html}, "", "", 60000) != 0) return {};
    auto m = QRegularExpression(QStringLiteral(
                                    "xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)<"))
                 .match(QString::fromStdString(readAll(html)));
    if (!m.hasMatch()) return {};
    if (word) *word = m.captured(5);
    return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                  QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
}

std::string pdfText(const QTemporaryDir& dir, const std::string& pdf) {
    return output({"pdftotext", "-enc", "UTF-8", pdf, "-"}, dir.filePath("text.txt").toStdString());
}

bool toolsPresent() {
    for (const char* tool : {"/usr/bin/pdfinfo", "/usr/bin/pdftotext", "/usr/bin/zbarimg", "/usr/bin/dmtxread"})
        if (!QFile::exists(QString::fromLatin1(tool))) return false;
    return true;
}

std::string zbar(const QTemporaryDir& dir, const QImage& image) {
    const QString png = dir.filePath(QStringLiteral("symbol.png"));
    image.save(png, "PNG");
    std::string text = output({"zbarimg", "-q", "--raw", png.toStdString()}, dir.filePath("zbar.txt").toStdString());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string dmtx(const QTemporaryDir& dir, const QImage& image) {
    const QString png = dir.filePath(QStringLiteral("symbol.png"));
    image.save(png, "PNG");
    return output({"dmtxread", "-N1", "-m", "10000", png.toStdString()}, dir.filePath("dmtx.txt").toStdString());
}

#define NEED_TOOLS()                                                                                  \
    if (!toolsPresent()) LF_UNAVAILABLE("poppler-utils, zbar-tools or dmtx-utils is not installed")

// ---- header ----

struct HeaderCase {
    const char* name;
    QByteArray header;
    QSizeF page;        // points
    int resolution;
    QPointF textAt;     // where the text at (72, 72) units begins, in points of the page
    bool ran;
    const char* warning;
};

TEST(PrintStream, HeaderSectionsInOrderAndTheirDefaults) {
    NEED_TOOLS();
    const QSizeF a4(595.3, 841.9);
    const double mm = 72 / 25.4;
    const HeaderCase cases[] = {
        {"no sections", magic(), a4, 72, {72, 72}, true, nullptr},
        {"lower-case magic", "abx0102", a4, 72, {72, 72}, true, nullptr},
        {"every section", magic() + resolution(144) + orientation(1) + paper(1) + margins(100, 200, 300),
         QSizeF(792, 612), 144, {10 * mm + 36, 20 * mm + 36}, true, nullptr},
        {"resolution only", magic() + resolution(36), a4, 36, {144, 144}, true, nullptr},
        {"A3", magic() + paper(3), QSizeF(841.9, 1190.6), 72, {72, 72}, true, nullptr},
        {"Executive", magic() + paper(4), QSizeF(540, 720), 72, {72, 72}, true, nullptr},
        {"Tabloid", magic() + paper(5), QSizeF(792, 1224), 72, {72, 72}, true, nullptr},
        {"unknown paper", magic() + paper(9), a4, 72, {72, 72}, true, nullptr},
        {"custom paper", magic() + paper(0) + "010002001", a4, 72, {72, 72}, true, "not supported"},
        {"margins only", magic() + margins(250, 0, 0), a4, 72, {25 * mm + 72, 72}, true, nullptr},
        // Out of order: the orientation is taken, the resolution's digits are then a command.
        {"out of order", magic() + orientation(1) + resolution(144), QSizeF(841.9, 595.3), 72, {}, false,
         "clean up"},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // The text command right after the header: its digits are no section.
        const PdfDrawn d = drawOnPdf(dir, c.header + text(72, 72, kBlack, "Mark") + font(12, false, false, false, 1));
        ASSERT_TRUE(d.started);
        EXPECT_EQ(d.ran, c.ran);
        EXPECT_EQ(d.resolution, c.resolution);
        const QSizeF page = pageSize(pdfinfo(dir, d.path));
        EXPECT_NEAR(page.width(), c.page.width(), 1);
        EXPECT_NEAR(page.height(), c.page.height(), 1);
        if (c.ran) {
            const QRectF word = firstWord(dir, d.path);
            EXPECT_NEAR(word.left(), c.textAt.x(), 2);
            // The text's baseline is at y: the word's box straddles it.
            EXPECT_LT(word.top(), c.textAt.y());
            EXPECT_GT(word.bottom(), c.textAt.y());
        }
        if (c.warning) EXPECT_TRUE(d.warnings.join('\n').contains(QLatin1String(c.warning))) << d.warnings.join('\n').toStdString();
        else EXPECT_TRUE(d.warnings.isEmpty()) << d.warnings.join('\n').toStdString();
    }
}

TEST(PrintStream, WrongMagicDrawsNothing) {
    for (const QByteArray& head : {QByteArray("ABX0103"), QByteArray("ABY0102"), QByteArray("ABX010"), QByteArray()}) {
        SCOPED_TRACE(head.toStdString());
        const Drawn d = drawOnImage(head + box(0, 0, 100, 100, kBlack, kBlack));
        EXPECT_FALSE(d.started);
        EXPECT_EQ(d.warnings, QStringList{QStringLiteral("Invalid Magic Number")});
        EXPECT_EQ(darkPixels(d.image, d.image.rect()), 0);
    }
}

TEST(PrintStream, HeaderCutShortOrWithoutResolutionIsRejected) {
    for (const QByteArray& file : {magic() + "000101", magic() + resolution(0) + box(0, 0, 9, 9, kBlack, kBlack),
                                   magic() + "0030012"}) {
        SCOPED_TRACE(file.toStdString());
        const Drawn d = drawOnImage(file);
        EXPECT_FALSE(d.started);
        EXPECT_TRUE(d.warnings.join('\n').contains(QStringLiteral("clean up")));
    }
}

TEST(PrintStream, DeviceThatWillNotPaintFailsToStart) {
    QImage none;
    WarningCatcher warnings;
    ParserExt parser(&none);
    parser.setData(magic());
    EXPECT_FALSE(parser.Start());
    EXPECT_TRUE(warnings.texts().contains(QStringLiteral("Failure while trying to start")));
}

TEST(PrintStream, LoadFailsForAMissingFile) {
    QImage image(10, 10, QImage::Format_ARGB32);
    ParserExt parser(&image);
    EXPECT_FALSE(parser.Load(QStringLiteral("/nonexistent/print.txt")));
}

// ---- commands on an image (144 dpi, resolution 72: two pixels a unit) ----

TEST(PrintStream, BoxAndEllipseFillAndOutline) {
    const Drawn d = drawOnImage(magic() + box(10, 10, 100, 50, kRed, kBlue, 0, 2) + ellipse(150, 10, 100, 100, kBlue, kRed));
    ASSERT_TRUE(d.ran);
    EXPECT_EQ(d.image.pixelColor(120, 70), kRed);    // inside the box
    EXPECT_EQ(d.image.pixelColor(20, 70), kBlue);    // its left edge, 4 pixels wide
    EXPECT_EQ(d.image.pixelColor(21, 70), kBlue);
    EXPECT_EQ(d.image.pixelColor(23, 70), kRed);
    EXPECT_EQ(d.image.pixelColor(400, 120), kBlue);  // the ellipse's centre
    EXPECT_EQ(d.image.pixelColor(303, 23), kWhite);  // the corner of its rectangle stays blank
    EXPECT_EQ(d.image.pixelColor(120, 200), kWhite);
}

TEST(PrintStream, LineWidthsInUnitsAndTenths) {
    struct Case {
        int dpi, width;
        double pixels;
    } cases[] = {{720, 1, 10}, {720, 2, 20}, {720, -5, 5}, {720, -1, 1}, {720, 0, 1}, {600, -5, 4.17}, {144, 3, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, width " << c.width);
        const double s = c.dpi / 72.0;
        const Drawn d = drawOnImage(magic() + line(5, 20, 70, 20, kBlack, 0, c.width), c.dpi, QSize(int(80 * s), int(40 * s)));
        ASSERT_TRUE(d.ran);
        const int x = int(40 * s);
        int weight = 0;  // the column's ink in whole pixels (antialiased edges count by their darkness)
        for (int y = 0; y < d.image.height(); ++y) weight += 255 - qGray(d.image.pixel(x, y));
        EXPECT_NEAR(weight / 255.0, c.pixels, 1.0);
    }
}

TEST(PrintStream, LineStylesDrawTheirPatterns) {
    auto gaps = [](int style) {
        const Drawn d = drawOnImage(magic() + line(10, 20, 390, 20, kBlack, style, 1));
        EXPECT_TRUE(d.ran);
        int runs = 0;
        bool ink = false;
        for (int x = 24; x < 776; ++x) {
            const bool now = qGray(d.image.pixel(x, 40)) < 128;
            if (ink && !now) ++runs;
            ink = now;
        }
        return runs;
    };
    EXPECT_EQ(gaps(0), 0);
    EXPECT_EQ(gaps(7), 0);  // unknown styles are solid
    const int dashes = gaps(1);
    EXPECT_GT(dashes, 5);
    EXPECT_GT(gaps(2), dashes);      // dash-dot
    EXPECT_GT(gaps(3), gaps(2));     // dash-dot-dot
    EXPECT_GT(gaps(4), dashes);      // dots
}

TEST(PrintStream, TextBoxAlignments) {
    struct Case {
        int horizontal, vertical;
        const char* where;
    } cases[] = {{0, 1, "left top"}, {1, 2, "right bottom"}, {2, 0, "centre centre"}, {7, 9, "left centre"}};
    const QRect box(40, 40, 600, 400);  // (20, 20, 300, 200) units
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const Drawn d = drawOnImage(magic() + font(14, false, true, false, 1) +
                                    textBox(20, 20, 300, 200, c.horizontal, c.vertical, kBlack, "Wide"));
        ASSERT_TRUE(d.ran);
        const QRect ink = inkBounds(d.image);
        ASSERT_FALSE(ink.isEmpty());
        const QString where = QString::fromLatin1(c.where);
        if (where.startsWith("left")) EXPECT_LT(ink.left() - box.left(), 10);
        if (where.startsWith("right")) EXPECT_LT(box.right() - ink.right(), 10);
        if (where.startsWith("centre")) EXPECT_NEAR(ink.center().x(), box.center().x(), 10);
        if (where.endsWith("top")) EXPECT_LT(ink.top() - box.top(), 20);
        if (where.endsWith("bottom")) EXPECT_LT(box.bottom() - ink.bottom(), 20);
        if (where.endsWith("centre")) EXPECT_NEAR(ink.center().y(), box.center().y(), 15);
    }
}

TEST(PrintStream, TextBoxWrapsWords) {
    const Drawn d = drawOnImage(magic() + font(14, false, false, false, 1) +
                                textBox(20, 20, 60, 200, 0, 1, kBlack, "one two three four five"));
    ASSERT_TRUE(d.ran);
    const QRect ink = inkBounds(d.image);
    EXPECT_LE(ink.right(), 40 + 120 + 2);
    EXPECT_GT(ink.height(), 60);  // several lines
}

TEST(PrintStream, RotatedTextTurnsAboutItsOrigin) {
    const Drawn flat = drawOnImage(magic() + font(20, false, false, false, 1) + text(100, 100, kBlack, "HORIZONTAL"));
    const Drawn turned = drawOnImage(magic() + font(20, false, false, false, 1) + text(100, 100, kBlack, "HORIZONTAL", 90));
    ASSERT_TRUE(flat.ran && turned.ran);
    const QRect a = inkBounds(flat.image), b = inkBounds(turned.image);
    EXPECT_GT(a.width(), 3 * a.height());
    EXPECT_GT(b.height(), 3 * b.width());
    // Turned clockwise about (200, 200): the text runs downwards, its letters standing to the right.
    EXPECT_NEAR(b.top(), 200, 8);
    EXPECT_GE(b.left(), 195);
    EXPECT_NEAR(b.height(), a.width(), 6);
}

TEST(PrintStream, FontNumbersAndTheirFamilies) {
    struct Case {
        int number;
        const char* family;
        const char* resolved;  // what fontconfig gives for it here
        ParserExt::TextMode mode;
    } cases[] = {{0, "Courier New", "Liberation Mono", ParserExt::TextMode::Plain},
                 {1, "Arial", "Liberation Sans", ParserExt::TextMode::Plain},
                 {3, "Times New Roman", "Liberation Serif", ParserExt::TextMode::Plain},
                 {2, "Arial Black", nullptr, ParserExt::TextMode::Plain},
                 {4, "FW Tessival", nullptr, ParserExt::TextMode::Plain},
                 {5, "Andale Mono", nullptr, ParserExt::TextMode::Plain},
                 {6, "Courier New", nullptr, ParserExt::TextMode::Plain},
                 {99, "Courier New", "Liberation Mono", ParserExt::TextMode::Plain},
                 {50, "Courier New", nullptr, ParserExt::TextMode::Code128},
                 {51, "Courier New", nullptr, ParserExt::TextMode::QRCode},
                 {52, "Courier New", nullptr, ParserExt::TextMode::DataMatrix}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        QImage image(100, 100, QImage::Format_ARGB32);
        ParserExt parser(&image);
        parser.setData(magic() + font(11, true, true, true, c.number));
        ASSERT_TRUE(parser.Start());
        ASSERT_TRUE(parser.Run());
        const QFont& f = parser.currentFont();
        EXPECT_EQ(f.family(), QLatin1String(c.family));
        EXPECT_EQ(parser.textMode(), c.mode);
        EXPECT_TRUE(f.italic() && f.underline());
        EXPECT_EQ(f.weight(), QFont::Bold);
        if (c.number != 50) EXPECT_EQ(f.pointSize(), 11);
        if (c.resolved) EXPECT_EQ(QFontInfo(f).family(), QLatin1String(c.resolved));
    }
}

TEST(PrintStream, ImagesAreCachedByNameAndReused) {
    const QByteArray red = pngBytes(4, 4, kRed), blue = pngBytes(4, 4, kBlue);
    QImage image(800, 600, QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(qRound(144 / 0.0254));
    image.setDotsPerMeterY(qRound(144 / 0.0254));
    {
        ParserExt parser(&image);
        parser.setData(magic() + printfile::image(10, 10, 20, 20, "logo", red) + imageRef(50, 10, 20, 20, "LOGO") +
                       imageRef(90, 10, 20, 20, "Logo", 'r') + imageRef(130, 10, 20, 20, "unknown") +
                       printfile::image(170, 10, 20, 20, "LOGO", blue) + imageRef(210, 10, 20, 20, "logo"));
        ASSERT_TRUE(parser.Start());
        ASSERT_TRUE(parser.Run());
        EXPECT_EQ(parser.cachedImages(), 1);
    }
    EXPECT_EQ(image.pixelColor(40, 40), kRed);
    EXPECT_EQ(image.pixelColor(120, 40), kRed);
    EXPECT_EQ(image.pixelColor(200, 40), kRed);
    EXPECT_EQ(image.pixelColor(280, 40), kWhite);  // an unknown name draws nothing
    EXPECT_EQ(image.pixelColor(360, 40), kBlue);   // the name now holds the newer image
    EXPECT_EQ(image.pixelColor(440, 40), kBlue);
    EXPECT_EQ(image.pixelColor(59, 59), kRed);     // scaled into its box (20 units: 40 pixels)
    EXPECT_EQ(image.pixelColor(61, 61), kWhite);
}

// A box is drawn, then the command that stops the run, then a box that must not appear.
TEST(PrintStream, BadCommandsStopTheRunAfterWhatWasDrawn) {
    const QByteArray after = box(200, 10, 50, 50, kBlack, kBlack);
    struct Case {
        const char* name;
        QByteArray bad;
    } cases[] = {
        {"command 3", "0003" + after},
        {"unknown command 99", "0099"},
        {"undecodable image", printfile::image(10, 100, 20, 20, "bad", "not an image at all")},
        {"negative text length", "0005" + num(10, 4) + num(10, 4) + "000000" + "0" + "-005" + "abcde"},
        {"text beyond the end", "0005" + num(10, 4) + num(10, 4) + "000000" + "0" + "0100" + "short"},
        {"negative name length", "0006" + num(10, 4) + num(10, 4) + num(9, 4) + num(9, 4) + "-01" + "xR"},
        {"image data beyond the end", "0006" + num(10, 4) + num(10, 4) + num(9, 4) + num(9, 4) + "001" + "xD" +
                                          num(999999, 6) + "abc"},
        {"negative image data length", "0006" + num(10, 4) + num(10, 4) + num(9, 4) + num(9, 4) + "001" + "xD" +
                                           "-00001" + "abc"},
        {"negative text box length", "0015" + num(1, 4) + num(1, 4) + num(9, 4) + num(9, 4) + "00" + "000000" + "-002"},
        {"field cut short", "0007" + num(1, 4) + num(1, 4)},
        {"stray bytes", "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = magic() + box(10, 10, 50, 50, kRed, kRed) + c.bad + after;
        const Drawn d = drawOnImage(file);
        EXPECT_TRUE(d.started);
        EXPECT_FALSE(d.ran);
        EXPECT_EQ(d.warnings, QStringList{QStringLiteral("You have to clean up some parts of your file.")});
        EXPECT_EQ(d.image.pixelColor(60, 60), kRed);
        EXPECT_EQ(d.image.pixelColor(450, 60), kWhite);
    }
}

TEST(PrintStream, PageBreaksMakePages) {
    NEED_TOOLS();
    QTemporaryDir dir;
    const QByteArray page = font(12, false, false, false, 1) + text(72, 72, kBlack, "Page");
    const PdfDrawn d = drawOnPdf(dir, magic() + page + newPage() + page + newPage() + page);
    ASSERT_TRUE(d.ran);
    EXPECT_EQ(pageCount(pdfinfo(dir, d.path)), 3);
    const std::string words = pdfText(dir, d.path);
    EXPECT_EQ(std::count(words.begin(), words.end(), '\f'), 3);
}

// The commands on a PDF page, read back through poppler's raster and text output.
TEST(PrintStream, CommandsOnAPdfPage) {
    NEED_TOOLS();
    QTemporaryDir dir;
    const PdfDrawn d = drawOnPdf(
        dir, magic() + box(72, 72, 144, 72, kRed, kBlack, 0, 1) + ellipse(300, 72, 100, 100, kBlue, kBlue) +
                 printfile::image(72, 200, 72, 72, "logo", pngBytes(2, 2, QColor(0, 160, 0))) +
                 imageRef(200, 200, 72, 72, "LOGO") + line(72, 300, 400, 300, kBlack, 0, 4) +
                 font(12, false, false, false, 3) + textBox(72, 320, 300, 60, 2, 1, kBlack, "Centred words") +
                 font(60, false, false, false, 50) + text(72, 500, kBlack, code128B("PDF-128")));
    ASSERT_TRUE(d.ran) << d.warnings.join('\n').toStdString();
    const std::string prefix = dir.filePath("page").toStdString();
    ASSERT_EQ(childproc::run({"pdftoppm", "-r", "72", "-png", "-singlefile", d.path, prefix}, "", "", 60000), 0);
    const QImage page(QString::fromStdString(prefix + ".png"));
    ASSERT_FALSE(page.isNull());
    auto near = [](QColor a, QColor b) { return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 30; };
    EXPECT_TRUE(near(page.pixelColor(144, 108), kRed));
    EXPECT_TRUE(near(page.pixelColor(350, 122), kBlue));
    EXPECT_TRUE(near(page.pixelColor(302, 74), kWhite));  // outside the ellipse, inside its rectangle
    EXPECT_TRUE(near(page.pixelColor(108, 236), QColor(0, 160, 0)));
    EXPECT_TRUE(near(page.pixelColor(236, 236), QColor(0, 160, 0)));
    EXPECT_EQ(darkPixels(page, QRect(80, 298, 300, 4)), 300 * 4);
    EXPECT_EQ(pdfText(dir, d.path).substr(0, 13), "Centred words");
    QString word;
    const QRectF box = firstWord(dir, d.path, &word);
    EXPECT_EQ(word, QStringLiteral("Centred"));
    EXPECT_GT(box.left(), 72 + 40);  // centred in its 300-unit box
    const std::string hires = dir.filePath("code").toStdString();
    ASSERT_EQ(childproc::run({"pdftoppm", "-r", "300", "-png", "-singlefile", d.path, hires}, "", "", 60000), 0);
    EXPECT_EQ(zbar(dir, QImage(QString::fromStdString(hires + ".png"))), "PDF-128");
}

// Bytes of the session's code page, one character each; 0x80 and 0xA3 are the euro and pound signs.
TEST(PrintStream, TextBytesOfTheCodePageWithEuroAndPound) {
    NEED_TOOLS();
    struct Case {
        int codePage;
        QByteArray bytes;
        const char* utf8;
    } cases[] = {{CodePageWestern, "\x80" "caf\xE9 \xA3" "5", "€café £5"},
                 {CodePageCyrillic, "\x80\xC0\xC1 \xA3" "5", "€АБ £5"},
                 {CodePageUtf8, "\x80" "x\xE9 \xA3", "€xé £"}};
    const int before = threadCodePage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        setThreadCodePage(c.codePage);
        EXPECT_EQ(ParserExt::decodeText(c.bytes), QString::fromUtf8(c.utf8));
        QTemporaryDir dir;
        const PdfDrawn d = drawOnPdf(dir, magic() + font(12, false, false, false, 1) + text(72, 72, kBlack, c.bytes));
        ASSERT_TRUE(d.ran);
        EXPECT_EQ(QString::fromStdString(pdfText(dir, d.path)).trimmed(), QString::fromUtf8(c.utf8));
    }
    setThreadCodePage(before);
}

// ---- bar codes ----

TEST(PrintStream, Code128SymbolsHaveTheirModuleCounts) {
    // Every symbol is 11 modules, the stop symbol 13; characters outside the two ranges are value 0.
    QByteArray all;
    for (int c = 33; c <= 126; ++c) all += char(c);
    for (int c = 200; c <= 210; ++c) all += char(c);
    EXPECT_EQ(ParserExt::code128Modules(all).size(), all.size() * 11);
    EXPECT_EQ(ParserExt::code128Modules(QByteArray(1, char(211))), QByteArray("1100011101011"));
    EXPECT_EQ(ParserExt::code128Modules(" "), ParserExt::code128Modules(QByteArray(1, char(250))));
    EXPECT_EQ(ParserExt::code128Modules(" "), QByteArray("11011001100"));
}

TEST(PrintStream, Code128BarsDecodeBack) {
    NEED_TOOLS();
    QByteArray everything;  // every value of code set B from 0 (space) to 94
    for (int c = 32; c <= 126; ++c) everything += char(c);
    for (const QByteArray& data : {QByteArray("LF-2026/12345"), everything}) {
        SCOPED_TRACE(data.toStdString());
        QTemporaryDir dir;
        const int size = data.size() > 20 ? 30 : 90;  // modules of 3 or 9 pixels
        const Drawn d = drawOnImage(magic() + font(size, false, false, false, 50) + text(20, 150, kBlack, code128B(data)),
                                    300, QSize(4000, 900));
        ASSERT_TRUE(d.ran);
        // Bars stand on the baseline (y 150 units: 625 pixels) and rise from it.
        const QRect ink = inkBounds(d.image);
        EXPECT_NEAR(ink.bottom(), 624, 1);
        EXPECT_NEAR(ink.left(), 83, 1);
        EXPECT_EQ(zbar(dir, d.image), data.toStdString());
    }
}

TEST(PrintStream, Code128ModeHoldsUntilTheNextFontCommand) {
    NEED_TOOLS();
    QTemporaryDir dir;
    const QByteArray symbol = code128B("ABC");
    const Drawn d = drawOnImage(magic() + font(90, false, false, false, 50) + text(20, 100, kBlack, symbol) +
                                    text(20, 250, kBlack, code128B("XYZ")) + font(90, false, false, false, 1) +
                                    text(20, 380, kBlack, "ABC"),
                                300, QSize(1400, 1700));
    ASSERT_TRUE(d.ran);
    const std::string both = zbar(dir, d.image.copy(0, 0, 1400, 1100));
    EXPECT_TRUE(both == "ABC\nXYZ" || both == "XYZ\nABC") << both;
    // The last text is letters: no bars below the second symbol.
    EXPECT_EQ(zbar(dir, d.image.copy(0, 1100, 1400, 600)), "");
    EXPECT_GT(darkPixels(d.image, QRect(0, 1100, 1400, 600)), 100);
}

TEST(PrintStream, RotatedCode128StillDecodes) {
    NEED_TOOLS();
    QTemporaryDir dir;
    const Drawn d = drawOnImage(magic() + font(90, false, false, false, 50) + text(200, 20, kBlack, code128B("TURN"), 90),
                                300, QSize(1200, 1400));
    ASSERT_TRUE(d.ran);
    const QRect ink = inkBounds(d.image);
    EXPECT_GT(ink.height(), ink.width());
    EXPECT_EQ(zbar(dir, d.image), "TURN");
}

// The bar-code program for the tests, under the name the client looks for, in a folder of its own.
struct ProgramFolder {
    QTemporaryDir dir;
    explicit ProgramFolder(const char* name = "zidavazadizi", const char* target = LF_BARCODE_PROGRAM) {
        QFile::link(QString::fromLatin1(target), dir.filePath(QString::fromLatin1(name)));
        ParserExt::setBarcodeProgramFolder(dir.path());
    }
    ~ProgramFolder() { ParserExt::setBarcodeProgramFolder(QString()); }
    QList<QByteArray> arguments() const {
        QFile log(dir.filePath(QStringLiteral("arguments.log")));
        if (!log.open(QIODevice::ReadOnly)) return {};
        return log.readAll().split('\n');
    }
};

QStringList tempFiles(const TestSeam& seam) {
    return QDir(QString::fromStdString(seam.dir)).entryList(QDir::Files);
}

TEST(PrintStream, QRCodeFromTheProgramWithItsArgumentList) {
    NEED_TOOLS();
    TestSeam seam;
    ProgramFolder program;
    QTemporaryDir dir;
    // Module size 4 at 144 dpi: 8 pixels a module.
    const Drawn d = drawOnImage(magic() + font(4, false, false, false, 51) + text(40, 250, kBlack, "it's 42 \x80"));
    ASSERT_TRUE(d.ran) << d.warnings.join('\n').toStdString();
    EXPECT_TRUE(d.warnings.isEmpty()) << d.warnings.join('\n').toStdString();
    const QList<QByteArray> args = program.arguments();
    ASSERT_GE(args.size(), 4);
    EXPECT_TRUE(args[0].startsWith(QByteArray::fromStdString(seam.dir) + "tp_temp")) << args[0].toStdString();
    EXPECT_TRUE(args[0].endsWith(".png"));
    EXPECT_EQ(args[1], "QRCODE");
    EXPECT_EQ(args[2], QByteArray("it\"s 42 \x80"));
    EXPECT_EQ(args[3], "8");
    EXPECT_EQ(zbar(dir, d.image).substr(0, 8), "it\"s 42 ");
    // Placed with its lower-left corner one unit left of and below (x, y): (78, 502) pixels.
    const QRect ink = inkBounds(d.image);
    EXPECT_GE(ink.left(), 78);
    EXPECT_LE(ink.bottom(), 502);
    EXPECT_NEAR(ink.left(), 78 + 4 * 8, 1);    // inside the quiet zone of four modules
    EXPECT_NEAR(ink.bottom(), 501 - 4 * 8, 1);
    EXPECT_TRUE(tempFiles(seam).isEmpty()) << tempFiles(seam).join(' ').toStdString();
}

TEST(PrintStream, DataMatrixFromTheProgram) {
    NEED_TOOLS();
    TestSeam seam;
    ProgramFolder program;
    QTemporaryDir dir;
    const Drawn d = drawOnImage(magic() + font(5, false, false, false, 52) + text(40, 250, kBlack, "LOT 7/2026"));
    ASSERT_TRUE(d.ran);
    const QList<QByteArray> args = program.arguments();
    ASSERT_GE(args.size(), 4);
    EXPECT_EQ(args[1], "DATAMATRIX");
    EXPECT_EQ(args[3], "10");
    EXPECT_EQ(dmtx(dir, d.image), "LOT 7/2026");
    const QRect ink = inkBounds(d.image);
    EXPECT_NEAR(ink.bottom(), 503 - 10, 1);  // two units below y, inside one module of quiet zone
    EXPECT_TRUE(tempFiles(seam).isEmpty());
}

TEST(PrintStream, BrandBLooksForThePrinterProgram) {
    NEED_TOOLS();
    TestSeam seam;
    seam.letter = 'B';
    ProgramFolder program("printer");
    const Drawn d = drawOnImage(magic() + font(4, false, false, false, 51) + text(40, 250, kBlack, "B"));
    ASSERT_TRUE(d.ran);
    ASSERT_GE(program.arguments().size(), 4);
    EXPECT_EQ(program.arguments()[2], "B");
}

// Without the program (or with one that fails) the symbol is made in the process, placed the same.
TEST(PrintStream, TwoDimensionalCodesMadeInTheProcess) {
    NEED_TOOLS();
    TestSeam seam;
    struct Case {
        const char* program;  // what "zidavazadizi" is in the program folder; null: nothing there
        int number;
    } cases[] = {{nullptr, 51}, {nullptr, 52}, {"/bin/false", 51}, {"/bin/true", 52}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.program ? c.program : "none") << " " << c.number);
        std::unique_ptr<ProgramFolder> folder;
        QTemporaryDir empty;
        if (c.program) folder = std::make_unique<ProgramFolder>("zidavazadizi", c.program);
        else ParserExt::setBarcodeProgramFolder(empty.path());
        QTemporaryDir dir;
        const Drawn d = drawOnImage(magic() + font(4, false, false, false, c.number) + text(40, 250, kBlack, "IN PROCESS"));
        ParserExt::setBarcodeProgramFolder(QString());
        ASSERT_TRUE(d.ran);
        EXPECT_TRUE(d.warnings.isEmpty()) << d.warnings.join('\n').toStdString();
        EXPECT_EQ(c.number == 51 ? zbar(dir, d.image) : dmtx(dir, d.image), "IN PROCESS");
        const QRect ink = inkBounds(d.image);
        const int quiet = c.number == 51 ? 4 : 1, k = c.number == 51 ? 1 : 2;
        EXPECT_NEAR(ink.left(), 80 - 2 * k + quiet * 8, 1);
        EXPECT_NEAR(ink.bottom(), 500 + 2 * k - 1 - quiet * 8, 1);
        EXPECT_TRUE(tempFiles(seam).isEmpty());
    }
}

TEST(PrintStream, ACodeThatCannotBeMadeIsNamedInAWarning) {
    TestSeam seam;
    QTemporaryDir empty;
    ParserExt::setBarcodeProgramFolder(empty.path());
    const Drawn d = drawOnImage(magic() + font(4, false, false, false, 51) + text(40, 250, kBlack, QByteArray(5000, 'x')) +
                                font(4, false, false, false, 52) + text(40, 250, kBlack, ""));
    ParserExt::setBarcodeProgramFolder(QString());
    EXPECT_TRUE(d.ran);
    ASSERT_EQ(d.warnings.size(), 2);
    EXPECT_EQ(d.warnings[0], QStringLiteral("The QR code of the text \"%1...\" was not drawn").arg(QString(80, 'x')));
    EXPECT_EQ(d.warnings[1], QStringLiteral("The Data Matrix code of the text \"\" was not drawn"));
}

} // namespace

}  // namespace printing_printstream_test
