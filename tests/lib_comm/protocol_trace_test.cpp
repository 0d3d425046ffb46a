#include "lib_comm/protocol_trace.h"

#include "../lib_base/test_seam.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace lib_comm_protocol_trace_test {

namespace {

const char* names(uint16_t code)
{
    switch (code) {
    case 0x8021: return "ZR_CLICK | BIT_COMMIT";
    case 0x0272: return "ZR_UPDATESERVERCOORDS";
    case 0x00E7: return "ZR_SETTEXT";
    default: return "MSG_UNKNOWN";
    }
}

// Milliseconds since the epoch of a local time.
int64_t localMs(int year, int month, int day, int hour, int minute, int second, int ms)
{
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&t)) * 1000 + ms;
}

struct TraceTest : ::testing::Test {
    void SetUp() override { setTraceMessageNames(names); }
    void TearDown() override { setTraceMessageNames(nullptr); }
    int64_t now = 0;
    TProtocolTrace trace{true, 4711, [this] { return now; }};
};

TEST_F(TraceTest, ReceivedAndSentLines)
{
    now = localMs(2026, 12, 13, 9, 5, 7, 42);
    EXPECT_EQ(trace.ReceivedLines(0x00E7, 12), "[261213 09:05:07.042] T 4711\tO   12\t[__R] ZR_SETTEXT\n");
    EXPECT_EQ(trace.SentLines(0x0272, 12345, false),
              "[261213 09:05:07.042] T 4711\tO 12345\t[S__] ZR_UPDATESERVERCOORDS\n");
    EXPECT_EQ(trace.ReceivedLines(0x1234, 1), "[261213 09:05:07.042] T 4711\tO    1\t[__R] MSG_UNKNOWN\n");
}

TEST_F(TraceTest, WaitingSendAddsTheChronometer)
{
    now = localMs(2026, 1, 2, 3, 4, 10, 900);
    trace.ReceivedLines(0x00E7, 5); // the chronometer starts at ...:10.900
    now = localMs(2026, 1, 2, 3, 4, 12, 100);
    const std::string expected = "[260102 03:04:12.100] T 4711\tO    5\t[SW>] ZR_CLICK | BIT_COMMIT\n"
                                 "[       00:00:01.200] T 4711\tO    5\t[__R] CHRONOMETER\n";
    EXPECT_EQ(trace.SentLines(0x8021, 5, false), expected); // BIT_COMMIT alone makes it wait
    // The wait flag without BIT_COMMIT waits too.
    EXPECT_NE(trace.SentLines(0x0272, 5, true).find("[SW>] ZR_UPDATESERVERCOORDS\n[       00:00:01.200]"),
              std::string::npos);
}

TEST(TraceText, ElapsedTime)
{
    EXPECT_EQ(TProtocolTrace::ElapsedText(10900, 12100), "       00:00:01.200");
    EXPECT_EQ(TProtocolTrace::ElapsedText(0, 61005), "       00:01:01.005");
    EXPECT_EQ(TProtocolTrace::ElapsedText(0, 3600000 + 2000), "       00:00:02.000"); // hours are not shown
    EXPECT_EQ(TProtocolTrace::ElapsedText(500, 500), "       00:00:00.000");
}

TEST(TraceOutput, WrittenToTheClientLogOnlyWhenEnabledAtCreation)
{
    TestSeam seam;
    TLogFile& log = seam.openLog();
    setTraceMessageNames(names);
    seam.flagsA = appflags::ClientLog | appflags::Trace;
    TProtocolTrace on;
    seam.flagsA = appflags::ClientLog;
    TProtocolTrace off;
    EXPECT_TRUE(on.enabled());
    EXPECT_FALSE(off.enabled());
    seam.flagsA = appflags::ClientLog | appflags::Trace; // the log writer needs the switch as well
    on.TraceReceived(0x00E7, 3);
    off.TraceReceived(0x0272, 3);
    on.TraceSent(0x8021, 3, false);
    setTraceMessageNames(nullptr);
    const std::string text = readFile(log.FilePath());
    EXPECT_NE(text.find("\t[__R] ZR_SETTEXT\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t[SW>] ZR_CLICK | BIT_COMMIT\n"), std::string::npos);
    EXPECT_NE(text.find("\t[__R] CHRONOMETER\n"), std::string::npos);
    EXPECT_EQ(text.find("ZR_UPDATESERVERCOORDS"), std::string::npos);
}

} // namespace

}  // namespace lib_comm_protocol_trace_test
