// The picture engine as the edit field drives it: a picture, a starting value and a key sequence
// give the text shown while editing, the text shown without focus, the value read back and the
// cursor.
//
// Key sequences: plain characters are typed at the cursor (insert mode); "{put}" switches to
// overwrite mode, "{ins}" back; "{del}" deletes at the cursor, "{bs}" is a backspace; "{p<n>}" puts
// the cursor at position n. The cursor starts at the home position.
#include "lib_base/appseam.h"
#include "lib_base/assertion.h"
#include "lib_base/datefunc.h"
#include "lib_base/getsys.h"
#include "lib_base/memory.h"
#include "lib_base/picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Result {
    std::string edit;
    std::string display;
    int cursor = 0;
};

// Runs the key sequence; then takes the edit text (what the focused field shows), the display
// text (after the field is left) and leaves the value to the caller.
Result run(TGetSys& get, const char* keys) {
    int pos = 0;
    get.GetHomePos(pos);
    bool insert = true;
    for (const char* k = keys; *k;) {
        if (*k == '{') {
            const char* end = std::strchr(k, '}');
            const std::string op(k + 1, end);
            if (op == "put") insert = false;
            else if (op == "ins") insert = true;
            else if (op == "del") get.DeleteChar(pos);
            else if (op == "bs") get.BackSpace(pos);
            else if (op[0] == 'p') pos = std::atoi(op.c_str() + 1);
            else ADD_FAILURE() << "unknown key " << op;
            k = end + 1;
            continue;
        }
        if (insert) get.InsertChar(*k, pos);
        else get.PutChar(*k, pos);
        ++k;
    }
    Result r;
    char buf[1024];
    get.GetEditText(buf, sizeof buf);
    r.edit = buf;
    get.GetDisplayText(buf, sizeof buf);
    r.display = buf;
    r.cursor = pos;
    return r;
}

struct CodePage {
    explicit CodePage(int id) : saved(threadCodePage()) { setThreadCodePage(id); }
    ~CodePage() { setThreadCodePage(saved); }
    int saved;
};

// ---- character pictures ----

struct TextCase {
    const char* name;
    const char* picture;
    const char* value;
    const char* keys;
    const char* edit;
    const char* display;
    const char* result;
    int cursor;
    int codePage = CodePageWestern;
    char mask = 0;
    bool keepAccents = false;
    bool password = false;
};

