// The line printer's say-text sequences (fields, fragments, the parameters' question mark) and the
// layout a page format gives on a printer, from the printer's resolution and printable area.
#include "lib_graphicprint/lineprint.h"

#include <gtest/gtest.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace lib_graphicprint_lineprint_test {

namespace {

using namespace lineprint;

QString esc(int code, int part) {
    return sequence(code, part);
}

TEST(LinePrintText, SequencesAreThreeCharactersOfTheirValues) {
    EXPECT_EQ(sequence(ReportLogo, 1), QString::fromLatin1("\x1b\x0e\x01"));
    EXPECT_TRUE(holds(QStringLiteral("abc") + esc(Hidden, 1), Hidden, 1));
    EXPECT_FALSE(holds(QStringLiteral("abc\x1b\x10"), Hidden, 1));  // cut short
    // digits are not codes
    EXPECT_FALSE(holds(QStringLiteral("\x1b" "51"), ThinRule, 1));
}

TEST(LinePrintText, FieldsInOrderAndAnOpenOneRunsToTheEnd) {
    const QString text = QStringLiteral("x") + esc(Field, 1) + QStringLiteral("Page 1") + esc(Field, 2) +
                         QStringLiteral(" - ") + esc(Field, 1) + QStringLiteral("Title") + esc(Field, 2) +
                         esc(Field, 1) + QStringLiteral("open");
    EXPECT_EQ(fields(text), (QStringList{"Page 1", "Title", "open"}));
    EXPECT_TRUE(fields(QStringLiteral("no fields")).isEmpty());
}

TEST(LinePrintText, Fragments) {
    const QString text = esc(LeftAligned, 1) + QStringLiteral(" Left ") + esc(LeftAligned, 2) + esc(Centred, 1) +
                         QStringLiteral("Middle") + esc(Centred, 2) + esc(RightAligned, 1) + QStringLiteral("Right");
    bool found = false;
    EXPECT_EQ(fragment(text, LeftAligned, &found), " Left ");
    EXPECT_TRUE(found);
    EXPECT_EQ(fragment(text, Centred), "Middle");
    EXPECT_EQ(fragment(text, RightAligned), "Right");
    EXPECT_EQ(fragment(QStringLiteral("plain"), Centred, &found), "");
    EXPECT_FALSE(found);
}

TEST(LinePrintText, ParameterFieldsGetOneBlankBeforeTheirMark) {
    const struct {
        const char* field;
        const char* drawn;
    } cases[] = {
        {"Empresa?", "Empresa ?"},        // the mark right after the last word
        {"Filial ?", "Filial ?"},         // already a blank and a mark: unchanged
        {"  Data?  ", "Data ?"},          // trimmed
        {"De? Ate?", "De Ate? ?"},        // only the first mark moves
        {"Sem marca", "Sem marca"},       // no mark: as it is
    };
    for (const auto& c : cases) EXPECT_EQ(parameterField(QString::fromUtf8(c.field)), c.drawn) << c.field;
}

TEST(LinePrintLayout, FormatsByName) {
    const struct {
        const char* name;
        int fixed, proportional;
        bool landscape;
        int columns;
    } cases[] = {
        {"132P", 6, 8, false, 132}, {"220L", 7, 9, true, 220}, {"132L", 7, 8, true, 132},
        {"80", 11, 11, false, 80},  {"", 11, 11, false, 80},   {"132p", 11, 11, false, 80},
    };
    for (const auto& c : cases) {
        const Format& f = formatFor(QString::fromLatin1(c.name));
        EXPECT_EQ(f.fixedPoints, c.fixed) << c.name;
        EXPECT_EQ(f.proportionalPoints, c.proportional) << c.name;
        EXPECT_EQ(f.landscape, c.landscape) << c.name;
        EXPECT_EQ(f.columns, c.columns) << c.name;
    }
}

TEST(LinePrintLayout, LineHeightColumnsAndMargins) {
    // A4 at 600 dpi with a quarter-inch unprintable border: paper 4961 x 7016, page inset 150.
    const QRect paper(0, 0, 4961, 7016), page(150, 150, 4661, 6716);
    const struct {
        const char* format;
        int dpi, margin;
        int lineHeight, leftMargin, topMargin, columnWidth;
    } cases[] = {
        // line height floor(600 x 0.13333) = 79; top (600*100/240)*65/100 - 150 = 12
        {"132P", 600, 0, 79, 0, 12, 4661 / 135},
        // left margin (600*2*60/240)*65/100 = 195
        {"132P", 600, 2, 79, 195, 12, (4661 - 195) / 135},
        {"220L", 600, 0, 67, 0, 12, 4661 / 225},
        {"80", 600, 0, 96, 0, 12, 4661 / 82},
        // at 300 dpi the same inch-based border: the top margin does not go below 0
        {"80", 300, 1, 48, 48, 0, (2330 - 48) / 82},
    };
    for (const auto& c : cases) {
        const int res = c.dpi;
        const QRect pg = c.dpi == 600 ? page : QRect(75, 100, 2330, 3358);
        const QRect pp = c.dpi == 600 ? paper : QRect(0, 0, 2480, 3508);
        const Layout l = layoutFor(formatFor(QString::fromLatin1(c.format)), c.dpi, c.dpi, res, c.margin, pg, pp);
        EXPECT_EQ(l.lineHeight, c.lineHeight) << c.format << " " << c.dpi;
        EXPECT_EQ(l.leftMargin, c.leftMargin) << c.format << " " << c.dpi;
        EXPECT_EQ(l.topMargin, c.topMargin) << c.format << " " << c.dpi;
        EXPECT_EQ(l.columnWidth, c.columnWidth) << c.format << " " << c.dpi;
        EXPECT_EQ(l.totalWidth, c.columnWidth * formatFor(QString::fromLatin1(c.format)).columns);
    }
}

TEST(LinePrintLayout, RuleWidths) {
    EXPECT_EQ(ruleWidth(true, 1200), 19);   // (6*1200/240)*65/100
    EXPECT_EQ(ruleWidth(false, 1200), 13);  // (4*1200/240)*65/100
    EXPECT_EQ(ruleWidth(false, 100), 0);
}

} // namespace

}  // namespace lib_graphicprint_lineprint_test
