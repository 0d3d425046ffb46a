// The graphic page stream's records as the walk reads them from server blocks (well-formed,
// skipped bytes, truncated and malformed records), the font and image tables, the font-size rule
// on printers and in the page view, the unit mapping, and the highlight counting per page.
#include "lib_graphicprint/graphicstream.h"
#include "lib_base/assertion.h"
#include "tests/support/pagestream.h"

#include <gtest/gtest.h>

#include <sstream>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace lib_graphicprint_graphicstream_test {

using namespace graphicstream;
using pagestream::Stream;

namespace {

// The records a block walks to, one word each, and whether the walk went to the end.
std::string walked(const std::string& block, bool* complete = nullptr) {
    std::ostringstream out;
    const bool whole = walk(reinterpret_cast<const uint8_t*>(block.data()), block.size(), [&](const Record& r) {
        if (!out.str().empty()) out << ' ';
        switch (r.op) {
        case 0: out << '.'; break;
        case 'C': case 'D': out << r.op; break;
        case 'E':
            out << "E(" << r.y << ',' << r.x << ',' << int(r.alignment) << ',' << r.background << ',' << std::hex
                << r.colour << std::dec << ",'" << r.text << "')";
            break;
        case 'H': out << "H(" << r.number << ')'; break;
        case 'J': out << "J(" << r.number << ',' << r.y << ',' << r.x << ',' << r.y2 << ',' << r.x2 << ')'; break;
        default: out << r.op << '(' << r.y << ',' << r.x << ',' << r.y2 << ',' << r.x2 << ',' << std::hex << r.colour
                     << std::dec << ')';
        }
    });
    if (complete) *complete = whole;
    return out.str();
}

struct WalkCase {
    const char* name;
    std::string block;
    const char* records;
    bool complete;
};

TEST(GraphicStream, WalkTable) {
    const std::string full = Stream().pageStart().text(10, 20, "Ola").bytes();
    const std::vector<WalkCase> cases = {
        {"empty", "", "", true},
        {"two pages", Stream().pageStart().text(1, 2, "A").pageStart().text(3, 4, "B").bytes(),
         "C E(1,2,0,1,20000000,'A') C E(3,4,0,1,20000000,'B')", true},
        {"first page done", Stream().firstPageDone().pageStart().bytes(), "D C", true},
        {"text stops at its NUL, record keeps N + 1 bytes",
         Stream().text(5, 6, std::string("AB\0CD", 5)).pageStart().bytes(), "E(5,6,0,1,20000000,'AB') C", true},
        {"text fields", Stream().text(-3, 300, "x", 2, 2, 0x00ff0000u).bytes(), "E(-3,300,2,2,ff0000,'x')", true},
        {"line frame box", Stream().line(1, 2, 3, 4).frame(5, 6, 7, 8).box(9, 10, 11, 12, 0x20000000u).bytes(),
         "F(1,2,3,4,0) G(5,6,7,8,0) I(9,10,11,12,20000000)", true},
        {"font numbers are signed bytes", Stream().font(3).font(-1).bytes(), "H(3) H(-1)", true},
        {"image", Stream().image(2, 10, 20, 30, 40).bytes(), "J(2,10,20,30,40)", true},
        {"unknown byte skipped", Stream().pageStart().raw("Z").text(1, 1, "A").bytes(),
         "C . E(1,1,0,1,20000000,'A')", true},
        {"lower-case and control bytes skipped", std::string("c\x01\xff", 3) + "D", ". . . D", true},
        {"truncated line", Stream().pageStart().line(1, 2, 3, 4).bytes().substr(0, 6), "C", false},
        {"truncated text header", full.substr(0, 10), "C", false},
        {"text shorter than its N", full.substr(0, full.size() - 1), "C", false},
        {"negative text length", Stream().pageStart().text(1, 1, "", 0, 1, 0x20000000u, -5).pageStart().bytes(), "C",
         false},
        {"huge text length", Stream().text(1, 1, "AB", 0, 1, 0x20000000u, 2).bytes().substr(0, 16) + "\xff\xff\xff\x7f" + "AB",
         "", false},
        {"opcode as the last byte", Stream().pageStart().raw("I").bytes(), "C", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool complete = false;
        EXPECT_EQ(walked(c.block, &complete), c.records);
        EXPECT_EQ(complete, c.complete);
    }
}

TEST(GraphicStream, FontRecords) {
    const std::string table = pagestream::fontRecord("Arial", 10, true, false, true) +
                              pagestream::fontRecord(std::string(33, 'N'), -12) + std::string(12, 'x');
    EXPECT_EQ(fontCount(table.size()), 2);  // the last 12 bytes are ignored
    const sFont a = sFont::fromRecord(reinterpret_cast<const uint8_t*>(table.data()));
    EXPECT_EQ(a.name(), "Arial");
    EXPECT_EQ(a.size(), 10);
    EXPECT_TRUE(a.bold());
    EXPECT_FALSE(a.underline());
    EXPECT_TRUE(a.italic());
    // a name that fills its field has no NUL: it ends at the field
    const sFont b = sFont::fromRecord(reinterpret_cast<const uint8_t*>(table.data()) + 44);
    EXPECT_EQ(b.name(), std::string(33, 'N'));
    EXPECT_EQ(b.size(), -12);

    sFont made;
    made.setName(std::string(33, 'F'));
    made.setSize(-7);
    made.setStyle(false, true, false);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(made.bytes), 44),
              pagestream::fontRecord(std::string(33, 'F'), -7, false, true, false));
    try {
        made.setName(std::string(34, 'F'));
        FAIL() << "a face name over its field";
    } catch (const tAssertException& e) {
        EXPECT_STREQ(e.text(), "sFont:setName()");
        EXPECT_STREQ(e.file(), "zrprinterstructs");
    }
}

