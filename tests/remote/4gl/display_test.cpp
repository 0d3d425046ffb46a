// The 4GL display helpers: number fitting, colour codes, icon names and newline expansion; the 4GL
// message box's text.
#include "windowstest.h"

#include "lib_base/bounds.h"
#include "lib_base/stringz.h"
#include "remote/4gl/display4gl.h"
#include "remote/4gl/messagebox4gl.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <string>

TEST(FourGLDisplay, NumbersFitTheirWidth) {
    const struct {
        const char* text;
        int width;
        const char* fitted;
    } cases[] = {
        {"12345.67", 4, "****"}, {"123.45", 4, "123"},  {"123.45", 5, "123.4"}, {"12345", 3, "****"},
        {"   12", 3, " 12"},     {"123,45", 4, "123"},  {"12", 5, "12"},        {"1234.5", 6, "1234.5"},
    };
    for (const auto& c : cases) {
        tString t(c.text);
        fitNumberToWidth(t, c.width);
        EXPECT_STREQ(t.c_str(), c.fitted) << c.text << " in " << c.width;
    }
}

TEST(FourGLDisplay, ColourCodesAndIconNames) {
    const struct {
        int code;
        QColor colour;
    } colours[] = {{1, Qt::white},          {2, QColor(255, 255, 0)}, {3, QColor(255, 0, 255)}, {4, QColor(255, 0, 0)},
                   {5, QColor(0, 255, 255)}, {6, QColor(0, 255, 0)}, {7, QColor(0, 0, 255)},   {8, Qt::black},
                   {9, QColor(1, 2, 3)},     {0, QColor(1, 2, 3)}};
    for (const auto& c : colours) {
        QColor colour(1, 2, 3);
        t4JSColorCode(c.code, colour);
        EXPECT_EQ(colour, c.colour) << c.code;
    }
    const std::pair<const char*, int> icons[] = {{"INFO", 1},  {"exclamation", 2}, {"Stop", 3},
                                                 {"QUESTION", 4}, {"", 0},         {"WARN", 0}};
    for (const auto& i : icons) EXPECT_EQ(messageBoxIconCode(QString::fromLatin1(i.first)), i.second) << i.first;
}

TEST(FourGLDisplay, NewlineEscapesKeepTheLength) {
    tString t("a\\nb\\n\\x");
    expandNewlineEscapes(t);
    EXPECT_EQ(std::string(t.c_str(), t.Length()), std::string("a\n b\n \\x"));
}

// The 4GL message box's text label: each line of the text a row, at least three rows high, as wide as
// its longest row at 7 pixels a character; a line wider than the box's bound goes on over the rows
// after it (broken anywhere, a 4GL screen's 24 rows at most), and the rows end where the bound does.
TEST(FourGLDisplay, MessageBoxTextTakesTheRowsItsBoundHolds) {
    testApp();
    // The widest row: the window bound less the icon, the margins and the label's own 10 pixels.
    constexpr int kColumns = (lfbounds::kMaxWindowExtent - 70 - 10 - 10) / 7;
    constexpr int kRows = (lfbounds::kMaxWindowExtent - 31 - 40 - 10) / 19;
    const QString wide(kColumns, 'a');
    const struct {
        const char* what;
        QString text;
        QStringList rows;
    } cases[] = {
        {"one line", "Confirma?", {"Confirma?"}},
        {"escaped lines", "linha um\\nlinha dois", {"linha um", "linha dois"}},
        {"as wide as the bound", wide, {wide}},
        {"a word wider", wide + "bcd\\nfim", {wide, "bcd", "fim"}},
        {"a word of many rows", QString(3 * kColumns + 2, 'w'),
         {QString(kColumns, 'w'), QString(kColumns, 'w'), QString(kColumns, 'w'), "ww"}},
    };
    for (const auto& c : cases) {
        t4JSMessageBox box(0);
        box.setText(c.text);
        EXPECT_EQ(box.textLabel()->text().split("\r\n"), c.rows) << c.what;
        qsizetype longest = 0;
        for (const QString& row : c.rows) longest = std::max(longest, row.size());
        EXPECT_EQ(box.textLabel()->width(), longest * 7 + 10) << c.what;
        EXPECT_EQ(box.textLabel()->height(), std::max<qsizetype>(3, c.rows.size()) * 19) << c.what;
    }
    // A word of a million characters: a 4GL screen's 24 rows of it, and the line after it. A million
    // characters in lines as wide as a row: the rows the bound holds.
    t4JSMessageBox word(0);
    word.setText(QString(1000000, 'w') + "\\nConfirma?");
    QStringList rows = word.textLabel()->text().split("\r\n");
    ASSERT_EQ(rows.size(), 25);
    EXPECT_EQ(rows.front(), QString(kColumns, 'w'));
    EXPECT_EQ(rows.back(), "Confirma?");
    QString lines;
    while (lines.size() < 1000000) lines += QString(kColumns, 'w') + "\\n";
    t4JSMessageBox box(0);
    box.setText(lines);
    rows = box.textLabel()->text().split("\r\n");
    EXPECT_EQ(rows.size(), kRows);
    EXPECT_LE(box.textLabel()->x() + box.textLabel()->width(), lfbounds::kMaxWindowExtent);
    EXPECT_LE(box.textLabel()->y() + box.textLabel()->height(), lfbounds::kMaxWindowExtent);
}
