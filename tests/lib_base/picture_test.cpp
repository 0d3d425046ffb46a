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

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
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
