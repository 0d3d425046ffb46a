// The 4GL display helpers: number fitting, colour codes, icon names and newline expansion.
#include "lib_base/stringz.h"
#include "remote/4gl/display4gl.h"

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
