#include "lib_base/assertion.h"
#include "lib_base/localefunc.h"
#include "lib_base/qtext.h"
#include "lib_base/stringz.h"
#include "test_seam.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs /usr/bin/iconv on the bytes; false when it reports an error.
bool systemIconv(const std::string& dir, const char* from, const char* to, const std::string& in, std::string& out) {
    const std::string inPath = dir + "in", outPath = dir + "out";
    std::ofstream(inPath, std::ios::binary) << in;
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_WRONLY);
        if (fd < 0 || null < 0) _exit(127);
        dup2(fd, 1);
        dup2(null, 2);
        execl("/usr/bin/iconv", "iconv", "-f", from, "-t", to, inPath.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    out = readFile(outPath);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string allBytesExcept(std::initializer_list<int> undefined) {
    std::string s;
    for (int b = 1; b < 256; ++b)
        if (std::find(undefined.begin(), undefined.end(), b) == undefined.end()) s += static_cast<char>(b);
    return s;
}

TEST(CodePage, Names) {
    EXPECT_STREQ(codePageName(1), "cp1251");
    EXPECT_STREQ(codePageName(2), "utf-8");
    EXPECT_STREQ(codePageName(0), "cp1252");
    EXPECT_STREQ(codePageName(7), "cp1252");
}

TEST(CodePage, SameBytesAsTheIconvProgram) {
    TestSeam app;
    struct Input {
        int page;
        std::string bytes;
    };
    const std::vector<Input> inputs = {
        {0, allBytesExcept({0x81, 0x8D, 0x8F, 0x90, 0x9D})},
        {0, "caf\xE9 \x81"},
        {1, allBytesExcept({0x98})},
        {1, "\xCF\xF0\xE8\xE2\xE5\xF2 \x98"},
        {2, "A\xC3\xA7\xC3\xA3o \xC3\xA9 \xC3\xB3tima \xE2\x80\x94 \xE2\x82\xAC" "100"},
        {2, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80"},
        {2, "\xC3\xA9 \xD0\x9F"},
        {2, "bad \xC3\x28 utf"},
        {2, "cut \xE2\x82"},
    };
    int compared = 0;
    for (const Input& in : inputs) {
        for (int to : {0, 1, 2}) {
            std::string expected;
            const bool ok = systemIconv(app.dir, codePageName(in.page), codePageName(to), in.bytes, expected);
            tString target("keep:");
            const bool converted = convertCodePage(in.page, to, tString(in.bytes.c_str()), target);
            ASSERT_EQ(converted, ok) << in.page << " -> " << to << ": " << in.bytes;
            EXPECT_EQ(std::string(target.c_str(), target.Length()), ok ? "keep:" + expected : "keep:")
                << in.page << " -> " << to;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 27);
}

TEST(CodePage, GrowingTextArrivesWhole) {
    const std::string euros(400, '\x80');
    tString target;
    ASSERT_TRUE(convertCodePage(0, 2, tString(euros.c_str()), target));
    ASSERT_EQ(target.Length(), 1200);
    for (int i = 0; i < 1200; i += 3) ASSERT_EQ(std::string(target.c_str() + i, 3), "\xE2\x82\xAC") << i;
}

TEST(CodePage, FailureLogsAndLeavesTargetAlone) {
    TestSeam app;
    app.flagsA = appflags::Trace | appflags::ClientLog;
    TLogFile& log = app.openLog();
    tString latin;
    ASSERT_TRUE(convertCodePage(2, 0, tString("\xC3\xA9"), latin));
    EXPECT_EQ(latin, "\xE9");
    tString cyr("x");
    EXPECT_FALSE(convertCodePage(2, 1, tString("\xC3\xA9"), cyr));
    EXPECT_EQ(cyr, "x");
    EXPECT_NE(readFile(log.FilePath()).find("\n[WARN ][SERVER] Error: 84. Invalid conversion string (\xC3\xA9) from "
                                           "utf-8 to cp1251.\n"),
              std::string::npos);
}

// The byte tables of the Qt conversions are built once, on the first conversion: the bytes the
// code pages leave without a character (0x81, 0x8D, 0x8F, 0x90, 0x9D of cp1252, 0x98 of cp1251) are
// expected there and come back as themselves, without the WARN line a failed conversion writes.
TEST(CodePage, TheHolesOfTheCodePagesWriteNoWarning) {
    TestSeam app;
    app.flagsA = appflags::Trace | appflags::ClientLog;
    TLogFile& log = app.openLog();
    const QString western = toQString("\x81\x8D\x8F\x90\x9D\x80", -1, 0);
    EXPECT_EQ(western, QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D\u20AC"));
    EXPECT_EQ(toQString("\x98\xC0", -1, 1), QString::fromUtf16(u"\u0098\u0410"));
    EXPECT_EQ(readFile(log.FilePath()).find("Invalid conversion"), std::string::npos) << readFile(log.FilePath());
}

TEST(CodePage, ResultOfOneMebibyteIsRefused) {
    const std::string euros(349526, '\x80'); // 1,048,578 bytes in UTF-8
    tString target;
    try {
        convertCodePage(0, 2, tString(euros.c_str()), target);
        ADD_FAILURE() << "no assertion";
    } catch (const tAssertException& e) {
        EXPECT_STREQ(e.text(), "String size overflow in conversion from utf-8!");
        EXPECT_STREQ(e.file(), "localefunc");
    }
    EXPECT_EQ(target.Length(), 0);
    const std::string fits(349525, '\x80'); // 1,048,575 bytes
    EXPECT_TRUE(convertCodePage(0, 2, tString(fits.c_str()), target));
}

TEST(QtText, EveryByteComesBack) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    for (int page : {0, 1}) {
        const QString q = toQString(all.c_str(), static_cast<int>(all.size()), page);
        ASSERT_EQ(q.size(), 255);
        const tString back = fromQString(q, page);
        EXPECT_EQ(std::string(back.c_str(), back.Length()), all) << page;
    }
    EXPECT_EQ(toQString("\x80", -1, 0), QString(QChar(0x20AC)));
    EXPECT_EQ(toQString("\xC0", -1, 1), QString(QChar(0x0410)));
}

TEST(QtText, ThreadCodePageAndUnrepresentableCharacters) {
    const QString privet = QString::fromUtf8("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    setThreadCodePage(CodePageCyrillic);
    EXPECT_EQ(fromQString(privet), "\xCF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_EQ(toQString(tString("\xCF\xF0\xE8\xE2\xE5\xF2")), privet);
    setThreadCodePage(CodePageUtf8);
    EXPECT_EQ(fromQString(privet), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    setThreadCodePage(CodePageWestern);
    EXPECT_EQ(fromQString(privet), "??????");
    EXPECT_EQ(fromQString(QString::fromUtf8("\xF0\x9F\x98\x80 \xC3\xA9")), "? \xE9"); // one '?' per character
    EXPECT_EQ(fromQString(QString()), "");
}

// The bytes of a Qt string of any length (a string of the client's holds less than a mebibyte), and
// how much of a text fits a number of bytes: one byte a character of a single-byte page (a pair of
// surrogates one '?'), one to four in UTF-8, a line end two with CR LF; a pair is never split.
TEST(QtText, BytesOfAnyLengthAndTheStartThatFits) {
    setThreadCodePage(CodePageWestern);
    const QString big(3 * 1048576, QLatin1Char('x'));
    EXPECT_EQ(bytesOfQString(big).size(), big.size());
    EXPECT_EQ(bytesOfQString(QString::fromUtf8("\xF0\x9F\x98\x80 \xC3\xA9")), QByteArray("? \xE9"));
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        const char* name;
        QString text;
        qsizetype bytes;
        bool crlf;
        int page;
        qsizetype fitting;
    } cases[] = {
        {"all fits", QStringLiteral("abc"), 3, false, CodePageWestern, 3},
        {"cut", QStringLiteral("abcdef"), 4, false, CodePageWestern, 4},
        {"nothing", QStringLiteral("abc"), 0, false, CodePageWestern, 0},
        {"line ends count two", QStringLiteral("ab\ncd"), 4, true, CodePageWestern, 3},
        {"a line end left out whole", QStringLiteral("ab\ncd"), 3, true, CodePageWestern, 2},
        {"line ends count one", QStringLiteral("ab\ncd"), 4, false, CodePageWestern, 4},
        {"a pair is one '?'", smile + smile + QStringLiteral("a"), 2, false, CodePageWestern, 4},
        {"a pair is four bytes of UTF-8", QStringLiteral("a") + smile, 4, false, CodePageUtf8, 1},
        {"a pair whole in UTF-8", QStringLiteral("a") + smile, 5, false, CodePageUtf8, 3},
        {"two and three bytes", QString::fromUtf8("\xC3\xA9\xE2\x82\xAC"), 4, false, CodePageUtf8, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(prefixWithinBytes(c.text, c.bytes, c.crlf, c.page), c.fitting) << c.name;
        // what fits is what its bytes say
        const QByteArray b = bytesOfQString(c.text.left(c.fitting), c.page);
        EXPECT_LE(b.size() + (c.crlf ? c.text.left(c.fitting).count(QLatin1Char('\n')) : 0), c.bytes) << c.name;
    }
    EXPECT_EQ(maxBytesPerUnit(CodePageWestern), 1);
    EXPECT_EQ(maxBytesPerUnit(CodePageUtf8), 3);
}

} // namespace
