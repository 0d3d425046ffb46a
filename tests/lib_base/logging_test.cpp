#include "lib_base/logging.h"
#include "lib_base/stringz.h"
#include "test_seam.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include "tests/support/unavailable.h"

namespace {

// The file's content with the time stamps "[yymmdd HH:MM:SS.ms] " replaced by "[T] ".
std::string unstamped(const std::string& text) {
    static const std::regex stamp(R"(\[\d{6} \d\d:\d\d:\d\d\.\d{1,3}\] )");
    return std::regex_replace(text, stamp, "[T] ");
}

const std::string Banner = std::string("7.00.131227A - ") + __DATE__ + " - Revision: 13348\n";

} // namespace

TEST(LibraryLog, WritesOnlyWhileTraceIsOn) {
    EXPECT_EQ(zrprintf("no application %d\n", 1), 0); // nothing registered: nothing happens
    TestSeam app;
    TLogFile& log = app.openLog();
    zrprintf("trace off\n");
    logPrintf("logmsg", 16, 6, -1, nullptr, nullptr, "[INFO ][SERVER] %s\n", "trace off");
    app.flagsA |= appflags::Trace;
    zrprintf("value %d\n", 7);
    logPrintf("logmsg", 16, 6, -1, nullptr, nullptr, "[INFO ][SERVER] %s\n", "on");
    std::string text = readFile(log.FilePath());
    EXPECT_EQ(text.find("trace off"), std::string::npos);
    // written as given: no time stamp
    EXPECT_NE(text.find("\nvalue 7\n[INFO ][SERVER] on\n"), std::string::npos) << text;
}

TEST(LibraryLog, LongTextBecomesTheInsufficientBufferLine) {
    TestSeam app;
    app.flagsA = appflags::Trace;
    TLogFile& log = app.openLog();
    std::string fits(1022, 'a'), tooLong(1023, 'b');
    zrprintf("%s", fits.c_str());
    zrprintf("%s", tooLong.c_str());
    std::string text = readFile(log.FilePath());
    EXPECT_NE(text.find(fits + "[ERROR] *** Insufficient Buffer on zrprintf() - remote_utils ***\n"), std::string::npos);
    EXPECT_EQ(text.find("bbb"), std::string::npos);
}

TEST(LibraryLog, NumbersUseTheCLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "pt_BR.UTF-8"))
        LF_UNAVAILABLE("no locale with a decimal comma installed");
    TestSeam app;
    app.flagsA = appflags::Trace;
    TLogFile& log = app.openLog();
    zrprintf("%.1f\n", 1.5);
    tString s;
    s.sprintf("%.2f", 2.25);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_NE(readFile(log.FilePath()).find("\n1.5\n"), std::string::npos);
    EXPECT_EQ(s, "2.25");
}

TEST(ClientLog, OpeningWritingAndClosing) {
    TestSeam app;
    std::string path;
    {
        TLogFile& log = app.openLog();
        path = log.FilePath();
        EXPECT_EQ(path, app.dir + "dorazuvurizazuv.iru");
        log.Write("stamped\n", true);
        log.Write("plain\n", false);
        log.Write(nullptr, true);
        log.Open(false);
        log.Write("dropped\n", true);
        log.Open(true);
        app.log.reset();
    }
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(unstamped(readFile(path)),
              "[T] Openning log file...\n"
              "[T] Openning Velmoran Derazu... Build " + Banner +
              "[T] stamped\n"
              "plain\n"
              "[T] Openning log file...\n"
              "[T] Openning Velmoran Derazu... Build " + Banner +
              "[T] Closing Velmoran Derazu... Build " + Banner +
              "[T] Closing log file...\n");
}

TEST(ClientLog, StampShape) {
    TestSeam app;
    TLogFile& log = app.openLog();
    log.Write("x\n", true);
    std::string text = readFile(log.FilePath());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(\[(\d{6}) (\d\d:\d\d:\d\d)\.(\d+)\] x\n$)"))) << text;
    EXPECT_FALSE(m[3].str().size() > 1 && m[3].str()[0] == '0') << "milliseconds are not padded: " << text;
}

