// The report page interpreter on an image: every command with its fields, numbers that are not
// numbers or lie out of range, short lines, unknown and lower-case commands, the line ends (no
// final line feed, NUL, carriage return), the pen, brush and font kept across lines and pages, the
// first "BP" of a report, and images by number.
#include "remote/printing/reportlines.h"
#include "tests/support/pngbytes.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace std::string_literals;

// The toolkit's application for the fonts, deleted when the tests are over (before static
// destruction, which would leave the font caches behind).
std::unique_ptr<QApplication>& guiApp() {
    static std::unique_ptr<QApplication> app;
    return app;
}
void gui() {
    static int argc = 1;
    static char name[] = "test_report_lines";
    static char* argv[] = {name, nullptr};
    if (!guiApp()) guiApp() = std::make_unique<QApplication>(argc, argv);
}
struct GuiEnvironment : ::testing::Environment {
    void TearDown() override { guiApp().reset(); }
};
[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

constexpr QRgb kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// A white page drawn on by report blocks, one painter for all of them as in a report.
struct Page {
    QImage image{300, 240, QImage::Format_RGB32};
    QPainter painter;
    TReportPageState state;
    int newPages = 0;

    Page() {
        gui();
        image.fill(Qt::white);
        painter.begin(&image);
    }
    Page& run(const std::string& block) {
        interpretReportBlock(painter, state, reinterpret_cast<const uint8_t*>(block.data()),
                             static_cast<int>(block.size()), [this] { ++newPages; });
        return *this;
    }
    QRgb at(int x, int y) {
        painter.end();
        const QRgb p = image.pixel(x, y) | 0xFF000000;
        painter.begin(&image); // font, pen and brush go back to the defaults: tests read them before
        return p;
    }
    // The box of the pixels that are not white; null when there are none.
    QRect inked() {
        painter.end();
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) | 0xFF000000) != kWhite) box |= QRect(x, y, 1, 1);
        return box;
    }
};

constexpr const char* kRedPen = "PN\t255\t1\t1\n";

TEST(ReportLines, TextBaselineAtY) {
    Page page;
    const QRect box = page.run("FT\t0\t0\t0\t20\tDejaVu Sans\nSY\t100\t200\tTotal\n").inked();
    ASSERT_FALSE(box.isNull());
    EXPECT_EQ(box.bottom(), 199); // no descender: the letters stand on the baseline
    EXPECT_LT(box.top(), 190);
    EXPECT_GE(box.left(), 99); // the first glyph's bearing may reach back a pixel
    EXPECT_LT(box.left(), 104);
}

// Each case draws on a fresh page and probes pixels: (x, y) must be the colour.
struct Probe {
    int x, y;
    QRgb colour;
};
struct DrawCase {
    const char* name;
    std::string block;
    std::vector<Probe> probes;
};

class Draws : public ::testing::TestWithParam<DrawCase> {};

TEST_P(Draws, PixelsWhereTheLinesPutThem) {
    Page page;
    page.run(GetParam().block);
    page.painter.end();
    for (const Probe& p : GetParam().probes)
        EXPECT_EQ(page.image.pixel(p.x, p.y) | 0xFF000000, p.colour) << "at " << p.x << "," << p.y;
}