const TextCase kTextCases[] = {
    {"upper function", "@!", "     ", "abc", "ABC  ", "ABC  ", "ABC  ", 3},
    {"upper template", "!!!", "", "a1", "A1 ", "A1 ", "A1 ", 2},
    {"date-like typing", "99/99", "", "123", "12/3 ", "12/3 ", "12/3 ", 4},
    {"backspace", "99/99", "", "123{bs}", "12/  ", "12/  ", "12/  ", 2},
    {"backspace over a literal", "99/99", "", "123{p3}{bs}", "13/  ", "13/  ", "13/  ", 1},
    {"insert shifts right", "99/99", "12/34", "{p0}5", "51/23", "51/23", "51/23", 1},
    {"overwrite", "XXX", "abc", "{put}xy", "xyc", "xyc", "xyc", 2},
    {"letters refuse digits", "AAA", "", "a1b", "ab ", "ab ", "ab ", 2},
    {"letters and digits refuse '-'", "NNN", "", "a-1", "a1 ", "a1 ", "a1 ", 2},
    {"digit cells take '-'", "999", "", "-1x", "-1 ", "-1 ", "-1 ", 2},
    {"'#' takes blanks", "###", "", "1 2", "1 2", "1 2", "1 2", 3},
    {"lower-case cells refuse all", "xan", "", "a1", "   ", "   ", "   ", 0},
    {"delete moves the rest left", "XXX", "ABC", "{del}", "BC ", "BC ", "BC ", 0},
    {"delete skips literals", "99-99", "12-34", "{p1}{del}", "13-4 ", "13-4 ", "13-4 ", 1},
    {"R keeps the digits only", "@R (999) 999-9999", "1234567890", "", "(123) 456-7890", "(123) 456-7890", "1234567890", 1},
    {"R typing", "@R (999) 999-9999", "", "5551234567", "(555) 123-4567", "(555) 123-4567", "5551234567", 14},
    {"without R the literals belong to the value", "(999) 999-9999", "(123) 456-7890", "", "(123) 456-7890",
     "(123) 456-7890", "(123) 456-7890", 1},
    {"mask character", "XXXXXX", "", "abc", "***   ", "***   ", "abc   ", 3, CodePageWestern, '*'},
    {"mask overwrites instead of inserting", "XXXX", "ab", "x", "**  ", "**  ", "xb  ", 1, CodePageWestern, '*'},
    {"right-to-left entry", "@< XXXXX", "", "abc", "  abc", "  abc", "  abc", 5},
    {"scroll width", "@S3", "abcdef", "x", "xabcde", "xabcde", "xabcde", 1},
    {"value template", "@I", "@3-@2", "12", "12\xB7-\xB7\xB7", "12\xB7-\xB7\xB7", "12 -  ", 2},
    {"value template, bare @", "@I", "@-@10", "", "\xB7-\xB7\xB7\xB7\xB7\xB7\xB7\xB7\xB7\xB7\xB7",
     "\xB7-\xB7\xB7\xB7\xB7\xB7\xB7\xB7\xB7\xB7\xB7", " -          ", 0},
    {"value without marks", "@I", "ab", "", "ab", "ab", "ab", 0},
    {"@ without letters is no picture", "@ 999", "abcde", "", "abcde", "abcde", "abcde", 0},
    {"accents removed on load and typing", "XXX", "\xE1\xE7 ", "\xC9", "Eac", "Eac", "Eac", 1},
    {"accents kept", "XXX", "\xE1\xE7 ", "\xC9", "\xC9\xE1\xE7", "\xC9\xE1\xE7", "\xC9\xE1\xE7", 1, CodePageWestern, 0, true},
    {"Cyrillic keeps its letters", "XXX", "\xE1\xE7\xE3", "", "\xE1\xE7\xE3", "\xE1\xE7\xE3", "\xE1\xE7\xE3", 0,
     CodePageCyrillic},
    {"Western upper case", "@!", "\xE4\xFF\x9A\x9C\xF7", "", "\xC4\x9F\x8A\x8C\xF7", "\xC4\x9F\x8A\x8C\xF7",
     "\xC4\x9F\x8A\x8C\xF7", 0},
    {"Cyrillic upper case", "@!", "\xE0\xFF\xB8\xBC\x83\xA2", "", "\xC0\xDF\xA8\xA3\x81\xA1", "\xC0\xDF\xA8\xA3\x81\xA1",
     "\xC0\xDF\xA8\xA3\x81\xA1", 0, CodePageCyrillic},
    {"UTF-8 letters stay whole", "@!", "a\xC3\xA9\xE2\x82\xAC", "", "A\xC3\xA9\xE2\x82\xAC", "A\xC3\xA9\xE2\x82\xAC",
     "A\xC3\xA9\xE2\x82\xAC", 0, CodePageUtf8},
    {"password", "XXXX", "ab c", "{put}z", "xx x", "xx x", "xx x", 1, CodePageWestern, 0, false, true},
};

class TextPictures : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextPictures, KeysGiveTextsValueAndCursor) {
    const TextCase& c = GetParam();
    CodePage cp(c.codePage);
    char value[256];
    std::strcpy(value, c.value);
    TGetSys get;
    get.SetMaskChar(c.mask);
    get.SetKeepAccents(c.keepAccents);
    get.SetPassword(c.password);
    get.SetVar(value, 'C');
    get.SetPicture(c.picture);
    const Result r = run(get, c.keys);
    EXPECT_EQ(r.edit, c.edit);
    EXPECT_EQ(r.display, c.display);
    char out[256];
    get.GetValue(out, sizeof out);
    EXPECT_STREQ(out, c.result);
    EXPECT_EQ(r.cursor, c.cursor);
}

