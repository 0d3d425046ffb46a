#include "lib_base/buildinfo.h"
#include "lib_base/clientutils.h"
#include "lib_base/inkey.h"
#include "platform/process.h"
#include "test_seam.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include "tests/support/unavailable.h"

namespace {

// Every row and column of the key table: none, Shift, Alt, Ctrl, Ctrl with the keypad flag.
TEST(KeyToInkey, WholeTable) {
    using namespace inkey;
    const int mods[5] = {0, ShiftModifier, AltModifier, ControlModifier, ControlModifier | KeypadModifier};
    struct Row {
        int key;
        int codes[5];
    };
    std::vector<Row> rows;
    const int altLetters[26] = {286, 304, 302, 288, 274, 289, 290, 291, 279, 292, 293, 294, 306,
                                305, 280, 281, 272, 275, 287, 276, 278, 303, 273, 301, 277, 300};
    for (int c = 'A'; c <= 'Z'; ++c) rows.push_back({c, {c, 0, altLetters[c - 'A'], c - 64, 0}});
    const int digits[10][5] = {{'1', 0, 0, 50, 62}, {'2', 0, 0, 51, 63}, {'3', 0, 0, 52, 64},
                               {'4', 0, 0, 53, 65}, {'5', 0, 0, 54, 66}, {'6', 0, 0, 55, 67},
                               {'7', 0, 0, 56, 68}, {'8', 0, 0, 57, 69}, {'9', 0, 0, 58, 70},
                               {'0', 0, 0, 59, 71}};
    for (auto& d : digits) rows.push_back({d[0], {d[0], d[1], d[2], d[3], d[4]}});
    rows.push_back({'_', {95, 0, 0, 60, 0}});
    rows.push_back({'=', {61, 0, 0, 61, 0}});
    rows.push_back({KeyLeft, {16777234, 0, 0, 72, 76}});
    rows.push_back({KeyUp, {16777235, 0, 0, 73, 77}});
    rows.push_back({KeyRight, {16777236, 0, 0, 74, 78}});
    rows.push_back({KeyDown, {16777237, 0, 0, 75, 79}});
    const int fkeys[12][4] = {{112, -10, -30, -20}, {113, -11, -31, -21}, {114, -12, -32, -22},
                              {115, -13, -33, -23}, {116, -14, -34, -24}, {117, -15, -35, -25},
                              {118, -16, -36, -26}, {119, -17, -37, -27}, {120, -18, -38, -28},
                              {121, -19, -39, -29}, {122, -42, -46, -44},  {123, -43, -47, -45}};
    for (int i = 0; i < 12; ++i)
        rows.push_back({KeyF1 + i, {fkeys[i][0], fkeys[i][1], fkeys[i][2], fkeys[i][3], 0}});
    for (int i = 12; i < 24; ++i) rows.push_back({KeyF1 + i, {112 + i, 0, 0, 0, 0}});
    ASSERT_EQ(rows.size(), 66u);

    for (const Row& r : rows) {
        for (int m = 0; m < 5; ++m)
            EXPECT_EQ(keyToInkey(r.key, mods[m]), r.codes[m]) << "key " << r.key << " column " << m;
        // Combinations outside the five columns have no code.
        for (int other : {ShiftModifier | ControlModifier, AltModifier | ControlModifier, KeypadModifier,
                          ShiftModifier | KeypadModifier})
            EXPECT_EQ(keyToInkey(r.key, other), 0) << "key " << r.key << " modifiers " << other;
    }
    // Keys without a row.
    for (int key : {int('a'), int('-'), int(' '), 0x01000000 /* Escape */, KeyF1 + 24})
        for (int m : mods) EXPECT_EQ(keyToInkey(key, m), 0) << key;
}

TEST(BuildText, VersionDateLibraryAndRevision) {
    struct Case {
        const char* date;
        const char* digits;
    } cases[] = {
        {"Apr 11 2017", "20170411"}, {"Dec  5 2026", "20261205"}, {"jan  1 2000", "20000101"},
        {"Sep 30 1999", "19990930"}, {"Xyz 12 2020", "20201312"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buildDateDigits(c.date), c.digits) << c.date;
        EXPECT_EQ(buildVersionText(c.date), std::string("7.00.131227A-") + c.digits + "\n13.2.3.11\nRevision: 13348");
    }
    EXPECT_EQ(getBuildVersionText(), buildVersionText(__DATE__));
}

TEST(ClientUtils, HostNameUserNameAndFallbacks) {
    auto fails = [](char*, size_t) { errno = EFAULT; return -1; };
    auto dotted = [](char* b, size_t n) { std::strncpy(b, "caixa01.loja.example", n); return 0; };
    auto empty = [](char* b, size_t) { b[0] = '\0'; return 0; };
    EXPECT_EQ(getHostName(fails), "UNKNOWHOST");
    EXPECT_EQ(getHostName(empty), "UNKNOWHOST");
    EXPECT_EQ(getHostName(dotted), "caixa01");
    std::string real = getHostName();
    EXPECT_FALSE(real.empty());
    EXPECT_EQ(real.find('.'), std::string::npos);
    EXPECT_FALSE(getUserName().empty());
}

TEST(ClientUtils, ApplicationValuesAndAbsentDesktopServices) {
    EXPECT_FALSE(appModeIsTwo());
    {
        TestSeam app;
        EXPECT_EQ(getTempDir(), app.dir);
        app.language = 2;
        EXPECT_TRUE(appModeIsTwo());
        app.language = 1;
        EXPECT_FALSE(appModeIsTwo());
    }
    // Without an application: the per-user private folder.
    std::string dir = getTempDir(true);
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_FALSE(isAppThemed());
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(vvLinkFound());
        EXPECT_EQ(vvLinkSend("texto"), 0);
    }
}

TEST(RunPing, RefusesBadHostsAndCounts) {
    std::string out = "unchanged";
    for (const char* host : {"-f", "--help", "", "a b", "host;rm", "$(id)", "a..b", "-1.2.3.4"})
        EXPECT_FALSE(runPing(host, out, 1)) << host;
    EXPECT_FALSE(runPing("127.0.0.1", out, 0));
    EXPECT_FALSE(runPing("127.0.0.1", out, -3));
    EXPECT_EQ(out, "unchanged");
}

TEST(RunPing, Loopback) {
    std::string ping = platform::findSystemProgram("ping");
    if (ping.empty()) LF_UNAVAILABLE("no ping program in the system folders");
    // Containers may deny ping its socket: then ping itself cannot run here.
    platform::ProcessResult probe = platform::runProcess(ping, {"-c", "1", "-n", "-W", "2", "--", "127.0.0.1"}, 10000);
    if (!probe.finished || probe.exitCode != 0)
        LF_UNAVAILABLE("ping cannot run here (exit " << probe.exitCode << "): " << probe.errors);
    std::string out;
    ASSERT_TRUE(runPing("127.0.0.1", out, 2));
    EXPECT_NE(out.find("PING 127.0.0.1"), std::string::npos) << out;
    EXPECT_NE(out.find("2 packets transmitted, 2 received"), std::string::npos) << out;
}

} // namespace
