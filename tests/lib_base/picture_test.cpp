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
#include "test_seam.h"
#include "tests/support/shownvalue.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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

// The test name of a table row: its name with every other character than a letter or digit as '_'.
const auto caseName = [](const auto& info) {
    std::string n;
    for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
};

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

INSTANTIATE_TEST_SUITE_P(Table, TextPictures, ::testing::ValuesIn(kTextCases), caseName);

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
    {"full integer part refuses a digit", "999.99", 0, "1234", "123.00", "123.00", 123, 3},
    {"integer template", "999", 0, "1234", "123", "123", 123, 3},
    {"minus clears and toggles", "999.99", 12.5, "-", " -0.00", "  0.00", 0, 2},
    {"minus then digits", "999.99", 12.5, "-5", " -5.00", "- 5.00", -5, 3},
    {"minus twice", "999.99", 12.5, "-5-7", "  7.00", "  7.00", 7, 3},
    {"negative integer part is one shorter", "999", 0, "-123", "-12", "-12", -12, 3},
    {"non-digits refused", "999.99", 0, "a+ ", "  0.00", "  0.00", 0, 2},
    {"delete at the sign clears it", "999.99", -12.5, "{p0}{del}", " 12.50", " 12.50", 12.5, 0},
    {"delete stays on its side of the point", "999.99", 123.45, "{p0}{del}", " 23.45", " 23.45", 23.45, 0},
    {"overwrite after minus", "999.99", 12.5, "-{put}{p1}45", "-45.00", "-45.00", -45, 4},
    {"overwrite over stars", "999.99", 1000, "{put}{p2}7", "  7.00", "  7.00", 7, 3},
    {"overwrite takes the sign and the point", "999.99", 12.5, "{put}{p1}-5.25", " -5.25", "- 5.25", -5.25, 6},
    {"credit", "@C 999.99", 5, "", "  5.00 CR", "  5.00", 5, 2},
    {"debit", "@X 999.99", -5, "", "  5.00 DB", "- 5.00", -5, 2},
    {"brackets at the start", "@( 999.99", -5, "", "( 5.00)", "- 5.00", -5, 2},
    {"floating brackets", "@) 999.99", -5, "", " (5.00)", "- 5.00", -5, 2},
    {"Z on an empty number", "@Z 999.99", 12.5, "-", "  -.  ", "   .  ", 0, 2},
    {"Z fills the decimals when typing", "@Z 999.99", 12.5, "-5", " -5.00", "- 5.00", -5, 3},
    {"E swaps separators", "@E 9,999.99", 1234.5, "", "1.234,50", "1.234,50", 1234.5, 4},
    {"E with decimal mode 2", "@E 9,999.99", 1234.5, "", "1 234,50", "1 234,50", 1234.5, 4, 2},
    {"E with decimal mode 1", "@E 9,999.99", 1234.5, "", "1,234.50", "1,234.50", 1234.5, 4, 1},
    {"right-to-left cents", "@< 999.99", 0, "123", "  1.23", "  1.23", 1.23, 6},
    {"template from the value", "", 12.5, "", "12.5", "12.5", 12.5, 1},
    {"template from a negative value", "", -12.5, "", "-12.5", "-12.5", -12.5, 2},
    {"template from a whole value", "", 1234, "9", "1234", "1234", 1234, 3},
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

INSTANTIATE_TEST_SUITE_P(Table, NumericPictures, ::testing::ValuesIn(kNumberCases), caseName);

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
    {"short year in a long field", "", "dd/mm/yyyy", false, 0, 0, 0, "010115", "01/01/15  ", "01/01/15  ", 2015, 1, 1, 8},
    {"four-digit short year", "", "dd/mm/yyyy", false, 0, 0, 0, "01010015", "01/01/2015", "01/01/2015", 2015, 1, 1, 10},
    {"single digits stay where typed", "", "dd/mm/yy", false, 0, 0, 0, "{put}5{p3}3{p6}0", "5 /3 /0 ", "5 /3 /0 ", 2000, 3, 5, 7},
    {"empty", "", "dd/mm/yy", false, 0, 0, 0, "", "  /  /  ", "  /  /  ", 0, 0, 0, 0},
    {"letters refused", "", "dd/mm/yy", false, 0, 0, 0, "a1", "1 /  /  ", "1 /  /  ", 0, 0, 0, 1},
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

INSTANTIATE_TEST_SUITE_P(Table, DatePictures, ::testing::ValuesIn(kDateCases), caseName);

// ---- typing over the whole selected value ----
//
// What the edit field does when the user arrives at a field (its whole text selected) and types:
// a key the picture refuses leaves selection and value alone; the first key it takes empties the
// field (Clear) and types from the home position; after every key the field shows the edit text.
// Each row runs in insert and in overwrite mode.

struct OverCase {
    const char* name;
    char type;            // 'C', 'N' or 'D'
    const char* picture;
    const char* value;    // 'C' the text, 'N' the number, 'D' "yyyy-mm-dd"
    const char* keys;     // typed one by one
    const char* result;   // the value read back, written as `value` ('N' with two decimals)
    const char* edit;     // the text the field shows after the last key
    const char* format = "";  // date format
    bool fourDigit = true;
};