INSTANTIATE_TEST_SUITE_P(Table, TextPictures, ::testing::ValuesIn(kTextCases), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

// ---- numeric pictures ----

struct NumberCase {
    const char* name;
    const char* picture;
    double value;
    const char* keys;
    const char* edit;
    const char* display;
    double result;
    int cursor;
    int decimalMode = 0;
};

const NumberCase kNumberCases[] = {
    {"decimals", "999.99", 12.5, "", " 12.50", " 12.50", 12.5, 2},
    {"too large", "999.99", 1000, "", "***.**", "***.**", 1000, 2},
    {"rounding past the cells", "999.99", 999.996, "", "***.**", "***.**", 999.996, 2},
    {"negative", "999.99", -12.5, "", "-12.50", "-12.50", -12.5, 2},
    {"negative needs a position", "999.99", -100, "", "***.**", "***.**", -100, 2},
    {"small negative", "999.99", -1.5, "", " -1.50", "- 1.50", -1.5, 2},
    {"separators", "99,999", 1234, "", " 1,234", " 1,234", 1234, 5},
    {"separators before the digits blank", "99,999", 12, "", "    12", "    12", 12, 5},
    {"calculator entry", "999.99", 0, "123", "123.00", "123.00", 123, 3},
    {"point moves to the decimals", "999.99", 0, "123.4", "123.40", "123.40", 123.4, 5},
    {"comma moves to the decimals", "999.99", 0, "7,25", "  7.25", "  7.25", 7.25, 6},
    {"full integer part", "999.99", 0, "1234", "123.00", "123.00", 123, 6},
    {"integer template", "999", 0, "1234", "123", "123", 123, 3},
    {"minus clears and toggles", "999.99", 12.5, "-", "  0.00", "  0.00", 0, 2},
    {"minus then digits", "999.99", 12.5, "-5", " -5.00", "- 5.00", -5, 3},
    {"minus twice", "999.99", 12.5, "-5-7", "  7.00", "  7.00", 7, 3},
    {"negative integer part is one shorter", "999", 0, "-123", "-12", "-12", -12, 3},
    {"non-digits refused", "999.99", 0, "a+ ", "  0.00", "  0.00", 0, 2},
    {"delete at the sign clears it", "999.99", -12.5, "{p0}{del}", " 12.50", " 12.50", 12.5, 0},
    {"delete stays on its side of the point", "999.99", 123.45, "{p0}{del}", " 23.45", " 23.45", 23.45, 0},
    {"credit", "@C 999.99", 5, "", "  5.00 CR", "  5.00", 5, 2},
    {"debit", "@X 999.99", -5, "", "  5.00 DB", "- 5.00", -5, 2},
    {"brackets at the start", "@( 999.99", -5, "", "( 5.00)", "- 5.00", -5, 2},
    {"floating brackets", "@) 999.99", -5, "", " (5.00)", "- 5.00", -5, 2},
    {"Z on an empty number", "@Z 999.99", 12.5, "-", "   .  ", "   .  ", 0, 2},
    {"Z fills the decimals when typing", "@Z 999.99", 12.5, "-5", " -5.00", "- 5.00", -5, 3},
    {"E swaps separators", "@E 9,999.99", 1234.5, "", "1.234,50", "1.234,50", 1234.5, 4},
    {"E with decimal mode 2", "@E 9,999.99", 1234.5, "", "1 234,50", "1 234,50", 1234.5, 4, 2},
    {"E with decimal mode 1", "@E 9,999.99", 1234.5, "", "1,234.50", "1,234.50", 1234.5, 4, 1},
    {"right-to-left cents", "@< 999.99", 0, "123", "  1.23", "  1.23", 1.23, 6},
    {"template from the value", "", 12.5, "", "12.5", "12.5", 12.5, 1},
    {"template from a negative value", "", -12.5, "", "-12.5", "-12.5", -12.5, 2},
    {"template from a whole value", "", 1234, "9", "1234", "1234", 1234, 4},
    {"second point is a digit", "99.9.9", 0, "5.123", " 5.123", " 5.123", 5.123, 6},
};

class NumericPictures : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumericPictures, KeysGiveTextsValueAndCursor) {
    const NumberCase& c = GetParam();
    double value = c.value;
    TGetSys get;
    get.SetDecimalMode(c.decimalMode);
    get.SetVar(&value, 'N');
    get.SetPicture(c.picture);
    const Result r = run(get, c.keys);
    EXPECT_EQ(r.edit, c.edit);
    EXPECT_EQ(r.display, c.display);
    double out = -999;
    get.GetValue(&out, sizeof out);
    EXPECT_DOUBLE_EQ(out, c.result);
    EXPECT_EQ(r.cursor, c.cursor);
    EXPECT_EQ(value, c.value) << "the bound value is only read";
}

