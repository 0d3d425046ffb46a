#include "lib_base/nanfor.h"

#include <gtest/gtest.h>

#include <string>

#include "lib_base/appseam.h"
#include "platform/serverpath.h"
#include "tests/lib_base/test_seam.h"
#include "tests/platform/tmpdir.h"
#include "tests/support/childproc.h"

#include <vector>

namespace {

struct LineReader : ::testing::Test {
    ScratchDir dir;
    TestSeam seam;
    tNanFor reader;
    void SetUp() override { dir.useAsDriveC(); }
    std::string line() {
        tString out;
        EXPECT_TRUE(reader.ReadLn(out));
        return out.c_str();
    }
};

} // namespace

TEST_F(LineReader, Utf8FileInTheThreadsCodePage) {
    dir.write("u.txt", "\xEF\xBB\xBF" "a\xC3\xA7\r\nc");
    setThreadCodePage(CodePageWestern);
    EXPECT_GE(reader.Open("C:\\U.TXT"), 1);
    EXPECT_EQ(reader.Mode(), 1);
    EXPECT_EQ(line(), "a\xE7");  // cp1252
    EXPECT_TRUE(reader.Skip(1));
    EXPECT_EQ(line(), "c");
    EXPECT_FALSE(reader.Eof());
    EXPECT_TRUE(reader.Skip(1));
    EXPECT_TRUE(reader.Eof());
    EXPECT_EQ(line(), "");
    reader.GoTop();
    EXPECT_EQ(line(), "a\xE7");  // the mark is not part of the line after GoTop either
    EXPECT_TRUE(reader.Goto(1));
    EXPECT_EQ(line(), "a\xE7");
}

TEST_F(LineReader, TheUtf8ModeBelongsToTheFileBeingRead) {
    // A cp1252 text, and iconv's UTF-8 form of it with the mark in front: read one after the other
    // through the same reader, both give the cp1252 lines.
    const std::string western = "a\xE7\xE3o \x80 5\r\nS\xE3o Jo\xE3o\r\n\xC1gua";
    dir.write("w.txt", western);
    ASSERT_EQ(childproc::run({"iconv", "-f", "CP1252", "-t", "UTF-8", dir / "w.txt"}, dir / "conv.out"), 0)
        << dir.read("conv.out");
    dir.write("u.txt", "\xEF\xBB\xBF" + dir.read("conv.out"));
    ASSERT_NE(dir.read("u.txt"), "\xEF\xBB\xBF" + western);
    setThreadCodePage(CodePageWestern);
    const std::vector<std::string> expected = {"a\xE7\xE3o \x80 5", "S\xE3o Jo\xE3o", "\xC1gua"};
    for (const char* file : {"C:\\U.TXT", "C:\\W.TXT", "C:\\U.TXT"}) {
        SCOPED_TRACE(file);
        ASSERT_GE(reader.Open(file), 1);
        EXPECT_EQ(reader.Mode(), file[3] == 'U' ? 1 : 0);
        std::vector<std::string> lines;
        for (; !reader.Eof(); reader.Skip(1)) lines.push_back(line());
        EXPECT_EQ(lines, expected);
    }
}

TEST_F(LineReader, PositionsAreByteOffsets) {
    dir.write("p.txt", "ab\r\ncd\nlast");
    ASSERT_GE(reader.Open("c:\\p.txt"), 1);
    EXPECT_EQ(reader.Mode(), 0);
    EXPECT_EQ(reader.RecNo(), 1);
    EXPECT_EQ(line(), "ab");
    EXPECT_TRUE(reader.Skip(1));
    EXPECT_EQ(reader.RecNo(), 5);
    EXPECT_EQ(line(), "cd");
    EXPECT_TRUE(reader.Skip(5));  // stops at the end
    EXPECT_TRUE(reader.Eof());
    EXPECT_TRUE(reader.Goto(5));
    EXPECT_FALSE(reader.Eof());
    EXPECT_EQ(line(), "cd");
    EXPECT_EQ(reader.LastRec(), 3);
    EXPECT_EQ(line(), "cd");  // the current line stays
    EXPECT_TRUE(reader.Skip(1));
    EXPECT_EQ(line(), "last");
    EXPECT_FALSE(reader.Skip(0));
    EXPECT_FALSE(reader.Skip(-1));
    EXPECT_EQ(line(), "last");
}

TEST_F(LineReader, LongLinesEmptyFilesAndNoFile) {
    dir.write("long.txt", std::string(3000, 'x'));
    ASSERT_GE(reader.Open("c:\\long.txt"), 1);
    EXPECT_EQ(line().size(), 1023u);
    reader.Skip(1);
    EXPECT_EQ(line().size(), 1023u);
    reader.Skip(1);
    EXPECT_EQ(line().size(), 954u);
    EXPECT_EQ(reader.LastRec(), 3);

    dir.write("empty.txt", "");
    ASSERT_GE(reader.Open("c:\\empty.txt"), 1);  // the first file is closed
    EXPECT_EQ(reader.LastRec(), 0);
    EXPECT_TRUE(reader.Eof());

    EXPECT_EQ(reader.Open("c:\\missing.txt"), -1);
    EXPECT_EQ(reader.LastError(), 161);
    tString out("keep");
    EXPECT_FALSE(reader.ReadLn(out));
    EXPECT_STREQ(out.c_str(), "keep");
    EXPECT_FALSE(reader.Skip(1));
    EXPECT_FALSE(reader.Goto(1));
    EXPECT_EQ(reader.LastRec(), 0);
    reader.Close();
    reader.GoTop();
}
