#include "lib_base/crc32.h"
#include "lib_base/datefunc.h"
#include "lib_base/generalfunc.h"
#include "lib_base/stringz.h"
#include "platform/system.h"
#include "test_seam.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

TEST(Dates, EncodeTable) {
    struct Case {
        int y, m, d, pivot;
        bool flag;
        double serial;
    };
    const Case cases[] = {
        {1900, 1, 1, 0, false, 2},    {1900, 1, 1, 0, true, 1},      {0, 0, 0, 0, false, 0},
        {2015, 2, 29, 0, false, 0},   {2016, 2, 29, 0, false, 42429}, {2000, 1, 1, 0, false, 36526},
        {1899, 12, 31, 0, false, 1},  {15, 1, 1, 0, false, 42005},   {45, 1, 1, 0, false, 16438},
        {2015, 1, 1, 0, false, 42005}, {1945, 1, 1, 0, false, 16438}, {89, 1, 1, 1990, false, 69034},
        {90, 1, 1, 1990, false, 32874}, {1990, 1, 1, 0, false, 32874}, {2089, 1, 1, 0, false, 69034},
        {0, 5, 0, 0, false, 0},       {2000, 0, 1, 0, false, 0},     {2000, 13, 1, 0, false, 0},
        {2000, 4, 31, 0, false, 0},   {10000, 1, 1, 0, false, 0},    {-5, 1, 1, 0, false, 0},
        {2000, 1, -1, 0, false, 0},   {9999, 12, 31, 0, false, 2958465},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encodeDate(c.y, c.m, c.d, c.pivot, c.flag), c.serial) << c.y << "-" << c.m << "-" << c.d;
}

TEST(Dates, EveryDayFrom1900To2100RoundTrips) {
    using namespace std::chrono;
    const sys_days dayZero = year{1899} / December / 30;
    for (bool flag : {false, true}) {
        for (sys_days day = year{1900} / January / 1; day <= sys_days{year{2100} / December / 31}; day += days{1}) {
            const year_month_day ymd{day};
            const int y = static_cast<int>(ymd.year());
            const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
            const int d = static_cast<int>(static_cast<unsigned>(ymd.day()));
            const double serial = encodeDate(y, m, d, 0, flag);
            ASSERT_EQ(serial, static_cast<double>((day - dayZero).count() - (flag ? 1 : 0))) << y << m << d;
            int yy = -1, mm = -1, dd = -1;
            ASSERT_TRUE(decodeDate(serial + 0.75, yy, mm, dd, flag)); // the time of day does not matter
            ASSERT_EQ(yy * 10000 + mm * 100 + dd, y * 10000 + m * 100 + d) << serial;
        }
    }
}