INSTANTIATE_TEST_SUITE_P(Table, NumericPictures, ::testing::ValuesIn(kNumberCases), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

// ---- date pictures ----

struct DateCase {
    const char* name;
    const char* picture;
    const char* format;
    bool fourDigit;
    int year, month, day; // the starting value (0, 0, 0: none)
    const char* keys;
    const char* edit;
    const char* display;
    int resultYear, resultMonth, resultDay;
    int cursor;
};

const DateCase kDateCases[] = {
    {"default format", "", "", false, 2015, 3, 14, "", "03/14/15", "03/14/15", 2015, 3, 14, 0},
    {"four-digit year", "", "", true, 2015, 3, 14, "", "03/14/2015", "03/14/2015", 2015, 3, 14, 0},
    {"day first, four year letters", "", "dd/mm/yyyy", false, 2015, 3, 14, "", "14/03/2015", "14/03/2015", 2015, 3, 14, 0},
    {"E puts the day first", "@E", "", false, 2015, 3, 14, "", "14/03/15", "14/03/15", 2015, 3, 14, 0},
    {"other separator", "", "dd.mm.yy", false, 1999, 12, 31, "", "31.12.99", "31.12.99", 1999, 12, 31, 0},
    {"year first", "", "yyyy-mm-dd", false, 2015, 3, 14, "{p8}{put}2", "2015-03-24", "2015-03-24", 2015, 3, 24, 9},
    {"typing", "", "dd/mm/yy", false, 0, 0, 0, "311215", "31/12/15", "31/12/15", 2015, 12, 31, 8},
    {"pivot: 15 is 2015", "", "dd/mm/yy", false, 0, 0, 0, "010115", "01/01/15", "01/01/15", 2015, 1, 1, 8},
    {"pivot: 55 is 1955", "", "dd/mm/yy", false, 0, 0, 0, "010155", "01/01/55", "01/01/55", 1955, 1, 1, 8},
    {"short year in a long field", "", "dd/mm/yyyy", false, 0, 0, 0, "010115", "01/01/2015", "01/01/2015", 2015, 1, 1, 8},
    {"single digits are padded", "", "dd/mm/yy", false, 0, 0, 0, "{put}5{p3}3{p6}0", "05/03/00", "05/03/00", 2000, 3, 5, 7},
    {"empty", "", "dd/mm/yy", false, 0, 0, 0, "", "  /  /  ", "  /  /  ", 0, 0, 0, 0},
    {"letters refused", "", "dd/mm/yy", false, 0, 0, 0, "a1", "01/  /00", "01/  /00", 0, 0, 0, 1},
    {"explicit template", "99/99/9999", "dd/mm/yyyy", false, 2001, 2, 3, "", "03/02/2001", "03/02/2001", 2001, 2, 3, 0},
};

class DatePictures : public ::testing::TestWithParam<DateCase> {};

TEST_P(DatePictures, KeysGiveTextsValueAndCursor) {
    const DateCase& c = GetParam();
    double value = c.year ? encodeDate(c.year, c.month, c.day) : 0;
    TGetSys get;
    get.SetDateFormat(c.format, 0, c.fourDigit);
    get.SetVar(&value, 'D');
    get.SetPicture(c.picture);
    const Result r = run(get, c.keys);
    EXPECT_EQ(r.edit, c.edit);
    EXPECT_EQ(r.display, c.display);
    double out = -1;
    get.GetValue(&out, sizeof out);
    int y = 0, m = 0, d = 0;
    decodeDate(out, y, m, d);
    EXPECT_EQ(y, c.resultYear);
    EXPECT_EQ(m, c.resultMonth);
    EXPECT_EQ(d, c.resultDay);
    EXPECT_EQ(r.cursor, c.cursor);
}

INSTANTIATE_TEST_SUITE_P(Table, DatePictures, ::testing::ValuesIn(kDateCases), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

} // namespace