TEST(GraphicStream, ImageNamesStayInTheirField) {
    std::string table = pagestream::imageRecord("logo.png") + pagestream::imageRecord(std::string(300, 'L'));
    // bytes before the name field are not the name
    table.replace(0, 5, "XXXXX");
    EXPECT_EQ(imageCount(table.size() + 523), 2);
    const auto* bytes = reinterpret_cast<const uint8_t*>(table.data());
    EXPECT_EQ(imageName(bytes, 0), "logo.png");
    EXPECT_EQ(imageName(bytes, 1), std::string(260, 'L'));
}

TEST(GraphicStream, PrinterFontSizeTable) {
    struct Case {
        int size;
        bool report;
        double factor;
        double points;
    };
    const Case cases[] = {
        {1, false, 0, 0.1},     {7, false, 0, 6.1},     {-7, false, 0, 6.1},   {8, false, 0, 6.7},
        {9, false, 0, 7.9},     {10, false, 0, 8.7},    {11, false, 0, 9.7},   {12, false, 0, 10.3},
        {13, false, 0, 11.3},   {14, false, 0, 12.0},   {15, false, 0, 13.0},  {16, false, 0, 13.8},
        {17, false, 0, 14.7},   {18, false, 0, 15.6},   {19, false, 0, 16.6},  {20, false, 0, 17.4},
        {21, false, 0, 18.4},   {22, false, 0, 19.2},   {40, false, 0, 37.2},  {10, false, 1.5, 10.0},
        {10, false, -1, 8.7},   {1000, true, 0, 720.0}, {-250, true, 1.5, 180.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_NEAR(pointSize(c.size, Target::Printer, 100, c.report, c.factor), c.points, 1e-9);
    }
    // the page view scales by its zoom whatever the flags say
    EXPECT_NEAR(pointSize(1000, Target::PageView, 100, true, 1.5), 720.0, 1e-9);
    EXPECT_NEAR(pointSize(-1000, Target::PageView, 50, false, 0), 360.0, 1e-9);
    EXPECT_NEAR(pointSize(900, Target::PageView, 150, false, 0), 972.0, 1e-9);
}

TEST(GraphicStream, UnitMappingTable) {
    struct Case {
        int v, dpi, zoom;
        int printer, pageViewX, pageViewY;
    };
    const Case cases[] = {
        {300, 96, 100, 96, 107, 90},   {300, 300, 100, 300, 334, 284}, {300, 96, 200, 96, 214, 180},
        {300, 96, 50, 96, 53, 45},     {1, 96, 100, 0, 0, 0},          {-300, 96, 100, -96, -107, -90},
        {2970, 120, 75, 1188, 993, 845}, {300, 60, 100, 60, 66, 56},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " at " << c.dpi << " dpi, zoom " << c.zoom);
        EXPECT_EQ(printerPixels(c.v, c.dpi), c.printer);
        EXPECT_EQ(pageViewPixels(c.v, c.dpi, c.zoom, true), c.pageViewX);
        EXPECT_EQ(pageViewPixels(c.v, c.dpi, c.zoom, false), c.pageViewY);
    }
}

TEST(GraphicStream, HighlightCountsPerPage) {
    const Stream s = Stream()
                         .text(0, 0, "before the first page")
                         .pageStart()
                         .text(0, 0, "Total TOTAL")
                         .text(0, 0, "subtotal")
                         .pageStart()
                         .text(0, 0, "ANANA")
                         .line(0, 0, 1, 1)
                         .pageStart()
                         .pageStart()
                         .text(0, 0, "nada");
    EXPECT_EQ(highlightCounts(s.data(), s.size(), QStringLiteral("total")), (std::vector<int>{3, 0, 0, 0}));
    // overlapping matches count, case does not matter
    EXPECT_EQ(highlightCounts(s.data(), s.size(), QStringLiteral("ana")), (std::vector<int>{0, 2, 0, 0}));
    std::vector<int> starts;
    EXPECT_EQ(occurrences(QStringLiteral("aNaNa"), QStringLiteral("ANA"), &starts), 2);
    EXPECT_EQ(starts, (std::vector<int>{0, 2}));
    EXPECT_EQ(occurrences(QStringLiteral("aaaa"), QStringLiteral("aa")), 3);
    EXPECT_EQ(occurrences(QStringLiteral("abc"), QString()), 0);
}

} // namespace

}  // namespace lib_graphicprint_graphicstream_test