const OverCase kOverCases[] = {
    {"date, day first", 'D', "", "2024-01-01", "31122025", "2025-12-31", "31/12/2025", "dd/mm/yy"},
    {"date, day first again", 'D', "", "2024-01-01", "25122024", "2024-12-25", "25/12/2024", "dd/mm/yy"},
    {"date, century off", 'D', "", "2024-01-01", "311299", "1999-12-31", "31/12/99", "dd/mm/yy", false},
    {"date, month first", 'D', "", "2024-01-01", "12312025", "2025-12-31", "12/31/2025"},
    {"date, year first", 'D', "", "2024-01-01", "20251231", "2025-12-31", "2025-12-31", "yyyy-mm-dd", false},
    {"date, four year letters", 'D', "", "2024-01-01", "31122025", "2025-12-31", "31.12.2025", "dd.mm.yyyy", false},
    {"date, E puts the day first", 'D', "@E", "2024-01-01", "31122025", "2025-12-31", "31/12/2025"},
    {"date, explicit template", 'D', "99/99/9999", "2024-01-01", "07031999", "1999-03-07", "07/03/1999", "dd/mm/yyyy", false},
    {"date, short year", 'D', "", "2024-01-01", "311225", "2025-12-31", "31/12/25  ", "dd/mm/yy"},
    {"date, a letter keeps the date", 'D', "", "2024-01-01", "x", "2024-01-01", "01/01/2024", "dd/mm/yy"},
    {"date, a letter then digits", 'D', "", "2024-01-01", "x31122025", "2025-12-31", "31/12/2025", "dd/mm/yy"},
    {"amount, decimal comma", 'N', "@E 999,999.99", "1234.5", "98765,43", "98765.43", " 98.765,43"},
    {"amount, negative", 'N', "@E 999,999.99", "1234.5", "-1234,5", "-1234.50", " -1.234,50"},
    {"amount over a negative", 'N', "999,999.99", "-12.5", "5", "5.00", "      5.00"},
    {"negative over a negative", 'N', "999,999.99", "-12.5", "-5", "-5.00", "     -5.00"},
    {"amount, too many digits", 'N', "@E 999,999.99", "1234.5", "1234567", "123456.00", "123.456,00"},
    {"amount, no decimals", 'N', "@E 999,999", "1000", "4321", "4321.00", "  4.321"},
    {"amount, negative cents", 'N', "@E 999,999.99", "1234.5", "-0,5", "-0.50", "     -0,50"},
    {"amount, point first", 'N', "@E 999,999.99", "1234.5", ",5", "0.50", "      0,50"},
    {"amount, a letter keeps it", 'N', "@E 999,999.99", "1234.5", "a", "1234.50", "  1.234,50"},
    {"blank when zero", 'N', "@Z 999.99", "12.5", "7", "7.00", "  7.00"},
    {"debit", 'N', "@X 999.99", "-5", "-42", "-42.00", " 42.00 DB"},
    {"credit", 'N', "@C 999.99", "5", "3.5", "3.50", "  3.50 CR"},
    {"brackets", 'N', "@( 999.99", "-5", "7", "7.00", "  7.00"},
    {"floating brackets", 'N', "@) 999.99", "5", "-7", "-7.00", " (7.00)"},
    {"right-to-left cents", 'N', "@< 999.99", "1.5", "123", "1.23", "  1.23"},
    {"template from the value", 'N', "", "12.5", "34", "34.00", "34.0"},
    {"whole template", 'N', "9999", "7", "12", "12.00", "  12"},
    {"upper case", 'C', "@! XXXXXXXX", "abcdefgh", "xyz", "XYZ     ", "XYZ     "},
    {"plain text", 'C', "XXXXXXXX", "abcdefgh", "ab", "ab      ", "ab      "},
    {"literals left out", 'C', "@R (999) 999-9999", "1234567890", "5551234", "5551234   ", "(555) 123-4   "},
    {"right to left", 'C', "@< XXXXX", "abcde", "xy", "   xy", "   xy"},
    {"scroll width", 'C', "@S3", "abcdef", "xyz", "xyz   ", "xyz   "},
    {"value template", 'C', "@I", "@3-@2", "12", "12 -  ", "12\xB7-\xB7\xB7"},
    {"letters refuse a digit", 'C', "AAA", "abc", "1", "abc", "abc"},
    {"digits with a literal", 'C', "99/99", "12/34", "5", "5 /  ", "5 /  "},
};

class TypingOver : public ::testing::TestWithParam<std::tuple<OverCase, bool>> {};

TEST_P(TypingOver, GivesTheValueTyped) {
    const OverCase& c = std::get<0>(GetParam());
    const bool insert = std::get<1>(GetParam());
    char text[256] = "";
    double number = 0;
    void* value = text;
    if (c.type == 'C') {
        std::strcpy(text, c.value);
    } else if (c.type == 'N') {
        // number texts in the C notation whatever the process locale (the tests also run in pt_BR)
        std::from_chars(c.value, c.value + std::strlen(c.value), number);
        value = &number;
    } else {
        int y = 0, m = 0, d = 0;
        std::sscanf(c.value, "%d-%d-%d", &y, &m, &d);
        number = encodeDate(y, m, d);
        value = &number;
    }
    TGetSys get;
    get.SetDateFormat(c.format, 0, c.fourDigit);
    get.SetVar(value, c.type);
    get.SetPicture(c.picture);
    char shown[1024] = "";
    get.GetEditText(shown, sizeof shown);
    bool selected = true;
    int pos = 0;
    for (const char* k = c.keys; *k; ++k) {
        if (selected) {
            get.GetHomePos(pos);
            if (!get.Accepts(*k, pos)) continue;
            get.Clear();
            selected = false;
        }
        if (insert) get.InsertChar(*k, pos);
        else get.PutChar(*k, pos);
        get.GetEditText(shown, sizeof shown);
    }
    EXPECT_EQ(std::string(shown), c.edit);
    std::string result;
    if (c.type == 'C') {
        char out[256];
        get.GetValue(out, sizeof out);
        result = out;
    } else {
        double out = -1;
        get.GetValue(&out, sizeof out);
        char buf[64] = "";
        if (c.type == 'N') {
            *std::to_chars(buf, buf + sizeof buf - 1, out, std::chars_format::fixed, 2).ptr = 0;
        } else {
            int y = 0, m = 0, d = 0;
            decodeDate(out, y, m, d);
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
        }
        result = buf;
    }
    EXPECT_EQ(result, c.result);
}

