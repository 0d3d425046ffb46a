// The graphic print renderer drawing page streams on an image device: page starts and the
// first-page flag, text cells (alignments, background modes, colour and the no-colour marker),
// lines, frames, filled boxes down to one device pixel, font selection (unusable records, numbers
// outside the table), images of the repository, skipped bytes and truncated records; the page-view
// mode with its zoom and highlights; the metrics of a device; the paper codes.
#include "remote/printing/graphicprint.h"

#include "remote/app/imagerepository.h"
#include "remote/utils/guiutils.h"
#include "tests/remote/windows/windowstest.h"
#include "tests/support/pagestream.h"
#include "tests/support/pngbytes.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using pagestream::Stream;

namespace {

constexpr uint32_t kNoColour = 0x20000000u;

// A white page of `size` pixels at `dpi`.
QImage page(int dpi, int size = 400) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int dpm = static_cast<int>(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
}

// The box around every pixel that is not white (inside `area` when given).
QRect inkBox(const QImage& image, QRect area = {}) {
    if (area.isNull()) area = image.rect();
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
    return box;
}
int inkCount(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
    return n;
}

// Renders the stream with the tables on a page of `dpi`.
struct Rendered {
    QImage image;
    int ejects = 0;
};
Rendered render(const Stream& stream, int dpi = 300, const std::string& fonts = {}, const std::string& images = {}) {
    Rendered r{page(dpi)};
    TGraphicPrint renderer(&r.image);
    renderer.setFonts(reinterpret_cast<const uint8_t*>(fonts.data()), static_cast<uint32_t>(fonts.size()));
    renderer.setBitmaps(reinterpret_cast<const uint8_t*>(images.data()), static_cast<uint32_t>(images.size()));
    renderer.setPageStream(stream.data(), stream.size());
    EXPECT_TRUE(renderer.playPageStream());
    r.ejects = renderer.ejects();
    renderer.endDocument();
    return r;
}

// Sizes in points less the printer's reduction: 8.7 and 17.4 points.
const std::string kFonts = pagestream::fontRecord("Arial", 10) + pagestream::fontRecord("Arial", 20) +
                           pagestream::fontRecord("Arial", 0) + pagestream::fontRecord("Courier New", -30, true);

struct GraphicRender : ::testing::Test {
    void SetUp() override { testApp(); }
};

TEST_F(GraphicRender, PageStartsAndTheFirstPageFlag) {
    struct Case {
        const char* name;
        Stream stream;
        int ejects;
    };
    const Case cases[] = {
        {"one page", Stream().pageStart().text(10, 10, "A"), 0},
        {"two pages", Stream().pageStart().text(10, 10, "A").pageStart().text(10, 10, "B"), 1},
        {"three pages", Stream().pageStart().pageStart().pageStart(), 2},
        {"first page done, then a page start", Stream().firstPageDone().pageStart(), 1},
        {"no page start", Stream().text(10, 10, "A"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(render(c.stream).ejects, c.ejects);
    }
    // a second stream of the same document goes on ejecting; after the document's end the first
    // page start ejects nothing again
    QImage image = page(300);
    TGraphicPrint renderer(&image);
    const Stream s = Stream().pageStart().text(10, 10, "A");
    renderer.setPageStream(s.data(), s.size());
    renderer.playPageStream();
    renderer.playPageStream();
    EXPECT_EQ(renderer.ejects(), 1);
    renderer.endDocument();
    renderer.playPageStream();
    EXPECT_EQ(renderer.ejects(), 1);
}

TEST_F(GraphicRender, TextCellsAlignmentsBackgroundsAndColours) {
    // font 0: Arial at 10 points with the report flag off is 8.7 points - big enough to see
    const int x = 200;
    struct Case {
        const char* name;
        int alignment;
        std::function<void(const QRect& ink)> check;
    };
    const Case cases[] = {
        {"left edge", 0, [&](const QRect& b) { EXPECT_NEAR(b.left(), x, 4); }},
        {"right edge", 1, [&](const QRect& b) { EXPECT_NEAR(b.right(), x, 6); }},
        {"centre", 2, [&](const QRect& b) { EXPECT_NEAR((b.left() + b.right()) / 2, x, 4); }},
        {"other values are the left edge", 7, [&](const QRect& b) { EXPECT_NEAR(b.left(), x, 4); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rendered r = render(Stream().font(0).text(100, x, "MMMM", c.alignment), 300, kFonts);
        const QRect b = inkBox(r.image);
        ASSERT_FALSE(b.isNull());
        c.check(b);
        // the cell's top is y; the text is centred vertically in it
        EXPECT_GE(b.top(), 100);
        EXPECT_LT(b.top(), 100 + 40);
    }
    // a start at or left of 0 after the adjustment becomes 0
    for (int alignment : {1, 2}) {
        const QRect b = inkBox(render(Stream().font(0).text(100, 5, "MMMM", alignment), 300, kFonts).image);
        EXPECT_LT(b.left(), 6) << alignment;
        EXPECT_GT(b.right(), 40) << alignment;
    }

    // background 2 fills the cell white over a black box; 1 draws over it
    const Stream under = Stream().box(90, 190, 200, 390, kNoColour);
    const QImage opaque = render(Stream(under).font(0).text(100, x, "MMMM", 0, 2), 300, kFonts).image;
    const QImage transparent = render(Stream(under).font(0).text(100, x, "MMMM", 0, 1), 300, kFonts).image;
    EXPECT_GT(inkCount(opaque, qRgb(255, 255, 255)), 400 * 400 - 110 * 200 + 1000);
    EXPECT_EQ(inkCount(transparent, qRgb(255, 255, 255)), 400 * 400 - 110 * 200);

    // a colour draws this text only; the marker keeps the pen
    const QImage coloured =
        render(Stream().font(0).text(50, 20, "MM", 0, 1, 0x000000ffu).text(200, 20, "MM", 0, 1, kNoColour), 300, kFonts)
            .image;
    const QRect red = inkBox(coloured, QRect(0, 0, 400, 150)), black = inkBox(coloured, QRect(0, 150, 400, 250));
    ASSERT_FALSE(red.isNull());
    ASSERT_FALSE(black.isNull());
    EXPECT_GT(inkCount(coloured, qRgb(255, 0, 0)), 50);
    EXPECT_GT(inkCount(coloured, qRgb(0, 0, 0)), 50);
    EXPECT_EQ(inkCount(render(Stream().font(0).text(200, 20, "MM"), 300, kFonts).image, qRgb(255, 0, 0)), 0);
}

TEST_F(GraphicRender, LinesFramesAndBoxes) {
    struct Case {
        const char* name;
        Stream stream;
        int dpi;
        QRect expected;  // the ink's box
        int pixels;      // how many pixels are inked
    };
    const Case cases[] = {
        {"line", Stream().line(10, 20, 110, 20), 300, QRect(20, 10, 1, 101), 101},
        {"frame, right and bottom exclusive", Stream().frame(50, 60, 100, 160), 300, QRect(60, 50, 100, 50),
         2 * 100 + 2 * 48},
        {"box", Stream().box(10, 10, 20, 30, kNoColour), 300, QRect(10, 10, 20, 10), 200},
        {"one-unit box at 600 dpi is one pixel", Stream().box(10, 10, 11, 11, kNoColour), 600, QRect(20, 20, 1, 1), 1},
        {"two-unit box at 600 dpi", Stream().box(10, 10, 12, 12, kNoColour), 600, QRect(20, 20, 4, 4), 16},
        {"box mapping to no width at 100 dpi is widened", Stream().box(3, 3, 5, 5, kNoColour), 100, QRect(1, 1, 1, 1),
         1},
        {"frame at 150 dpi", Stream().frame(0, 0, 100, 100), 150, QRect(0, 0, 50, 50), 4 * 48 + 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = render(c.stream, c.dpi).image;
        EXPECT_EQ(inkBox(image), c.expected);
        EXPECT_EQ(image.width() * image.height() - inkCount(image, qRgb(255, 255, 255)), c.pixels);
    }
    const QImage green = render(Stream().box(0, 0, 10, 10, 0x0000ff00u).box(20, 0, 30, 10, 0x7f0000ffu)).image;
    EXPECT_EQ(inkCount(green, qRgb(0, 255, 0)), 100);
    EXPECT_GT(inkCount(green, qRgb(255, 128, 128)) + inkCount(green, qRgb(255, 127, 127)), 90)
        << "a top byte is the alpha";
}

TEST_F(GraphicRender, FontSelection) {
    auto height = [](const Stream& s, const std::string& fonts = kFonts) {
        return inkBox(render(s, 300, fonts).image).height();
    };
    const int small = height(Stream().font(0).text(50, 10, "H"));
    const int big = height(Stream().font(1).text(50, 10, "H"));
    EXPECT_NEAR(big, 2 * small, 4);
    EXPECT_NEAR(small, 8.7 * 300 / 72 * 0.72, 6) << "Arial capital height at 8.7 points";
    struct Case {
        const char* name;
        Stream stream;
        int expected;
    };
    const Case cases[] = {
        {"size 0 is unusable", Stream().font(1).font(2).text(50, 10, "H"), big},
        {"number past the table", Stream().font(1).font(4).text(50, 10, "H"), big},
        {"negative number", Stream().font(1).font(-1).text(50, 10, "H"), big},
        {"later selection", Stream().font(1).font(0).text(50, 10, "H"), small},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(height(c.stream), c.expected);
    }
    // a table that is not a whole number of records: the part left over is no font
    EXPECT_EQ(height(Stream().font(0).font(1).text(50, 10, "H"), kFonts.substr(0, 44 + 43)), small);
}

TEST_F(GraphicRender, ImagesOfTheRepository) {
    TImageRepository* images = imageRepository();
    ASSERT_NE(images, nullptr);
    const QByteArray red = pngBytes(10, 10, Qt::red);
    images->storeImage(red.constData(), static_cast<int>(red.size()), QStringLiteral("gp-red.png"), 0);
    const std::string table = pagestream::imageRecord("gp-red.png") + pagestream::imageRecord("gp-missing.png") +
                              pagestream::imageRecord("logokorva.bmp");
    struct Case {
        const char* name;
        Stream stream;
        std::string table;
        QRect expected;
    };
    const Case cases[] = {
        {"scaled", Stream().image(0, 100, 50, 40, 60), table, QRect(50, 100, 60, 40)},
        {"natural size when a side maps to 0", Stream().image(0, 100, 50, 0, 60), table, QRect(50, 100, 10, 10)},
        {"not loadable", Stream().image(1, 100, 50, 40, 60), table, QRect()},
        {"number past the table", Stream().image(3, 100, 50, 40, 60), table, QRect()},
        {"negative number", Stream().image(-1, 100, 50, 40, 60), table, QRect()},
        {"empty table", Stream().image(0, 100, 50, 40, 60), std::string(), QRect()},
        {"built-in image", Stream().image(2, 10, 10, 30, 30), table, QRect(10, 10, 30, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = render(c.stream, 300, {}, c.table).image;
        const QRect b = inkBox(image);
        if (std::string(c.name) == "built-in image") {
            EXPECT_TRUE(c.expected.contains(b) && !b.isNull()) << b.x() << ',' << b.y() << ' ' << b.width();
        } else {
            EXPECT_EQ(b, c.expected);
            if (!b.isNull()) EXPECT_EQ(image.pixel(b.center()), qRgb(255, 0, 0));
        }
    }
}

TEST_F(GraphicRender, SkippedBytesAndTruncatedRecords) {
    const Stream boxes = Stream().box(0, 0, 10, 10, kNoColour).raw("Z\x01").box(20, 0, 30, 10, kNoColour);
    EXPECT_EQ(inkCount(render(boxes).image, qRgb(0, 0, 0)), 200);
    // the walk stops at a record that does not fit: what came before is drawn
    const std::string whole = Stream(boxes).box(40, 0, 50, 10, kNoColour).bytes();
    for (size_t cut = 1; cut < 13; ++cut) {
        Stream truncated;
        truncated.raw(whole.substr(0, whole.size() - cut));
        EXPECT_EQ(inkCount(render(truncated).image, qRgb(0, 0, 0)), 200) << cut;
    }
    Stream negative;
    negative.raw(Stream().box(0, 0, 10, 10, kNoColour).text(5, 5, "", 0, 1, kNoColour, -1).bytes());
    negative.box(20, 0, 30, 10, kNoColour);
    EXPECT_EQ(inkCount(render(negative).image, qRgb(0, 0, 0)), 100);
}

TEST_F(GraphicRender, EmptyStreamIsAnAssertion) {
    QImage image = page(300);
    TGraphicPrint renderer(&image);
    EXPECT_THROW(renderer.setPageStream(nullptr, 0), std::exception);
    EXPECT_THROW(renderer.playPageStream(), std::exception);
    // a painter that does not begin draws nothing and says so
    QImage null;
    TGraphicPrint unpaintable(&null);
    const Stream one = Stream().pageStart();
    unpaintable.setPageStream(one.data(), one.size());
    EXPECT_FALSE(unpaintable.playPageStream());
    // without a device there is nothing to draw on
    TGraphicPrint none;
    const Stream s = Stream().pageStart();
    none.setPageStream(s.data(), s.size());
    EXPECT_FALSE(none.playPageStream());
}

TEST_F(GraphicRender, PageViewZoomAndHighlights) {
    QWidget widget;
    widget.resize(600, 600);
    auto view = TGraphicPrint::forPageView(&widget);
    const int dpi = widget.logicalDpiX();
    EXPECT_EQ(view->metrics()[TGraphicPrint::DpiX], dpi);
    EXPECT_EQ(view->metrics()[TGraphicPrint::OffsetX], 0);
    const std::string fonts = pagestream::fontRecord("Arial", 1000);
    view->setFonts(reinterpret_cast<const uint8_t*>(fonts.data()), static_cast<uint32_t>(fonts.size()));
    for (int zoom : {100, 50, 200}) {
        SCOPED_TRACE(zoom);
        view->setZoom(zoom);
        const Stream s = Stream().pageStart().box(300, 300, 600, 600, kNoColour);
        view->setPageStream(s.data(), s.size());
        QImage image(600, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        ASSERT_TRUE(view->playPageStream(&p));
        p.end();
        const int left = graphicstream::pageViewPixels(300, dpi, zoom, true);
        const int top = graphicstream::pageViewPixels(300, widget.logicalDpiY(), zoom, false);
        EXPECT_EQ(inkBox(image), QRect(QPoint(left, top), QPoint(graphicstream::pageViewPixels(600, dpi, zoom, true) - 1,
                                                               graphicstream::pageViewPixels(600, widget.logicalDpiY(), zoom, false) - 1)));
    }
    // highlights: yellow boxes under each match, overlapping ones included; counts per page
    view->setZoom(100);
    const Stream s = Stream()
                         .pageStart()
                         .font(0)
                         .text(30, 30, "banana")
                         .pageStart()
                         .text(30, 30, "ANANAS e ana")
                         .pageStart();
    view->setPageStream(s.data(), s.size());
    EXPECT_TRUE(view->highlightCounts().empty());
    view->setHighlight(QStringLiteral("ana"));
    EXPECT_EQ(view->highlightCounts(), (std::vector<int>{2, 3, 0}));
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    view->playPageStream(&p);
    p.end();
    EXPECT_GT(inkCount(image, qRgb(255, 255, 0)), 50);
    view->setHighlight(QString());
    EXPECT_EQ(view->highlightCounts(), (std::vector<int>{2, 3, 0})) << "an empty text keeps the list";
    // the page view measures nothing: it has no printer
    graphicstream::sFont font;
    font.setName("Arial");
    font.setSize(10);
    EXPECT_EQ(view->textWidth(QStringLiteral("abc"), font), 0);
}

TEST_F(GraphicRender, DeviceMetricsAndMeasuring) {
    QImage image = page(300, 600);
    TGraphicPrint renderer(&image);
    const auto& m = renderer.metrics();
    EXPECT_EQ(m[TGraphicPrint::DpiX], 300);
    EXPECT_EQ(m[TGraphicPrint::DpiY], 300);
    EXPECT_EQ(m[TGraphicPrint::HeightPixels], 600);
    EXPECT_EQ(m[TGraphicPrint::WidthPixels], 600);
    EXPECT_EQ(m[TGraphicPrint::HeightMM], 51);
    EXPECT_EQ(m[TGraphicPrint::OffsetX], 0);
    graphicstream::sFont font;
    font.setName("Arial");
    font.setSize(10);
    EXPECT_EQ(renderer.textWidth(QString(), font), 1);
    const int abc = renderer.textWidth(QStringLiteral("abc"), font);
    EXPECT_GT(abc, 0);
    std::vector<int> widths;
    renderer.fontWidths(font, widths);
    ASSERT_EQ(widths.size(), 254u);
    EXPECT_EQ(widths['a' - 1] + widths['b' - 1] + widths['c' - 1], abc);
    font.setSize(20);
    EXPECT_NEAR(renderer.textWidth(QStringLiteral("abc"), font), 2 * abc, 3);
    EXPECT_GT(renderer.textHeight(QStringLiteral("x"), font), 0);
}

TEST(GraphicPaper, CodesToPageSizes) {
    struct Case {
        int code;
        int windowsCode;  // what the utilities' mapping gives back
    };
    const Case cases[] = {{1, 1}, {2, 1}, {18, 1}, {3, 3}, {4, 4}, {5, 5}, {7, 7}, {8, 8}, {9, 9}, {10, 9},
                          {11, 11}, {12, 12}, {13, 13}, {20, 20}};
    for (const auto& c : cases) {
        QPageSize size;
        ASSERT_TRUE(TGraphicPrint::paperSizeFor(c.code, &size)) << c.code;
        EXPECT_EQ(windowsPaperCode(size), c.windowsCode) << c.code;
    }
    QPageSize folio;
    ASSERT_TRUE(TGraphicPrint::paperSizeFor(14, &folio));
    EXPECT_EQ(folio.id(), QPageSize::Folio);
    for (int code : {-1, 0, 6, 15, 19, 21, 256}) {
        QPageSize size;
        EXPECT_FALSE(TGraphicPrint::paperSizeFor(code, &size)) << code;
    }
}

} // namespace