TEST(ClientLog, BrandBanners) {
    TestSeam app;
    app.flagsB = appflags::BrandBuild;
    EXPECT_EQ(TLogFile::OpeningBanner(), "Openning KORVA Lumenfront... Build " + Banner);
    EXPECT_EQ(TLogFile::ClosingBanner(), "Closing KORVA Lumenfront... Build " + Banner);
    app.flagsB = appflags::BrandBuild | appflags::BrandKorvaBar;
    EXPECT_EQ(TLogFile::OpeningBanner(), "Openning KORVA | Lumenfront... Build " + Banner);
    app.flagsB = 0;
    EXPECT_EQ(TLogFile::OpeningBanner(), "Openning Velmoran Derazu... Build " + Banner);
    struct Case {
        unsigned char flags;
        char letter;
        const char* text;
        const char* expected;
    } titles[] = {
        {0, 'T', "", "Velmoran T"},
        {appflags::BrandPravo, 'T', "@BUILD x @BUILD", "Pravo x Pravo"},
        {appflags::BrandBuild, 'T', "a @build", "a @build"},
        {appflags::BrandBuild, 'T', "Abrindo @BUILD...", "Abrindo KORVA..."},
        {appflags::BrandKorvaBar | appflags::BrandPravo, 'T', "", "KORVA |"},
    };
    for (const auto& c : titles) {
        app.flagsB = c.flags;
        app.letter = c.letter;
        EXPECT_EQ(brandTitle(c.text), c.expected) << c.text;
    }
}

TEST(ClientLog, UnwritableFolderLeavesTheLogDisabled) {
    TestSeam app;
    app.dir += "missing/";
    TLogFile& log = app.openLog();
    EXPECT_FALSE(log.IsEnabled());
    log.Write("nothing\n", true);
    log.LogReceive("ZR_X", false);
}

TEST(ClientLog, RotatesToBakAtTheThreshold) {
    TestSeam app;
    std::string path = app.dir + TLogFile::FileName;
    { std::ofstream(path) << std::string(100, 'o'); }
    { std::ofstream(path + ".bak") << "older backup"; }
    app.openLog(100);
    EXPECT_EQ(readFile(path + ".bak"), std::string(100, 'o'));
    EXPECT_EQ(unstamped(readFile(path)).rfind("[T] Openning log file...\n", 0), 0u);

    // The check runs again once more than 200 lines were written since the last one (the opening
    // wrote two).
    app.log.reset();
    TLogFile& again = app.openLog(4000);
    for (int i = 0; i < 199; ++i) again.Write("0123456789012345678\n", false);
    EXPECT_EQ(readFile(path + ".bak"), std::string(100, 'o'));
    again.Write("first after\n", false);
    std::string bak = unstamped(readFile(path + ".bak"));
    EXPECT_NE(bak.find("0123456789012345678\n[T] Closing log file...\n"), std::string::npos) << bak;
    EXPECT_EQ(unstamped(readFile(path)), "[T] Openning log file...\nfirst after\n");
}

TEST(ClientLog, ElapsedTimes) {
    TestSeam app;
    TLogFile& log = app.openLog();
    struct Case {
        int64_t mark, now;
        const char* expected;
    } cases[] = {
        {10800, 12700, "       00:00:01.0900\n"},
        {0, 7, "       00:00:00.0007\n"},
        {0, 3725123, "       00:02:05.0123\n"}, // hours are not shown
        {5000, 4000, "       00:00:00.0000\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(log.MarkOrElapsed(false, c.mark), "");
        EXPECT_EQ(log.MarkOrElapsed(true, c.now), c.expected);
    }
}

TEST(ClientLog, ProtocolTrace) {
    TestSeam app;
    TLogFile& log = app.openLog();
    log.LogReceive("ZR_CREATEWINDOW", false);
    log.LogSend("ZR_RETURN", false);
    log.LogSend("ZR_RETURN", true);
    log.Open(false);
    log.LogReceive("ZR_HIDDEN", false);
    std::string text = unstamped(readFile(log.FilePath()));
    EXPECT_NE(text.find("[T]  RCV (ZR_CREATEWINDOW)\n[T]  SND (ZR_RETURN)\n[T]        00:00:"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("ZR_HIDDEN"), std::string::npos);
}

TEST(ClientLog, LinesFromFourThreadsStayWhole) {
    TestSeam app;
    app.flagsA = appflags::Trace;
    TLogFile& log = app.openLog(64 * 1024); // small threshold: rotations happen while threads write
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&log, t] {
            std::string body(200, static_cast<char>('a' + t));
            for (int i = 0; i < 500; ++i) {
                if (i % 2) log.Write((body + "\n").c_str(), true);
                else zrprintf("%s\n", body.c_str());
            }
        });
    for (auto& t : threads) t.join();
    std::string all = readFile(log.FilePath() + ".bak") + readFile(log.FilePath());
    std::istringstream lines(unstamped(all));
    std::string line;
    int bodies = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("[T] ", 0) == 0) line.erase(0, 4);
        if (line.size() == 200 && std::set<char>(line.begin(), line.end()).size() == 1) ++bodies;
        else EXPECT_TRUE(line.find("log file...") != std::string::npos) << "torn line: " << line.substr(0, 80);
    }
    EXPECT_GT(bodies, 0);
}