TEST(Dates, DecodeNoDateAndBadValues) {
    struct Case {
        double serial;
        bool flag;
        int y, m, d;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {2, false, 1900, 1, 1}, {1, true, 1900, 1, 1}, {0, false, 0, 0, 0},   {-1, true, 0, 0, 0},
        {0, true, 1899, 12, 31}, {nan, false, 0, 0, 0}, {inf, false, 0, 0, 0}, {1e300, true, 0, 0, 0},
        {-1e300, false, 0, 0, 0}, {2958465, false, 9999, 12, 31}, {2958466, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int y = -1, m = -1, d = -1;
        const bool ok = decodeDate(c.serial, y, m, d, c.flag);
        EXPECT_EQ(ok, c.y != 0) << c.serial;
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.serial;
    }
    const tDayTime split = splitDateTime(2.5, false);
    EXPECT_EQ(split.millis, 43200000);
    EXPECT_EQ(split.day, 693596);
    EXPECT_EQ(splitDateTime(-1, true).day, 0);
}

TEST(Dates, TimeHelpers) {
    EXPECT_TRUE(std::regex_match(getDateTimeText().c_str(), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)")));
    // A file time a whole number of seconds after 1601 maps back to the same C time.
    const uint64_t epoch = 116444736000000000ull;
    int64_t out = 0;
    EXPECT_EQ(fileTimeToTime(epoch + 1700000000ull * 10000000u, &out), 1700000000);
    EXPECT_EQ(out, 1700000000);
    struct tm t {};
    localTimeCopy(1700000000, &t);
    EXPECT_GE(t.tm_year, 123);
}

TEST(Numbers, RoundNumber) {
    struct Case {
        double x, expected;
    };
    const Case cases[] = {
        {6e-13, 1e-12}, {4e-13, 0.0}, {-6e-13, -1e-12}, {5e-13, 1e-12}, {1.5, 1.5}, {0.1 + 0.2, 0.3},
        {-2.0000000000004, -2.0}, {1e300, 1e300}, {-1e300, -1e300}, {123456789.0, 123456789.0},
    };
    for (const Case& c : cases) EXPECT_EQ(roundNumber(c.x), c.expected) << c.x;
}

TEST(Numbers, FormatDigits) {
    struct Case {
        double x;
        int decimals;
        const char* digits;
        int point, sign;
    };
    const Case cases[] = {
        {123.456, 2, "12346", 3, 0}, {-0.5, 1, "5", 0, 1}, {0.0, 2, "0", 1, 0}, {2.5, 0, "3", 1, 0}, {0.125, 2, "13", 0, 0}, {1.005, 2, "100", 1, 0}, {0.006, 2, "1", -1, 0}, {9.999, 2, "1000", 2, 0},
        {0.004, 2, "", -2, 0},       {1e40, 2, "100000000000000000000000000000", 41, 0},
    };
    for (const Case& c : cases) {
        char buf[64];
        std::memset(buf, 'x', sizeof buf);
        int point = 99, sign = 99;
        formatDigits(c.x, c.decimals, &point, &sign, buf, sizeof buf);
        EXPECT_STREQ(buf, c.digits) << c.x;
        EXPECT_EQ(point, c.point) << c.x;
        EXPECT_EQ(sign, c.sign) << c.x;
    }
}

// The matching rule written the direct way: every split of every '*' tried in turn.
bool referenceMatch(const char* t, int pos, const char* p, int ppos, int* end) {
    if (p[ppos] == 0) {
        *end = pos;
        return true;
    }
    for (;;) {
        const char c = p[ppos], ch = t[pos];
        if (c == 0 && ch == 0) break;
        if (c == 0) {
            *end = pos;
            return false;
        }
        if (c == '*') {
            if (p[ppos + 1] == 0) break;
            for (;;) {
                if (referenceMatch(t, pos, p, ppos + 1, end)) return true;
                if (t[pos] == 0) return false;
                ++pos;
            }
        }
        if (c == '?') {
            if (ch == 0) return false;
        } else if (std::toupper(static_cast<unsigned char>(c)) != std::toupper(static_cast<unsigned char>(ch))) {
            return false;
        }
        ++pos;
        ++ppos;
    }
    *end = pos;
    return true;
}

TEST(Wildcard, Table) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    const Case cases[] = {
        {"abc.TXT", "*.txt", true}, {"abc", "a?c", true},         {"ab", "a?c", false},
        {"", "", true},             {"abc", "", true},            {"", "*", true},
        {"", "?", false},           {"abc", "*b*", true},         {"abc", "a*d", false},
        {"mississippi", "m*iss*ppi", true}, {"abc", "ab", false}, {"ab", "abc", false},
        {"x.y.z", "*.z", true},     {"ab", "*?*?*?", false},      {"proxy.LOCAL", "*.local", true},
        {"\xE9", "\xC9", false},    {"a*b", "a\\*b", false},
    };
    for (const Case& c : cases) EXPECT_EQ(wildcardMatch(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

TEST(Wildcard, AgreesWithTheDirectRuleIncludingEndPosition) {
    const char alphabet[] = {'a', 'b', '*', '?'};
    std::mt19937 rng(11);
    for (int n = 0; n < 20000; ++n) {
        std::string text, pattern;
        for (int i = static_cast<int>(rng() % 7); i > 0; --i) text += static_cast<char>('a' + rng() % 2);
        for (int i = static_cast<int>(rng() % 7); i > 0; --i) pattern += alphabet[rng() % 4];
        int endA = -1, endB = -1;
        const bool a = wildcardMatchAt(text.c_str(), 0, pattern.c_str(), 0, &endA);
        const bool b = referenceMatch(text.c_str(), 0, pattern.c_str(), 0, &endB);
        ASSERT_EQ(a, b) << text << " ~ " << pattern;
        if (a) ASSERT_EQ(endA, endB) << text << " ~ " << pattern;
    }
}

TEST(Wildcard, ManyStarsStayFast) {
    const std::string text(2000, 'a');
    std::string pattern;
    for (int i = 0; i < 40; ++i) pattern += "*a";
    EXPECT_FALSE(wildcardMatch(text.c_str(), (pattern + "*b").c_str()));
    EXPECT_TRUE(wildcardMatch(text.c_str(), (pattern + "*").c_str()));
}

TEST(Paths, NormalizePath) {
    struct Case {
        const char* path;
        bool lower;
        int language;
        const char* expected;
    };
    const Case cases[] = {
        {"C:/Dados/A.TXT", true, 0, "c:\\dados\\a.txt"},
        {"C:/Dados/A.TXT", true, 2, "C:\\Dados\\A.TXT"},
        {"C:/Dados/A.TXT", false, 0, "C:\\Dados\\A.TXT"},
        {"\\Temp\\x", true, 1, "\\temp\\x"},
    };
    TestSeam app;
    for (const Case& c : cases) {
        app.language = c.language;
        tString s(c.path);
        normalizePath(s, c.lower);
        EXPECT_STREQ(s.c_str(), c.expected);
    }
}

TEST(Checksums, Crc32) {
    tCrc32 crc;
    EXPECT_EQ(crc.Calc(tString("123456789")), 0xCBF43926u);
    EXPECT_EQ(crc.Calc(tString()), 0xFFFFFFFFu);
    EXPECT_EQ(crc.CalcBuffer(nullptr, 0), 0xFFFFFFFFu);
    std::mt19937 rng(3);
    std::vector<unsigned char> data(70000);
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    for (int n : {1, 2, 3, 15, 255, 256, 4097, 70000}) {
        const int start = static_cast<int>(rng() % 100);
        const int len = n - (n > start ? start : 0);
        EXPECT_EQ(crc.CalcBuffer(data.data() + start, len), crc32(0, data.data() + start, static_cast<uInt>(len))) << n;
    }
    // In pieces of any size: the same checksum as the whole.
    for (size_t piece : {size_t(1), size_t(7), size_t(4096), size_t(69999)}) {
        uint32_t reg = 0xFFFFFFFFu;
        for (size_t at = 0; at < data.size(); at += piece)
            reg = crc.Update(reg, data.data() + at, std::min(piece, data.size() - at));
        EXPECT_EQ(~reg, crc.CalcBuffer(data.data(), static_cast<int>(data.size()))) << piece;
    }
}

TEST(System, OperatingSystemIdentity) {
    EXPECT_EQ(getOSVersion(), platform::kOsCodeLinux);
    EXPECT_STREQ(getOSVersionName(), "Linux");
    EXPECT_STREQ(osVersionName(20), "Windows 7");
    EXPECT_STREQ(osVersionName(0), "Unknow");
    EXPECT_STREQ(osVersionName(25), "Windows Server 2012 R2");
    EXPECT_STREQ(osVersionName(26), "");
    EXPECT_STREQ(osVersionName(-1), "");
    EXPECT_FALSE(isWindowsVersionAtLeast(6, 1, 0));
}

TEST(System, InetNtop) {
    char buf[64];
    const unsigned char v4[4] = {192, 168, 0, 10};
    unsigned char v6[16] = {};
    v6[15] = 1;
    int error = -1;
    EXPECT_STREQ(inetNtop(2, v4, buf, sizeof buf, &error), "192.168.0.10");
    EXPECT_EQ(error, 0);
    EXPECT_STREQ(inetNtop(2, v4, buf, 4, &error), ""); // too small for the text
    EXPECT_NE(error, 0);
    EXPECT_STREQ(inetNtop(23, v6, buf, sizeof buf), "::1");
    EXPECT_EQ(inetNtop(99, v4, buf, sizeof buf), nullptr);
}

TEST(Scramble, XorSkipsOneByteAfterEachKeyPass) {
    const unsigned char key[] = {0x01, 0x02, 0x04};
    unsigned char buf[10] = {};
    scrambleXor(key, 3, buf, 10);
    const unsigned char expected[10] = {1, 2, 4, 0, 1, 2, 4, 0, 1, 2};
    EXPECT_EQ(0, std::memcmp(buf, expected, 10));
    scrambleXor(key, 3, buf, 10);
    EXPECT_EQ(0, std::memcmp(buf, std::vector<unsigned char>(10, 0).data(), 10));
    scrambleXor(key, 0, buf, 10); // an empty key changes nothing (and ends)
    EXPECT_EQ(buf[0], 0);
}

} // namespace