INSTANTIATE_TEST_SUITE_P(Table, TypingOver, ::testing::Combine(::testing::ValuesIn(kOverCases), ::testing::Bool()),
                         [](const auto& info) {
                             std::string n;
                             for (const char* p = std::get<0>(info.param).name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n + (std::get<1>(info.param) ? "_insert" : "_overwrite");
                         });


// ---- editing part of a value ----
//
// What a person's keys do to part of a value: a selection (a word, one date part, a range across a
// literal, at the start, in the middle, at the end, the whole value) or the cursor placed with
// nothing selected, then typing, BackSpace, Delete, a paste, or typing after BackSpace. The engine
// is driven as the edit field drives it: every key through TGetSys::TypeKey or EraseKey with the
// selection, the text shown taken after each key. `before` is the text shown with the selection in
// [ ] or the cursor as |; `shown` and `value` are what a person expects afterwards (a character
// field's trailing blanks left out; a number with two decimals; a date as yyyy-mm-dd or "empty").
// Unless a row names one mode, it holds in insert and in overwrite mode alike.

struct EditField {
    const char* id;
    char type;
    const char* picture;
    const char* value;  // 'C' the text, 'N' the number, 'D' yyyy-mm-dd, 'L' T or F
    const char* format = "dd/mm/yy";
    bool century = true;
    int epoch = 0;  // the session's epoch year (0: the picture's own pivot)
};

const EditField kEditFields[] = {
    {"name", 'C', "@! XXXXXXXXXXXXXXXXXXXX", "MARIA JOSE"},
    {"full text", 'C', "XXXXXXXXXX", "abcdefghij"},
    {"codes", 'C', "AAA999", "abc123"},
    {"phone", 'C', "@R (999) 999-9999", "5551234567"},
    {"phone with literals", 'C', "(999) 999-9999", "(555) 123-4567"},
    {"digits and a literal", 'C', "99/99", "12/34"},
    {"right to left", 'C', "@< XXXXXX", "  abcd"},
    {"scroll", 'C', "@S5", "abcdefgh"},
    {"yes/no", 'L', "Y", "T"},
    {"amount", 'N', "@E 999,999.99", "1234.5"},
    {"small amount", 'N', "@E 999,999.99", "9.87"},
    {"negative", 'N', "999,999.99", "-12.5"},
    {"blank when zero", 'N', "@Z 999.99", "12.5"},
    {"debit", 'N', "@X 999.99", "-5"},
    {"credit", 'N', "@C 999.99", "5"},
    {"brackets", 'N', "@( 999.99", "-5"},
    {"whole thousands", 'N', "@E 999,999", "1000"},
    {"whole", 'N', "9999", "7"},
    {"R amount", 'N', "@R 999.99", "12.5"},
    {"date", 'D', "", "2024-01-01"},
    {"short date", 'D', "", "2024-01-01", "dd/mm/yy", false},
    {"US date", 'D', "", "2024-03-15", "mm/dd/yy"},
    {"short US date", 'D', "", "2024-03-15", "mm/dd/yy", false},
    {"year first", 'D', "", "2024-03-15", "yy/mm/dd"},
    {"short year first", 'D', "", "2024-03-15", "yy/mm/dd", false},
    {"dotted date", 'D', "", "2024-03-15", "dd.mm.yyyy"},
    {"US amount", 'N', "999,999.99", "1234.5"},
    {"short date, epoch 1900", 'D', "", "2024-01-01", "dd/mm/yy", false, 1900},
    {"short date, epoch 1950", 'D', "", "1949-01-01", "dd/mm/yy", false, 1950},
    {"short date, epoch 2000", 'D', "", "1999-01-01", "dd/mm/yy", false, 2000},
};

enum class Modes { Both, Insert, Overwrite };

struct EditRow {
    const char* field;
    const char* before;
    const char* keys;  // typed one by one; {bs} BackSpace, {del} Delete, {paste:text} a paste
    const char* shown;
    const char* value;
    Modes modes = Modes::Both;
};

constexpr Modes kIns = Modes::Insert, kOver = Modes::Overwrite;

const EditRow kEditRows[] = {
    // a name: the typed text takes the selection's place, the rest follows it
    {"name", "[MARIA] JOSE", "ana", "ANA JOSE", "ANA JOSE"},
    {"name", "[MARI]A JOSE", "zz", "ZZA JOSE", "ZZA JOSE"},
    {"name", "MARIA [JOSE]", "pedro", "MARIA PEDRO", "MARIA PEDRO"},
    {"name", "MAR[IA JO]SE", "x", "MARXSE", "MARXSE"},
    {"name", "[MARIA] JOSE", "{bs}", " JOSE", " JOSE"},
    {"name", "[MARIA] JOSE", "{del}", " JOSE", " JOSE"},
    {"name", "MARIA [JOSE]", "{del}", "MARIA", "MARIA"},
    // ... erasing the selection and then typing gives what typing over it gives
    {"name", "[MARIA] JOSE", "{bs}ana", "ANA JOSE", "ANA JOSE"},
    {"name", "[MARIA] JOSE", "{del}ana", "ANA JOSE", "ANA JOSE"},
    {"name", "MARIA [JOSE]", "{del}pedro", "MARIA PEDRO", "MARIA PEDRO"},
    {"name", "MAR[IA JO]SE", "{bs}x", "MARXSE", "MARXSE"},
    {"name", "[MARIA] JOSE", "{bs}ana{bs}", "AN JOSE", "AN JOSE"},
    {"name", "[MARIA] JOSE", "{paste:ana}", "ANA JOSE", "ANA JOSE"},
    {"name", "[MARIA JOSE          ]", "ana", "ANA", "ANA"},
    {"name", "MARIA| JOSE", "x", "MARIAX JOSE", "MARIAX JOSE", kIns},
    {"name", "MARIA| JOSE", "x", "MARIAXJOSE", "MARIAXJOSE", kOver},
    {"name", "|MARIA JOSE", "x", "XMARIA JOSE", "XMARIA JOSE", kIns},
    {"name", "|MARIA JOSE", "x", "XARIA JOSE", "XARIA JOSE", kOver},
    {"name", "MARIA JOSE|", "x", "MARIA JOSEX", "MARIA JOSEX"},
    {"name", "MARIA| JOSE", "{bs}", "MARI JOSE", "MARI JOSE"},
    {"name", "MARIA| JOSE", "{del}", "MARIAJOSE", "MARIAJOSE"},
    {"name", "MARIA JOSE|", "{bs}{bs}s", "MARIA JOS", "MARIA JOS"},
    // a full field: nothing typed pushes a character out of it
    {"full text", "abc|defghij", "x", "abcdefghij", "abcdefghij", kIns},
    {"full text", "abc|defghij", "x", "abcxefghij", "abcxefghij", kOver},
    {"full text", "abc[def]ghij", "xyz", "abcxyzghij", "abcxyzghij"},
    {"full text", "abc[def]ghij", "uvwxy", "abcuvwghij", "abcuvwghij"},
    {"full text", "abcdefghi[j]", "{bs}x", "abcdefghix", "abcdefghix"},
    {"full text", "abc[def]ghij", "{del}xyz", "abcxyzghij", "abcxyzghij"},
    // letters, then digits: two parts, edited in place
    {"codes", "ab[c1]23", "x", "abx 23", "abx 23"},
    {"codes", "ab[c1]23", "7", "abc123", "abc123"},
    {"codes", "abc|123", "9", "abc123", "abc123", kIns},
    {"codes", "abc|123", "9", "abc923", "abc923", kOver},
    // templates with literals: the selected cells are emptied in place, typing fills them
    {"phone", "(555) [123]-4567", "9", "(555) 9  -4567", "5559  4567"},
    {"phone", "(555) [123]-4567", "987", "(555) 987-4567", "5559874567"},
    {"phone", "(555) [123-45]67", "{del}", "(555)    -  67", "555     67"},
    {"phone", "(5[55) 1]23-4567", "12", "(512)  23-4567", "512 234567"},
    {"phone", "(555) |123-4567", "9", "(555) 123-4567", "5551234567", kIns},
    {"phone", "(555) |123-4567", "9", "(555) 923-4567", "5559234567", kOver},
    {"phone", "(555) 123-456|7", "{bs}", "(555) 123-457", "555123457"},
    {"phone", "(555) 123-|4567", "{bs}", "(555) 124-567", "555124567"},
    {"phone", "[(555) 123-4567]", "{del}0", "(0  )    -", "0"},
    {"phone", "(555) [123]-4567", "{bs}987", "(555) 987-4567", "5559874567"},
    {"phone with literals", "(555) [123]-4567", "987", "(555) 987-4567", "(555) 987-4567"},
    {"digits and a literal", "[12]/34", "5", "5 /34", "5 /34"},
    {"digits and a literal", "1[2/3]4", "{del}", "1 / 4", "1 / 4"},
    {"digits and a literal", "12/[34]", "56", "12/56", "12/56"},
    {"digits and a literal", "12/3|4", "{bs}", "12/4", "12/4"},
    // right to left: the text ends at the right edge and closes up towards it
    {"right to left", "  a[bc]d", "x", "   axd", "   axd"},
    {"right to left", "  abcd|", "ef", "abcdef", "abcdef"},
    {"right to left", "  ab|cd", "x", " abxcd", " abxcd"},
    {"right to left", "  abcd|", "{bs}", "   abc", "   abc"},
    {"right to left", "  [abcd]", "{del}", "", ""},
    {"right to left", "[  abcd]", "xy", "    xy", "    xy"},
    {"right to left", "  a[bc]d", "{del}x", "   axd", "   axd"},
    {"scroll", "ab[cd]efgh", "x", "abxefgh", "abxefgh"},
    {"scroll", "abcdefg[h]", "ij", "abcdefgi", "abcdefgi"},
    // yes/no
    {"yes/no", "[Y]", "N", "N", "F"},
    {"yes/no", "|Y", "N", "N", "F"},
    {"yes/no", "[Y]", "{del}", " ", "F"},
    {"yes/no", "[Y]", "{bs}N", "N", "F"},
    // numbers: typing over the whole number is a new number, entered as on the calculator; over
    // part of it, the keys take the selected digits' place
    {"amount", "[  1.234,50]", "98765,43", " 98.765,43", "98765.43"},
    {"amount", "[  1.234,50]", "7", "      7,00", "7.00"},
    {"amount", "  1.[234],50", "98", "    198,50", "198.50"},
    {"amount", "  1.[234],50", "567", "  1.567,50", "1567.50"},
    {"amount", "  1.234,[50]", "7", "  1.234,70", "1234.70"},
    {"amount", "  1.234,[50]", "75", "  1.234,75", "1234.75"},
    {"amount", "  1.234,[50]", "753", "  1.234,75", "1234.75"},
    {"amount", "  1.234,[5]0", "7", "  1.234,70", "1234.70"},
    {"amount", "  1.234,5[0]", "9", "  1.234,59", "1234.59"},
    {"amount", "  1.2[34],50", "9", "    129,50", "129.50"},
    {"amount", "  [1.234],50", "8", "      8,50", "8.50"},
    {"small amount", "      [9],87", "5", "      5,87", "5.87"},
    // ... as they do after Delete or BackSpace over the same selection
    {"amount", "  1.234,[50]", "{del}75", "  1.234,75", "1234.75"},
    {"amount", "  1.[234],50", "{bs}567", "  1.567,50", "1567.50"},
    {"amount", "  1.234,[5]0", "{bs}7", "  1.234,70", "1234.70"},
    // ... the thousands separator typed as the field shows it changes nothing, the decimal key
    // jumps to the decimals
    {"amount", "[  1.234,50]", "1.234,50", "  1.234,50", "1234.50"},
    {"amount", "[  1.234,50]", "98.765,43", " 98.765,43", "98765.43"},
    {"amount", "[  1.234,50]", "1.234", "  1.234,00", "1234.00"},
    {"amount", "[  1.234,50]", "123.456,78", "123.456,78", "123456.78"},
    {"amount", "  1.234|,50", ".", "  1.234,50", "1234.50"},
    {"US amount", "[  1,234.50]", "1,234.50", "  1,234.50", "1234.50"},
    {"US amount", "[  1,234.50]", "98,765.43", " 98,765.43", "98765.43"},
    {"US amount", "[  1,234.50]", "12.5", "     12.50", "12.50"},
    {"whole thousands", "[  1.000]", "12.345", " 12.345", "12345.00"},
    {"amount", "  1.[234],50", "x", "  1.234,50", "1234.50"},
    {"amount", "  1.[234],50", "{paste:98.765,43}", " 98.765,43", "98765.43"},
    {"amount", "[  1.234,50]", "{bs}98765,43", " 98.765,43", "98765.43"},
    {"amount", "[  1.234,50]", "{bs}123", "    123,00", "123.00"},
    {"amount", "[  1.234,50]", "{del}", "      0,00", "0.00"},
    // ... Delete and BackSpace take the selected digits out, the point stays
    {"amount", "  1.[234],50", "{del}", "      1,50", "1.50"},
    {"amount", "  1.[234],50", "{bs}", "      1,50", "1.50"},
    {"amount", "  1.234[,5]0", "{del}", "  1.234,00", "1234.00"},
    // ... and the cursor edits where it is, as a text editor would
    {"amount", "  1.2|34,50", "9", " 12.934,50", "12934.50", kIns},
    {"amount", "  1.2|34,50", "9", "  1.294,50", "1294.50", kOver},
    {"amount", "  1.234|,50", "9", " 12.349,50", "12349.50"},
    {"amount", "  1.234,|50", "7", "  1.234,70", "1234.70"},
    {"amount", "  1.234,50|", "7", "  1.234,50", "1234.50"},
    {"amount", "|  1.234,50", "9", " 91.234,50", "91234.50", kIns},
    {"amount", "|  1.234,50", "9", "  9.234,50", "9234.50", kOver},
    {"amount", "  1.2|34,50", "{bs}", "    134,50", "134.50"},
    {"amount", "  1.2|34,50", "{del}", "    124,50", "124.50"},
    {"amount", "  1.234,5|0", "{bs}", "  1.234,00", "1234.00"},
    {"amount", "  1.234|,50", "{del}", "  1.234,00", "1234.00"},
    {"amount", "  1.234|,50", "{bs}5", "  1.235,50", "1235.50"},
    {"small amount", "      9|,87", "1234,5", " 91.234,57", "91234.57"},
    {"small amount", "|      9,87", "1234,5", " 12.349,57", "12349.57", kIns},
    {"small amount", "|      9,87", "1234,5", "  1.234,57", "1234.57", kOver},
    {"negative", "    -[12].50", "5", "     -5.50", "-5.50"},
    {"negative", "    -12.[50]", "7", "    -12.70", "-12.70"},
    {"negative", "[    -12.50]", "5", "      5.00", "5.00"},
    {"negative", "[    -12.50]", "-5", "     -5.00", "-5.00"},
    {"negative", "    -1|2.50", "{bs}", "     -2.50", "-2.50"},
    {"negative", "    |-12.50", "{del}", "     12.50", "12.50"},
    {"negative", "    -|12.50", "{bs}", "     12.50", "12.50"},
    {"negative", "    [-1]2.50", "{del}", "      2.50", "2.50"},
    {"negative", "    -12|.50", "3", "   -123.50", "-123.50"},
    {"blank when zero", " 1[2.5]0", "{del}", "  1.00", "1.00"},
    {"blank when zero", "[ 12.50]", "{del}", "   .  ", "0.00"},
    {"blank when zero", "[ 12.50]", "{bs}7", "  7.00", "7.00"},
    {"debit", "  5.00 [DB]", "{del}", "  5.00", "5.00"},
    {"debit", "  5.00 DB|", "{bs}", "  5.00", "5.00"},
    {"credit", "  5.00 CR|", "-", " -0.00", "0.00"},
    {"debit", "[  5.00 DB]", "42", " 42.00", "42.00"},
    {"credit", "  5.00 [CR]", "{del}", "  5.00 CR", "5.00"},
    {"credit", "  [5].00 CR", "3", "  3.00 CR", "3.00"},
    {"brackets", "|( 5.00)", "{del}", "  5.00", "5.00"},
    {"brackets", "( [5].00)", "7", "  7.00", "7.00"},
    {"negative", "    -1[2].50", "7", "    -17.50", "-17.50"},
    {"whole thousands", "  1.[000]", "5", "     15", "15.00"},
    {"whole thousands", "  1.000|", "5", " 10.005", "10005.00"},
    {"whole thousands", "  1.0|00", "{bs}", "    100", "100.00"},
    {"whole", "   7|", "12", " 712", "712.00"},
    {"whole", "   |7", "{del}", "   0", "0.00"},
    {"whole", "[   7]", "12345", "1234", "1234.00"},
    {"R amount", " 1[2].50", "9", " 19.50", "19.50"},
    // a paste that does not fit the picture changes nothing
    {"amount", "[  1.234,50]", "{nofit:1234567890}", "  1.234,50", "1234.50"},
    {"amount", "  1.[234],50", "{nofit:12a}", "  1.234,50", "1234.50"},
    {"amount", "[  1.234,50]", "{paste:-1.234,5}", " -1.234,50", "-1234.50"},
    {"whole", "[   7]", "{nofit:12345}", "   7", "7.00"},
    {"whole", "[   7]", "{nofit:12.5}", "   7", "7.00"},
    {"name", "MARIA JOSE|", "{nofit: DA SILVA COSTA}", "MARIA JOSE", "MARIA JOSE"},
    {"name", "MARIA JOSE|", "{paste: DA SILVA}", "MARIA JOSE DA SILVA", "MARIA JOSE DA SILVA"},
    {"phone", "[(555) 123-4567]", "{paste:(011) 555-1234}", "(011) 555-1234", "0115551234"},
    {"phone", "[(555) 123-4567]", "{nofit:(011) 555-12345}", "(555) 123-4567", "5551234567"},
    {"date", "[01/01/2024]", "{paste:31/12/2025}", "31/12/2025", "2025-12-31"},
    {"date", "01/[01]/2024", "{nofit:1x}", "01/01/2024", "2024-01-01"},
    {"short date", "[01/01/24]", "{nofit:31/12/2025}", "01/01/24", "2024-01-01"},
    // dates: the selected digits are emptied in place; typing fills them, never moving a digit
    // from one part of the date into another
    {"date", "01/[01]/2024", "12", "01/12/2024", "2024-12-01"},
    {"date", "[01]/01/2024", "31", "31/01/2024", "2024-01-31"},
    {"date", "[01/01]/2024", "3112", "31/12/2024", "2024-12-31"},
    {"date", "01/01/[2024]", "1999", "01/01/1999", "1999-01-01"},
    {"date", "01/01/[2024]", "99", "01/01/99  ", "1999-01-01"},
    {"date", "0[1/0]1/2024", "{del}", "0 / 1/2024", "empty"},
    {"date", "01/[01]/2024", "{bs}", "01/  /2024", "empty"},
    {"date", "01/[01]/2024", "{bs}07", "01/07/2024", "2024-07-01"},
    {"date", "01/01/2024|", "{bs}5", "01/01/2025", "2025-01-01"},
    {"date", "0|1/01/2024", "5", "05/01/2024", "2024-01-05"},
    {"date", "01|/01/2024", "1", "01/11/2024", "2024-11-01"},
    {"date", "|01/01/2024", "{del}", " 1/01/2024", "2024-01-01"},
    {"date", "[01/01/2024]", "{del}", "  /  /    ", "empty"},
    {"date", "01/[01]/2024", "x", "01/01/2024", "2024-01-01"},
    {"date", "01/[01]/2024", "{paste:12}", "01/12/2024", "2024-12-01"},
    {"date", "[01/01/2024]", "311225", "31/12/25  ", "2025-12-31"},
    {"short date", "01/[01]/24", "12", "01/12/24", "2024-12-01"},
    {"short date", "01/01/[24]", "99", "01/01/99", "1999-01-01"},
    {"short date", "[01/01]/24", "3112", "31/12/24", "2024-12-31"},
    {"US date", "[03]/15/2024", "12", "12/15/2024", "2024-12-15"},
    {"US date", "03/[15]/2024", "31", "03/31/2024", "2024-03-31"},
    {"US date", "[03/15]/2024", "{bs}0704", "07/04/2024", "2024-07-04"},
    {"short US date", "03/15/[24]", "25", "03/15/25", "2025-03-15"},
    {"year first", "2024/[03]/15", "12", "2024/12/15", "2024-12-15"},
    {"year first", "[2024]/03/15", "1999", "1999/03/15", "1999-03-15"},
    {"year first", "2024/03/[15]", "{bs}01", "2024/03/01", "2024-03-01"},
    {"short year first", "24/[03]/15", "06", "24/06/15", "2024-06-15"},
    {"dotted date", "15.[03].2024", "12", "15.12.2024", "2024-12-15"},
    // a two-digit year nobody typed keeps its century; a year typed is read by the epoch
    {"short date, epoch 1900", "01/[01]/24", "12", "01/12/24", "2024-12-01"},
    {"short date, epoch 1900", "[01]/01/24", "{del}15", "15/01/24", "2024-01-15"},
    {"short date, epoch 1900", "[01/01]/24", "3112", "31/12/24", "2024-12-31"},
    {"short date, epoch 1900", "01/01/[24]", "25", "01/01/25", "1925-01-01"},
    {"short date, epoch 1900", "01/01/[24]", "24", "01/01/24", "1924-01-01"},
    {"short date, epoch 1900", "[01/01/24]", "010224", "01/02/24", "1924-02-01"},
    {"short date, epoch 1950", "01/[01]/49", "12", "01/12/49", "1949-12-01"},
    {"short date, epoch 1950", "01/01/[49]", "25", "01/01/25", "2025-01-01"},
    {"short date, epoch 1950", "01/01/[49]", "51", "01/01/51", "1951-01-01"},
    {"short date, epoch 2000", "01/[01]/99", "12", "01/12/99", "1999-12-01"},
    {"short date, epoch 2000", "01/01/[99]", "25", "01/01/25", "2025-01-01"},
    {"short date, epoch 2000", "01/01/[99]", "99", "01/01/99", "2099-01-01"},
};

const EditField& editField(const char* id) {
    for (const EditField& f : kEditFields)
        if (std::strcmp(f.id, id) == 0) return f;
    ADD_FAILURE() << "no field " << id;
    return kEditFields[0];
}

using shownvalue::rtrim;

// A field of the table, loaded as the edit field loads it.
struct EditHarness {
    const EditField& f;
    char text[256] = "";
    double number = 0;
    TGetSys get;

    explicit EditHarness(const EditField& field) : f(field) {
        void* value = text;
        if (f.type == 'N') {
            std::from_chars(f.value, f.value + std::strlen(f.value), number);
            value = &number;
        } else if (f.type == 'D') {
            int y = 0, m = 0, d = 0;
            std::sscanf(f.value, "%d-%d-%d", &y, &m, &d);
            number = encodeDate(y, m, d);
            value = &number;
        } else if (f.type == 'C') {
            std::strcpy(text, f.value);
        }
        get.SetDateFormat(f.format, f.epoch, f.century);
        get.SetVar(value, f.type);
        get.SetPicture(f.picture);
        if (f.type == 'L') get.Picture()->LoadText(f.value[0] == 'T' ? "Y" : "N", 1);  // the field converts its logical value
    }
    std::string shown() {
        char buf[256] = "";
        get.GetEditText(buf, sizeof buf);
        return buf;
    }
    // The value read back, as the table writes it.
    std::string value() {
        char buf[256] = "";
        switch (f.type) {
        case 'C':
            get.GetValue(buf, sizeof buf);
            return rtrim(buf);
        case 'L': {
            const TMask* cell = get.Picture()->FirstEditable();
            return cell && std::strchr("TtYySs", cell->ch) ? "T" : "F";
        }
        case 'N': {
            double out = -1;
            get.GetValue(&out, sizeof out);
            *std::to_chars(buf, buf + sizeof buf - 1, out, std::chars_format::fixed, 2).ptr = 0;
            return buf;
        }
        default: {
            double out = -1;
            get.GetValue(&out, sizeof out);
            if (out == 0) return "empty";
            int y = 0, m = 0, d = 0;
            decodeDate(out, y, m, d);
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
            return buf;
        }
        }
    }
    // The keys from the selection [start, end) (the cursor at start when empty), as the field types
    // them: a key refused over a selection keeps it; a paste into a number replaces the whole number
    // with the text, its thousands separators taken out.
    // The keys refused (a paste that does not fit counts as one).
    int refused = 0;
    void keys(const char* keys, int start, int end, bool insert) {
        int pos = start;
        bool selected = start < end;
        auto type = [&](char c) {
            if (get.TypeKey(c, selected ? start : pos, selected ? end : pos, pos, insert)) selected = false;
            else ++refused;
            shown();  // the field shows the edit text after every key
        };
        for (const char* k = keys; *k;) {
            if (*k != '{') {
                type(*k++);
                continue;
            }
            const char* close = std::strchr(k, '}');
            const std::string op(k + 1, close);
            k = close + 1;
            if (op == "bs" || op == "del") {
                get.EraseKey(op == "bs", selected ? start : pos, selected ? end : pos, pos);
                selected = false;
                shown();
            } else if (op.rfind("paste:", 0) == 0 || op.rfind("nofit:", 0) == 0) {
                // {paste:text} must fit the picture, {nofit:text} must be refused whole
                std::string t = op.substr(6);
                if (f.type == 'N') {
                    const char thousands = get.GetDecimalPoint() == '.' ? ',' : '.';
                    for (char& c : t)
                        if (c == thousands) c = ' ';
                    start = 0;
                    end = int(shown().size());
                    selected = true;
                }
                const bool fits = get.Paste(t.c_str(), selected ? start : pos, selected ? end : pos, pos, insert);
                if (fits) selected = false;
                else ++refused;
                shown();
                EXPECT_EQ(fits, op[0] == 'p') << "paste of \"" << t << "\"";
            } else {
                ADD_FAILURE() << "unknown key " << op;
            }
        }
    }
};

// The selection or cursor marked in a row's text; the text without the marks.
struct Marked {
    std::string text;
    int start = 0, end = 0;
};

Marked unmark(const char* before) {
    Marked m;
    for (const char* p = before; *p; ++p) {
        if (*p == '[' || *p == '|') m.start = int(m.text.size());
        if (*p == ']' || *p == '|') m.end = int(m.text.size());
        if (*p != '[' && *p != ']' && *p != '|') m.text += *p;
    }
    return m;
}

// The value a person reads in the text a field shows: what is shown must be what is sent. A
// two-digit year does not show its century: it is read in the century of the value held.
std::string readShown(const EditField& f, const std::string& shown, const std::string& held) {
    int pivot = f.epoch ? f.epoch : 1950;
    if (f.type == 'D' && !f.century && held.size() >= 4 && held != "empty") pivot = std::atoi(held.substr(0, 4).c_str()) / 100 * 100;
    return shownvalue::read(f.type, f.picture, shown, f.format, f.century, pivot);
}

// The rows in the modes they hold in: (row, insert mode).
std::vector<std::pair<int, bool>> editCases() {
    std::vector<std::pair<int, bool>> out;
    for (int i = 0; i < int(std::size(kEditRows)); ++i) {
        if (kEditRows[i].modes != Modes::Overwrite) out.push_back({i, true});
        if (kEditRows[i].modes != Modes::Insert) out.push_back({i, false});
    }
    return out;
}

class EditingPartOfAValue : public ::testing::TestWithParam<std::pair<int, bool>> {};

TEST_P(EditingPartOfAValue, GivesWhatAPersonExpects) {
    const EditRow& row = kEditRows[GetParam().first];
    const bool insert = GetParam().second;
    const EditField& f = editField(row.field);
    EditHarness h(f);
    const Marked m = unmark(row.before);
    ASSERT_EQ(rtrim(h.shown()), rtrim(m.text)) << "the text the row starts from";
    h.keys(row.keys, m.start, m.end, insert);
    const std::string shown = h.shown();
    EXPECT_EQ(f.type == 'C' ? rtrim(shown) : shown, row.shown);
    EXPECT_EQ(h.value(), row.value);
    EXPECT_EQ(readShown(f, shown, h.value()), h.value()) << "shown \"" << shown << "\"";
}

INSTANTIATE_TEST_SUITE_P(Table, EditingPartOfAValue, ::testing::ValuesIn(editCases()), [](const auto& info) {
    const EditRow& r = kEditRows[info.param.first];
    std::string n = std::to_string(info.param.first) + "_";
    for (const char* p = r.field; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n + (info.param.second ? "_insert" : "_overwrite");
});

// Over every field of the table, every selection and every cursor place, every edit: what is
// shown is what is sent; Delete and BackSpace over a selection do the same; typing over a
// selection gives the same in both typing modes; a key the picture refuses changes nothing; in a
// positional picture (a template with literals, a date) nothing outside the selection changes.
TEST(EditingPartOfAValue, EverySelectionOfEveryField) {
    struct Sample {
        const char* id;
        const char* key;      // a key the picture takes
        const char* refused;  // one it refuses ("" when it takes all)
        bool positional;
    };
    const Sample samples[] = {
        {"name", "q", "", false},          {"full text", "q", "", false},       {"codes", "q", "", true},
        {"phone", "7", "x", true},          {"phone with literals", "7", "x", true},
        {"digits and a literal", "7", "x", true}, {"right to left", "q", "", false}, {"scroll", "q", "", false},
        {"yes/no", "N", "", true},          {"amount", "7", "x", false},          {"small amount", "7", "x", false},
        {"negative", "7", "x", false},      {"blank when zero", "7", "x", false}, {"debit", "7", "x", false},
        {"credit", "7", "x", false},        {"brackets", "7", "x", false},        {"whole thousands", "7", "x", false},
        {"whole", "7", "x", false},         {"R amount", "7", "x", false},        {"date", "7", "x", true},
        {"short date", "7", "x", true},     {"US date", "7", "x", true},          {"short US date", "7", "x", true},
        {"year first", "7", "x", true},     {"short year first", "7", "x", true}, {"dotted date", "7", "x", true},
        {"US amount", "7", "x", false},     {"short date, epoch 1900", "7", "x", true},
        {"short date, epoch 1950", "7", "x", true}, {"short date, epoch 2000", "7", "x", true},
    };
    ASSERT_EQ(std::size(samples), std::size(kEditFields));
    int runs = 0;
    for (const Sample& s : samples) {
        const EditField& f = editField(s.id);
        const int length = int(EditHarness(f).shown().size());
        const std::string typed = std::string(s.key) + s.key;
        const std::string edits[] = {s.key, typed, "{bs}", "{del}", std::string("{bs}") + s.key,
                                     std::string("{del}") + typed};
        for (int start = 0; start <= length; ++start)
            for (int end = start; end <= length; ++end)
                for (bool insert : {true, false}) {
                    SCOPED_TRACE(std::string(s.id) + " [" + std::to_string(start) + ", " + std::to_string(end) + ") " +
                                 (insert ? "insert" : "overwrite"));
                    EditHarness before(f);
                    const std::string original = before.shown(), originalValue = before.value();
                    std::string results[std::size(edits)][2];
                    bool refusedFirst[std::size(edits)] = {};
                    for (size_t e = 0; e < std::size(edits); ++e) {
                        EditHarness h(f);
                        h.keys(edits[e].c_str(), start, end, insert);
                        const std::string shown = h.shown();
                        results[e][0] = shown;
                        results[e][1] = h.value();
                        ++runs;
                        refusedFirst[e] = h.refused > 0 && (edits[e][0] != '{');
                        EXPECT_EQ(readShown(f, shown, results[e][1]), results[e][1]) << edits[e] << " shows \"" << shown << "\"";
                    }
                    if (start == end) continue;
                    // Delete and BackSpace over a selection do the same thing.
                    EXPECT_EQ(results[2][0], results[3][0]);
                    EXPECT_EQ(results[2][1], results[3][1]);
                    // Erasing the selection and then typing gives what typing over it gives (unless
                    // the selection refused the key and stayed).
                    if (!refusedFirst[0]) {
                        EXPECT_EQ(results[4][0], results[0][0]) << "BackSpace, then " << s.key;
                        EXPECT_EQ(results[4][1], results[0][1]) << "BackSpace, then " << s.key;
                        EXPECT_EQ(results[5][0], results[1][0]) << "Delete, then " << typed;
                        EXPECT_EQ(results[5][1], results[1][1]) << "Delete, then " << typed;
                    }
                    if (s.positional) {
                        const std::string& erased = results[3][0];
                        for (int i = 0; i < length; ++i)
                            if (i < start || i >= end) EXPECT_EQ(erased[size_t(i)], original[size_t(i)]) << "at " << i;
                    }
                    if (*s.refused) {
                        EditHarness h(f);
                        h.keys(s.refused, start, end, insert);
                        EXPECT_EQ(h.shown(), original);
                        EXPECT_EQ(h.value(), originalValue);
                    }
                }
        // Typing over a selection gives the same in both typing modes (in a positional picture, as
        // long as the keys fill the selected cells: past them each key types in the user's mode).
        for (int start = 0; start < length; ++start)
            for (int end = start + 1; end <= length; ++end) {
                EditHarness a(f), b(f);
                int cells = 0;
                for (int i = start; i < end && i < a.get.Picture()->Length(); ++i) cells += a.get.Picture()->Cell(i)->editable;
                if (s.positional && cells < int(typed.size())) continue;
                a.keys(typed.c_str(), start, end, true);
                b.keys(typed.c_str(), start, end, false);
                EXPECT_EQ(a.shown(), b.shown()) << s.id << " [" << start << ", " << end << ")";
                EXPECT_EQ(a.value(), b.value()) << s.id << " [" << start << ", " << end << ")";
            }
    }
    std::printf("%d edits\n", runs);
}

} // namespace

namespace {

std::string displayOf(TGetSys& get) {
    char buf[1024] = "";
    get.GetDisplayText(buf, sizeof buf);
    return buf;
}

// The text of the assertion a call raises, "" when it raises none.
template <class F>
std::string assertionOf(F&& f) {
    try {
        f();
    } catch (const tAssertException& e) {
        return e.text() ? e.text() : "";
    }
    return "";
}

// What the edit field asks of the field besides typing: length, fullness, decimal point, scroll
// width, the raw characters.
TEST(GetSys, FieldQueries) {
    char text[64] = "";
    double number = 0;
    struct Case {
        char type;
        const char* picture;
        double value;
        const char* keys;
        int length;
        bool full;
        char point;
        int scroll;
    } cases[] = {
        {'C', "99/99", 0, "", 5, true, 0, 0},
        {'C', "@S12 XXXX", 0, "", 4, true, 0, 12},
        {'C', "@< XXX", 0, "", 3, false, 0, 0},
        {'C', "@< XXX", 0, "abc", 3, true, 0, 0},
        {'N', "999.99", 12.5, "", 3, true, 0 + '.', 0},
        {'N', "999", 12, "", 3, false, '.', 0},
        {'N', "999", 123, "", 3, true, '.', 0},
        {'N', "@< 999.99", 0, "", 3, false, '.', 0},
        {'N', "99,999", 1234, "", 6, false, '.', 0},
        {'N', "@E 9,999.99", 1234.5, "", 5, true, ',', 0},
        {'D', "", 0, "", 8, true, 0, 0},
        {'L', "Y", 0, "", 1, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.type) + " " + c.picture + " " + c.keys);
        std::strcpy(text, "");
        number = c.value;
        TGetSys get;
        get.SetVar(c.type == 'C' || c.type == 'L' ? static_cast<void*>(text) : static_cast<void*>(&number), c.type);
        get.SetPicture(c.picture);
        run(get, c.keys);
        EXPECT_EQ(get.GetLength(), c.length);
        EXPECT_EQ(get.IsFull(), c.full);
        EXPECT_EQ(get.GetDecimalPoint(), c.point);
        EXPECT_EQ(get.GetScrollWidth(), c.scroll);
    }

    // Decimal mode 1 keeps the point even with 'E'.
    number = 1.5;
    TGetSys get;
    get.SetDecimalMode(1);
    get.SetVar(&number, 'N');
    get.SetPicture("@E 9,999.99");
    displayOf(get);
    EXPECT_EQ(get.GetDecimalPoint(), '.');

    // Raw text: the editable cells only.
    std::strcpy(text, "1234567890");
    TGetSys phone;
    phone.SetVar(text, 'C');
    phone.SetPicture("@R (999) 999-9999");
    AutoChar raw(32, __FILE__, __LINE__);
    phone.GetRawText(raw);
    EXPECT_STREQ(raw.data(), "1234567890");
    AutoChar shortRaw(4, __FILE__, __LINE__);
    phone.GetRawText(shortRaw);
    EXPECT_STREQ(shortRaw.data(), "123");
}

// Settings reach the picture when they should: the mask and password flags at once, the others at
// the next rebuild; InitPicture unbinds the value until the next SetVar.
TEST(GetSys, SettingsAndRebuilds) {
    char text[16] = "abc";
    TGetSys get;
    EXPECT_EQ(displayOf(get), "") << "nothing bound: nothing shown";
    int pos = 3;
    get.InsertChar('x', pos);
    EXPECT_EQ(pos, 3);
    EXPECT_TRUE(get.IsFull());

    get.SetVar(text, 'C');
    get.SetPicture("XXX");
    get.SetMaskChar('#');
    EXPECT_EQ(displayOf(get), "###");
    get.SetMaskChar(0);
    get.SetPassword(true);
    get.Rebuild();
    EXPECT_EQ(displayOf(get), "xxx");
    get.SetPassword(false);
    get.SetKeepAccents(true);
    std::strcpy(text, "\xE9t\xE9");
    get.Rebuild();
    EXPECT_EQ(displayOf(get), "\xE9t\xE9");

    const TPicture* before = get.Picture();
    ASSERT_NE(before, nullptr);
    get.InitPicture("@!");
    EXPECT_EQ(get.Picture(), before); // still the old picture until the next rebuild
    get.Rebuild();
    EXPECT_EQ(get.Picture(), nullptr) << "InitPicture unbinds the value";
    get.SetVar(text, 'C');
    EXPECT_EQ(displayOf(get), "\xC9T\xC9");

    // The date pivot set by the field, and the date base of program language 2.
    double date = 0;
    TGetSys day;
    day.SetDateFormat("dd/mm/yy", 2000, false);
    day.SetVar(&date, 'D');
    run(day, "010155");
    double out = 0;
    day.GetValue(&out, sizeof out);
    int y = 0, m = 0, d = 0;
    decodeDate(out, y, m, d);
    EXPECT_EQ(y, 2055);

    EXPECT_EQ(assertionOf([&] { get.SetVar(text, 'Q'); }), "invalid value type");
    EXPECT_EQ(get.Picture(), nullptr);
}

// Program language 2 counts date serials from 31 December 1899.
TEST(DatePicture, DateBaseOfProgramLanguageTwo) {
    TestSeam seam;
    for (int language : {0, 2}) {
        seam.language = language;
        double date = encodeDate(2015, 3, 14, 0, language == 2);
        TGetSys get;
        get.SetVar(&date, 'D');
        EXPECT_EQ(displayOf(get), "03/14/15") << language;
        double out = 0;
        get.GetValue(&out, sizeof out);
        EXPECT_EQ(out, date) << language;
    }
}

// An impossible date reads back as no date and empties the field.
TEST(DatePicture, ImpossibleDateEmptiesTheField) {
    double date = encodeDate(2015, 1, 31);
    TGetSys get;
    get.SetDateFormat("dd/mm/yy", 0, false);
    get.SetVar(&date, 'D');
    int pos = 3;
    get.PutChar('0', pos);
    get.PutChar('2', pos);
    EXPECT_EQ(displayOf(get), "31/02/15");
    double out = -1;
    get.GetValue(&out, sizeof out);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(displayOf(get), "  /  /  ");
    char edit[32];
    get.GetEditText(edit, sizeof edit);
    EXPECT_STREQ(edit, "  /  /  ");
}

// Pictures and values of any length from the server end in the engine's own errors or a clean
// refusal, never outside the cells.
TEST(PictureInput, OversizedPicturesAndValues) {
    char text[2048];
    double number = 0;
    auto charField = [&](const char* picture, const std::string& value) {
        std::strcpy(text, value.c_str());
        return assertionOf([&] {
            TGetSys get;
            get.SetVar(text, 'C');
            get.SetPicture(picture);
            displayOf(get);
        });
    };
    auto numberField = [&](const char* picture, double value) {
        number = value;
        return assertionOf([&] {
            TGetSys get;
            get.InitPicture(picture); // built once, with the picture
            get.SetVar(&number, 'N');
            displayOf(get);
        });
    };
    EXPECT_EQ(charField("@S12345", "abc"), "");
    EXPECT_EQ(charField("@S123456", "abc"), "AutoChar overrun");
    EXPECT_EQ(charField("@I", "@540"), "");
    EXPECT_EQ(charField("@I", "@541"), "AutoChar operator[]");
    EXPECT_EQ(charField("@I", "ab@270-@270"), "AutoChar operator[]");
    EXPECT_EQ(charField("@I", "@99999999999999999999999"), "AutoChar operator[]");
    EXPECT_EQ(charField("@I", std::string(1500, 'x')), "") << "a plain value makes a plain template of any length";
    EXPECT_EQ(charField("@", "ab"), "");
    EXPECT_EQ(charField("@@@@ @@", "ab"), "");

    EXPECT_EQ(numberField("", 5e33), "");
    EXPECT_EQ(numberField("", 1e36), "Number of digits is greater than 50");
    EXPECT_EQ(numberField("", -1e35), "Number of digits is greater than 50");
    EXPECT_EQ(numberField(std::string(40, '9').c_str(), 1e35), "");
    EXPECT_EQ(numberField(std::string(60, '9').c_str(), 1e55), "AutoChar operator[]");
    EXPECT_EQ(numberField(std::string(60, '9').c_str(), 1e15), "");
    EXPECT_EQ(numberField("9.99999999999999999999999999999999999999", 1.5), "");

    // The calculator's digits are read back through a 50-character buffer.
    number = 0;
    TGetSys get;
    get.SetVar(&number, 'N');
    get.SetPicture(std::string(60, '9').c_str());
    int pos = 59;
    for (int i = 0; i < 50; ++i) get.InsertChar('1', pos);
    double out = 0;
    get.GetValue(&out, sizeof out);
    EXPECT_DOUBLE_EQ(out, 1.1111111111111111e49);
    for (int i = 0; i < 10; ++i) get.InsertChar('1', pos);
    EXPECT_EQ(assertionOf([&] { get.GetValue(&out, sizeof out); }), "AutoChar operator[]");

    // A template without digit cells.
    number = 1;
    TGetSys dots;
    dots.SetVar(&number, 'N');
    EXPECT_EQ(assertionOf([&] { dots.SetPicture("--"); }), "");
    pos = 0;
    EXPECT_EQ(assertionOf([&] { dots.InsertChar('1', pos); }), "invalid first editable cell");

    // Numbers that are no numbers show as too large and come back unchanged.
    number = 1.0 / 0.0;
    TGetSys inf;
    inf.SetVar(&number, 'N');
    EXPECT_EQ(displayOf(inf), "**************") << "the default template";
    inf.GetValue(&out, sizeof out);
    EXPECT_EQ(out, number);
    inf.Clear();
    inf.GetValue(&out, sizeof out);
    EXPECT_EQ(out, 0) << "a cleared field is empty, not the number that did not fit";

    // Cursor positions outside the field are ignored.
    std::strcpy(text, "abc");
    TGetSys field;
    field.SetVar(text, 'C');
    for (int p : {-1, 3, 1000}) {
        int at = p;
        field.InsertChar('x', at);
        field.PutChar('x', at);
        field.DeleteChar(at);
        EXPECT_EQ(at, p);
    }
    pos = 0;
    field.BackSpace(pos);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(displayOf(field), "abc");

    // Display buffers of any size hold the text's start and its end mark.
    number = -1234.5;
    TGetSys small;
    small.SetVar(&number, 'N');
    small.SetPicture("@X 99,999.99");
    char buf[4];
    small.GetEditText(buf, sizeof buf);
    EXPECT_STREQ(buf, " 1,") << "the text is cut, the buffer kept";
    small.GetEditText(buf, 1);
    EXPECT_STREQ(buf, "");

    // Date formats without fields.
    double date = encodeDate(2015, 3, 14);
    TGetSys odd;
    odd.SetDateFormat("qqq", 0, true);
    odd.SetVar(&date, 'D');
    EXPECT_EQ(displayOf(odd), "qq");
    odd.SetDateFormat("dd/mm/yyyy", 0, false);
    odd.SetPicture("99");
    EXPECT_EQ(displayOf(odd), "14");
    odd.GetValue(&out, sizeof out);
    EXPECT_EQ(out, 0);
}

// Default numeric template without a value: fourteen digits, no decimals.
TEST(NumericPicture, DefaultTemplate) {
    TPictureNumeric p;
    p.SetPicture("");
    EXPECT_STREQ(p.Template().c_str(), "99999999999999");
    EXPECT_EQ(p.Decimals(), 0);
    EXPECT_TRUE(p.IsEmpty());
    double out = -1;
    p.GetValue(&out, sizeof out);
    EXPECT_EQ(out, 0);
}

} // namespace