const std::string red(kRedPen);
INSTANTIATE_TEST_SUITE_P(
    Commands, Draws,
    ::testing::Values(
        DrawCase{"Line", red + "DL\t10\t10\t100\t10\n", {{10, 10, kRed}, {100, 10, kRed}, {50, 11, kWhite}}},
        DrawCase{"ColourIsRedInTheLowByte", "PN\t16711680\t1\t1\nDL\t10\t10\t100\t10\n", {{50, 10, kBlue}}},
        DrawCase{"NoPenHidesLines", "PN\t255\t1\t0\nDL\t10\t10\t100\t10\n", {{50, 10, kWhite}}},
        DrawCase{"WidePen",
                 "PN\t255\t9\t1\nDL\t10\t50\t100\t50\n",
                 {{50, 46, kRed}, {50, 54, kRed}, {50, 56, kWhite}}},
        DrawCase{"RectangleCornersInclusive",
                 red + "BR\t65280\t1\nRT\t10\t10\t20\t20\n",
                 {{10, 10, kRed}, {29, 29, kRed}, {30, 20, kWhite}, {20, 30, kWhite}, {20, 20, kGreen}}},
        DrawCase{"BrushStyle15IsSolid",
                 red + "BR\t65280\t15\nRT\t10\t10\t40\t40\n",
                 {{20, 20, kGreen}, {21, 21, kGreen}, {22, 23, kGreen}}},
        DrawCase{"NoBrushLeavesInside",
                 red + "BR\t65280\t0\nRT\t10\t10\t40\t40\n",
                 {{25, 25, kWhite}, {10, 25, kRed}}},
        DrawCase{"FrameNarrowIsAVerticalLineInThePen",
                 red + "FR\t10\t10\t1\t50\t65280\t1\n",
                 {{10, 10, kRed}, {10, 60, kRed}, {10, 61, kWhite}, {11, 30, kWhite}}},
        DrawCase{"FrameFillsWithoutOutline",
                 red + "FR\t10\t10\t20\t20\t65280\t1\n",
                 {{10, 10, kGreen}, {29, 29, kGreen}, {30, 29, kWhite}, {29, 30, kWhite}}},
        DrawCase{"FrameKeepsTheCurrentBrush",
                 red + "BR\t16711680\t1\nFR\t10\t10\t20\t20\t65280\t1\nRT\t50\t50\t20\t20\n",
                 {{60, 60, kBlue}, {20, 20, kGreen}}},
        DrawCase{"Ellipse",
                 red + "BR\t65280\t1\nEL\t10\t10\t41\t41\n",
                 {{30, 30, kGreen}, {11, 11, kWhite}, {10, 30, kRed}, {50, 30, kRed}}},
        DrawCase{"RoundedRectangle",
                 red + "BR\t65280\t1\nRR\t10\t10\t60\t60\t50\t50\n",
                 {{11, 11, kWhite}, {40, 40, kGreen}, {40, 10, kRed}}},
        DrawCase{"RoundnessZeroIsPlain", red + "RR\t10\t10\t60\t60\t0\t50\n", {{10, 10, kRed}}},
        DrawCase{"ArcCounterClockwiseFromThreeOClock",
                 red + "AR\t10\t10\t101\t101\t0\t1440\n",
                 {{60, 10, kRed}, {110, 60, kRed}, {60, 110, kWhite}, {10, 60, kWhite}}},
        DrawCase{"TooFewFields",
                 red + "DL\t10\t10\t100\nRT\t10\t20\t30\nSY\t10\t50\n",
                 {{50, 10, kWhite}, {10, 25, kWhite}}},
        DrawCase{"LowerCaseAndUnknownCommands",
                 red + "dl\t10\t10\t100\t10\nXX\t10\t10\t100\t10\nDLL\t10\t10\t100\t10\n\n",
                 {{50, 10, kWhite}}},
        DrawCase{"NotNumbersCountAsZero",
                 red + "DL\tx\t1e1\t100\t 10\n",
                 {{50, 0, kRed}, {0, 0, kRed}, {50, 10, kWhite}}},
        DrawCase{"SignedNumbers", red + "DL\t+10\t-0\t100\t+0\n", {{10, 0, kRed}, {9, 0, kWhite}}},
        DrawCase{"IntOutOfRangeIsZero", red + "DL\t2147483648\t5\t100\t5\n", {{0, 5, kRed}}},
        DrawCase{"LastLineWithoutLineFeedIsNotDrawn", red + "DL\t10\t10\t100\t10", {{50, 10, kWhite}}},
        DrawCase{"LineEndsAtNul", red + "DL\t10\t10\t100\t10\0junk\n"s, {{50, 10, kRed}}},
        DrawCase{"NulCutsFields", red + "DL\t10\t10\0\t100\t10\n"s, {{50, 10, kWhite}, {10, 10, kWhite}}},
        // kept, the carriage return would make the last number 0 and slant the line
        DrawCase{"CarriageReturnBeforeLineFeed", red + "DL\t10\t10\t100\t10\r\n", {{50, 10, kRed}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportLines, FontFields) {
    struct Case {
        const char* line;
        int points;
        bool italic, bold, underline;
        const char* family;
    };
    const Case cases[] = {
        {"FT\t1\t0\t0\t20\tDejaVu Serif\n", 20, true, false, false, "DejaVu Serif"},
        {"FT\t0\t1\t1\t8\tDejaVu Sans\n", 8, false, true, true, "DejaVu Sans"},
        {"FT\t0\t0\t0\t0\tDejaVu Sans\n", 12, false, false, false, "DejaVu Sans"},
        {"FT\t0\t0\t0\t-4\tDejaVu Sans\n", 12, false, false, false, "DejaVu Sans"},
        {"FT\t0\t0\t0\t70000\tDejaVu Sans\n", 12, false, false, false, "DejaVu Sans"},
        {"FT\t0\t0\t0\t32767\tDejaVu Sans\n", 32767, false, false, false, "DejaVu Sans"},
        {"FT\t0\t0\t0\t-32769\tDejaVu Sans\n", 12, false, false, false, "DejaVu Sans"},
        {"FT\t70000\t-1\t0\t9\tDejaVu Sans\n", 9, false, true, false,
         "DejaVu Sans"}, // italic out of range: 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Page page;
        page.run(c.line);
        const QFont font = page.painter.font();
        EXPECT_EQ(font.pointSize(), c.points);
        EXPECT_EQ(font.italic(), c.italic);
        EXPECT_EQ(font.bold(), c.bold);
        EXPECT_EQ(font.underline(), c.underline);
        EXPECT_EQ(font.family(), QString::fromLatin1(c.family));
    }
    Page tooShort;
    tooShort.run("FT\t1\t1\t1\t30\n");
    EXPECT_NE(tooShort.painter.font().pointSize(), 30);
}

TEST(ReportLines, PenAndBrushFields) {
    Page page;
    page.run("PN\t255\t3\t2\nBR\t65280\t9\n");
    EXPECT_EQ(page.painter.pen().color(), QColor(255, 0, 0));
    EXPECT_EQ(page.painter.pen().width(), 3);
    EXPECT_EQ(page.painter.pen().style(), Qt::DashLine);
    EXPECT_EQ(page.painter.pen().capStyle(), Qt::SquareCap);
    EXPECT_EQ(page.painter.pen().joinStyle(), Qt::BevelJoin);
    EXPECT_EQ(page.painter.brush().style(), Qt::HorPattern);
    EXPECT_EQ(page.painter.brush().color(), QColor(0, 255, 0));
    const std::pair<int, Qt::PenStyle> pens[] = {
        {0, Qt::NoPen},          {1, Qt::SolidLine}, {3, Qt::DotLine},    {4, Qt::DashDotLine},
        {5, Qt::DashDotDotLine}, {6, Qt::SolidLine}, {-1, Qt::SolidLine}, {40000, Qt::NoPen}};
    for (auto [style, expected] : pens) {
        page.run("PN\t0\t1\t" + std::to_string(style) + "\n");
        EXPECT_EQ(page.painter.pen().style(), expected) << style;
    }
    const std::pair<int, Qt::BrushStyle> brushes[] = {
        {0, Qt::NoBrush},           {1, Qt::SolidPattern},  {2, Qt::Dense1Pattern}, {8, Qt::Dense7Pattern},
        {10, Qt::VerPattern},       {11, Qt::CrossPattern}, {12, Qt::BDiagPattern}, {13, Qt::FDiagPattern},
        {14, Qt::DiagCrossPattern}, {15, Qt::SolidPattern}};
    for (auto [style, expected] : brushes) {
        page.run("BR\t0\t" + std::to_string(style) + "\n");
        EXPECT_EQ(page.painter.brush().style(), expected) << style;
    }
    // A colour with a top byte is translucent; as a signed 32-bit number it is negative.
    page.run("PN\t-2147483393\t1\t1\n"); // 0x800000FF
    EXPECT_EQ(page.painter.pen().color(), QColor(255, 0, 0, 128));
    page.run("PN\t2147483903\t1\t1\n"); // out of range: black
    EXPECT_EQ(page.painter.pen().color(), QColor(0, 0, 0));
}

// The painter's settings belong to the report, not to a line or a page.
TEST(ReportLines, SettingsKeptFromPageToPage) {
    Page page;
    page.run("FT\t0\t1\t0\t16\tDejaVu Sans\nPN\t255\t1\t1\nBR\t65280\t1\nBP\n");
    page.run("BP\nRT\t10\t10\t20\t20\n");
    EXPECT_EQ(page.newPages, 1);
    EXPECT_TRUE(page.painter.font().bold());
    EXPECT_EQ(page.painter.font().pointSize(), 16);
    EXPECT_EQ(page.at(10, 10), kRed);
    EXPECT_EQ(page.at(20, 20), kGreen);
}

TEST(ReportLines, FirstPageBreakOfAReportEjectsNothing) {
    Page page;
    EXPECT_TRUE(page.state.firstPage);
    page.run("BP\nSY\t10\t50\tUm\n");
    EXPECT_FALSE(page.state.firstPage);
    EXPECT_EQ(page.newPages, 0);
    page.run("BP\nSY\t10\t50\tDois\nBP\n");
    EXPECT_EQ(page.newPages, 2);
    // Without a printer to eject a page a break does nothing else.
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    TReportPageState state;
    state.firstPage = false;
    interpretReportLine(painter, state, "BP", 2);
    EXPECT_FALSE(state.firstPage);
}

TEST(ReportLines, ImagesByNumber) {
    Page page;
    const QByteArray redPng = pngBytes(4, 3, Qt::red), bluePng = pngBytes(2, 2, Qt::blue);
    page.state.addImage(reinterpret_cast<const uint8_t*>(redPng.data()), static_cast<int>(redPng.size()));
    page.state.addImage(reinterpret_cast<const uint8_t*>("not an image"), 12); // keeps number 1
    page.state.addImage(nullptr, 0);                                           // and number 2
    page.state.addImage(reinterpret_cast<const uint8_t*>(bluePng.data()), static_cast<int>(bluePng.size()));
    ASSERT_EQ(page.state.images.size(), 4u);
    EXPECT_TRUE(page.state.images[1].isNull());
    page.run("IM\t10\t10\t0\t0\t0\n"   // own size: 4 x 3
             "IM\t50\t50\t0\t40\t20\n" // scaled to 40 x 20, ratio not kept
             "IM\t100\t10\t3\t0\t7\n"  // one of the sizes 0: own size
             "IM\t150\t10\t1\t0\t0\n"  // undecodable: nothing
             "IM\t150\t10\t4\t0\t0\n"  // beyond the list: nothing
             "IM\t150\t10\t-1\t0\t0\n"
             "IM\t150\t10\t3\t0\n"); // too few fields
    EXPECT_EQ(page.at(10, 10), kRed);
    EXPECT_EQ(page.at(13, 12), kRed);
    EXPECT_EQ(page.at(14, 10), kWhite);
    EXPECT_EQ(page.at(13, 13), kWhite);
    EXPECT_EQ(page.at(89, 69), kRed);
    EXPECT_EQ(page.at(90, 60), kWhite);
    EXPECT_EQ(page.at(60, 70), kWhite);
    EXPECT_EQ(page.at(101, 11), kBlue);
    EXPECT_EQ(page.at(102, 10), kWhite);
    EXPECT_TRUE(page.inked().right() < 150);
}

// Whatever the bytes, interpreting them ends.
TEST(ReportLines, AnyBytesAreSafe) {
    Page page;
    std::string block;
    for (int i = 0; i < 4096; ++i)
        block += static_cast<char>((i * 7919) % 256);
    block += "\nSY\t1\t2\t\xff\xfe\t\t\nIM\t1\t1\t0\t-5\t-5\n";
    page.run(block);
    SUCCEED();
}

} // namespace
