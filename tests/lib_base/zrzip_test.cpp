#include "lib_base/zrzip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/serverpath.h"
#include "tests/lib_base/test_seam.h"
#include "tests/platform/tmpdir.h"
#include "tests/support/childproc.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::string;

uint32_t u32At(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
}

void putName(Bytes& b, const std::string& name) {
    put32(b, static_cast<uint32_t>(name.size() + 1));
    b += name;
    b += '\0';
}

struct Member {
    std::string stored, second;
    Bytes gz;
    uint32_t size;
};

// An archive written by hand: the members as given, the directory after them.
Bytes buildArchive(bool version2, const std::vector<Member>& members) {
    Bytes b;
    put32(b, version2 ? tZRZip::SignatureV2 : tZRZip::SignatureV1);
    put32(b, 0);
    Bytes dir;
    put32(dir, 0);
    put32(dir, static_cast<uint32_t>(members.size()));
    for (const auto& m : members) {
        uint32_t start = static_cast<uint32_t>(b.size());
        b += m.gz;
        putName(dir, m.stored);
        if (version2) putName(dir, m.second);
        put32(dir, start);
        put32(dir, static_cast<uint32_t>(b.size()));
        put32(dir, m.size);
    }
    b += dir;
    put32(b, static_cast<uint32_t>(dir.size()));
    return b;
}

struct Archive : ::testing::Test {
    ScratchDir dir;
    TestSeam seam;
    void SetUp() override { dir.useAsDriveC(); }
    // The real gzip program's member for the bytes.
    Bytes gzipOf(const std::string& content) {
        dir.write("gz-in", content);
        EXPECT_EQ(childproc::run({"gzip", "-c", "-n", dir / "gz-in"}, dir / "gz-out", "", 10000), 0);
        Bytes out = dir.read("gz-out");
        fs::remove(dir / "gz-in");
        fs::remove(dir / "gz-out");
        return out;
    }
};

} // namespace

TEST_F(Archive, OneFileLayout) {
    dir.write("a.txt", "hello");
    struct stat st{};
    ASSERT_EQ(::stat((dir / "a.txt").c_str(), &st), 0);
    {
        tZRZip zip("C:\\Arq.ZRZ", "", true);
        EXPECT_FALSE(zip.HasError());
        ASSERT_TRUE(zip.AddFile("", "c:\\a.txt", false, true));
        ASSERT_TRUE(zip.Write());
    }
    Bytes b = dir.read("arq.zrz");
    ASSERT_GT(b.size(), 60u);
    EXPECT_EQ(b.substr(0, 8), Bytes("\x44\x42\x41\x40\0\0\0\0", 8));
    EXPECT_EQ(b.substr(8, 4), Bytes("\x1F\x8B\x08\x08", 4));
    EXPECT_EQ(u32At(b, 12), static_cast<uint32_t>(st.st_mtime));
    EXPECT_EQ(b[16], 0);   // extra flags of level 6
    EXPECT_EQ(b[17], 11);  // operating system
    EXPECT_EQ(b.substr(18, 6), Bytes("a.txt\0", 6));

    const uint32_t d = 40;
    ASSERT_EQ(u32At(b, b.size() - 4), d);
    size_t dirStart = b.size() - 4 - d;
    Bytes dirBytes = b.substr(dirStart, d);
    Bytes want;
    put32(want, 0);
    put32(want, 1);
    putName(want, "a.txt");
    putName(want, "a.txt");
    put32(want, 8);
    put32(want, static_cast<uint32_t>(dirStart));
    put32(want, 5);
    EXPECT_EQ(dirBytes, want);

    // the member is an ordinary gzip stream
    dir.write("member.gz", b.substr(8, dirStart - 8));
    EXPECT_EQ(childproc::run({"gzip", "-dc", dir / "member.gz"}, dir / "member.out", "", 10000), 0);
    EXPECT_EQ(dir.read("member.out"), "hello");
}

TEST_F(Archive, AppendInANewObjectAndUnpackBoth) {
    dir.write("a.txt", "hello");
    dir.write("b.txt", std::string(100000, 'b'));
    {
        tZRZip zip("c:\\arq.zrz", "", true);
        ASSERT_TRUE(zip.AddFile("c:\\", "a.txt", false, true));
        ASSERT_TRUE(zip.Write());
    }
    uint32_t oldEnd = tZRZip("c:\\arq.zrz", "", true).Entry(0)->end;
    {
        tZRZip zip("c:\\arq.zrz", "", true);
        ASSERT_EQ(zip.Count(), 1);
        ASSERT_TRUE(zip.AddFile("c:\\", "b.txt", false, true));
        ASSERT_TRUE(zip.Write());
    }
    tZRZip zip("c:\\arq.zrz", "", true);
    ASSERT_EQ(zip.Count(), 2);
    EXPECT_EQ(zip.Entry(0)->end, oldEnd);
    EXPECT_EQ(zip.Entry(1)->start, oldEnd + 1);
    EXPECT_EQ(zip.Entry(1)->size, 100000u);
    Bytes b = dir.read("arq.zrz");
    EXPECT_EQ(b.size(), zip.Entry(1)->end + u32At(b, b.size() - 4) + 4u);
    ASSERT_TRUE(zip.ExtractAll("c:\\out"));
    EXPECT_EQ(dir.read("out/a.txt"), "hello");
    EXPECT_EQ(dir.read("out/b.txt"), std::string(100000, 'b'));
}

TEST_F(Archive, VersionOneWithMembersOfTheGzipProgram) {
    Member m{"notes.txt", "", gzipOf("line 1\nline 2\n"), 14};
    dir.write("v1.zrz", buildArchive(false, {m}));
    tZRZip zip("c:\\v1.zrz", "", true);
    ASSERT_FALSE(zip.HasError()) << zip.ErrorText().c_str();
    ASSERT_EQ(zip.Count(), 1);
    EXPECT_STREQ(zip.Entry(0)->second.c_str(), "");
    ASSERT_TRUE(zip.ExtractAll("c:\\dest"));
    EXPECT_EQ(dir.read("dest/notes.txt"), "line 1\nline 2\n");
}

TEST_F(Archive, Passwords) {
    dir.write("a.txt", "secret data");
    {
        tZRZip zip("c:\\p.zrz", "0123456789", true);
        ASSERT_TRUE(zip.AddFile("", "c:\\a.txt", false, true));
        ASSERT_TRUE(zip.Write());
    }
    Bytes b = dir.read("p.zrz");
    size_t dirStart = b.size() - 4 - u32At(b, b.size() - 4);
    EXPECT_EQ(u32At(b, dirStart), 10u);
    Bytes stored = b.substr(dirStart + 4, 11);
    EXPECT_EQ(stored[7], '7');     // every eighth byte stays as it is
    EXPECT_NE(stored[0], '0');
    EXPECT_EQ(stored[10], '\0');
    EXPECT_EQ(b.find("0123456789"), std::string::npos);

    tZRZip wrong("c:\\p.zrz", "01234567", true);
    EXPECT_TRUE(wrong.HasError());
    EXPECT_STREQ(wrong.ErrorText().c_str(), "Invalid password on file c:\\p.zrz.");
    EXPECT_FALSE(wrong.ExtractAll("c:\\out"));
    EXPECT_FALSE(fs::exists(dir / "out"));
    EXPECT_FALSE(wrong.Write());  // the archive is left as it is
    EXPECT_EQ(dir.read("p.zrz"), b);

    tZRZip right("c:\\p.zrz", "0123456789", true);
    ASSERT_TRUE(right.ExtractAll("c:\\out"));
    EXPECT_EQ(dir.read("out/a.txt"), "secret data");
}

TEST_F(Archive, AddFileRefusals) {
    fs::create_directory(dir / "folder");
    dir.write("src/x.txt", "x");
    tZRZip zip("c:\\a.zrz", "", true);
    EXPECT_FALSE(zip.AddFile("", "c:\\folder", false, true));
    EXPECT_FALSE(zip.AddFile("", "c:\\missing.txt", false, true));
    EXPECT_TRUE(zip.AddFile("c:\\", "src\\x.txt", false, false));
    EXPECT_FALSE(zip.AddFile("c:\\", "src\\x.txt", false, false));  // same second name
    EXPECT_EQ(zip.Count(), 1);
    ASSERT_TRUE(zip.Write());
    EXPECT_FALSE(zip.AddFile("c:\\", "src\\x.txt", false, true));  // written once

    // with base names only, the same file may be added again by a new object
    tZRZip again("c:\\a.zrz", "", true);
    EXPECT_TRUE(again.AddFile("", "c:\\src\\x.txt", false, true));
    EXPECT_TRUE(again.Write());
    tZRZip check("c:\\a.zrz", "", true);
    EXPECT_EQ(check.Count(), 2);
}

TEST_F(Archive, SecondNamesMakeFoldersAndDeleteAfterWriting) {
    dir.write("src/sub/x.txt", "xx");
    dir.write("src/gone.txt", "g");
    {
        tZRZip zip("c:\\a.zrz", "", true);
        ASSERT_TRUE(zip.AddFile("c:\\src\\", "sub\\x.txt", false, false));
        ASSERT_TRUE(zip.AddFile("c:\\src\\", "gone.txt", true, true));
        ASSERT_TRUE(zip.Write());
    }
    EXPECT_FALSE(fs::exists(dir / "src/gone.txt"));
    EXPECT_TRUE(fs::exists(dir / "src/sub/x.txt"));
    tZRZip zip("c:\\a.zrz", "", true);
    ASSERT_TRUE(zip.ExtractAll("c:\\new\\deep"));
    EXPECT_EQ(dir.read("new/deep/sub/x.txt"), "xx");
    EXPECT_EQ(dir.read("new/deep/gone.txt"), "g");
    // unpacking again replaces the files
    dir.write("new/deep/gone.txt", "changed");
    tString target("c:\\new\\deep");
    EXPECT_TRUE(zip.Extract(target, 1));
    EXPECT_EQ(dir.read("new/deep/gone.txt"), "g");
    EXPECT_FALSE(zip.Extract(target, 2));
    tString empty;
    EXPECT_FALSE(zip.Extract(empty, 0));
}

TEST_F(Archive, NamesNeverLeaveTheTargetFolder) {
    const struct {
        const char* name;
        bool safe;
    } names[] = {{"a.txt", true},           {"sub\\a.txt", true},  {"sub/a..b", true},     {"..\\evil.txt", false},
                 {"sub\\..\\..\\x", false}, {"a/../b", false},     {"..", false},          {"\\abs.txt", false},
                 {"/etc/x", false},         {"C:\\x.txt", false},  {"c:x.txt", false},     {"", false}};
    for (const auto& n : names) EXPECT_EQ(zipMemberNameIsSafe(n.name), n.safe) << n.name;

    Bytes gz = gzipOf("evil");
    for (const char* bad : {"..\\evil.txt", "C:\\evil.txt", "\\evil.txt", "ok\\..\\..\\evil.txt"}) {
        Member good{"good.txt", "good.txt", gzipOf("good"), 4};
        Member evil{"evil.txt", bad, gz, 4};
        dir.write("bad.zrz", buildArchive(true, {good, evil}));
        tZRZip zip("c:\\bad.zrz", "", true);
        ASSERT_FALSE(zip.HasError());
        EXPECT_FALSE(zip.ExtractAll("c:\\t\\inner")) << bad;
        EXPECT_FALSE(fs::exists(dir / "t")) << bad;  // nothing at all was unpacked
        EXPECT_FALSE(fs::exists(dir / "evil.txt")) << bad;
        tString target("c:\\t\\inner");
        EXPECT_FALSE(zip.Extract(target, 1)) << bad;
    }
}

TEST_F(Archive, DamagedMembersLeaveNoFile) {
    Bytes gz = gzipOf(std::string(5000, 'q') + "tail");
    Bytes broken = gz;
    broken[broken.size() - 6] ^= 0x55;  // CRC of the trailer
    Bytes cut = gz.substr(0, gz.size() / 2);
    for (const Bytes& member : {broken, cut}) {
        dir.write("d.zrz", buildArchive(true, {{"x.txt", "x.txt", member, 5004}}));
        tZRZip zip("c:\\d.zrz", "", true);
        EXPECT_FALSE(zip.ExtractAll("c:\\out"));
        EXPECT_FALSE(fs::exists(dir / "out/x.txt"));
    }
}

TEST_F(Archive, ADamagedMemberLeavesTheOldTargetWholeAndAGoodOneReplacesIt) {
    const std::string old = "the old file, kept";
    const std::string fresh = std::string(3000, 'n') + "new";
    Bytes gz = gzipOf(fresh);
    Bytes broken = gz;
    broken[broken.size() - 6] ^= 0x55;  // CRC of the trailer
    const Bytes cut = gz.substr(0, gz.size() / 2);
    for (const Bytes& member : {broken, cut}) {
        dir.write("out/x.txt", old);
        dir.write("d.zrz", buildArchive(true, {{"x.txt", "x.txt", member, uint32_t(fresh.size())}}));
        tZRZip zip("c:\\d.zrz", "", true);
        EXPECT_FALSE(zip.ExtractAll("c:\\out"));
        EXPECT_EQ(dir.read("out/x.txt"), old);
        // nothing of the unpacking is left beside it
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
    }
    dir.write("d.zrz", buildArchive(true, {{"x.txt", "x.txt", gz, uint32_t(fresh.size())}}));
    tZRZip zip("c:\\d.zrz", "", true);
    EXPECT_TRUE(zip.ExtractAll("c:\\out"));
    EXPECT_EQ(dir.read("out/x.txt"), fresh);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
}

TEST_F(Archive, SignaturesAndDirectories) {
    dir.write("text.txt", "just some text file");
    {
        tZRZip zip("c:\\text.txt", "", true);
        EXPECT_TRUE(zip.HasError());
        EXPECT_STREQ(zip.ErrorText().c_str(), "Signature invalid(1) on file c:\\text.txt.");
        dir.write("a.txt", "a");
        EXPECT_FALSE(zip.Write());  // another file is never overwritten
    }
    EXPECT_EQ(dir.read("text.txt"), "just some text file");
    dir.write("r.zrz", Bytes("\x44\x42\x41\x40\x01\0\0\0", 8) + Bytes(20, '\0'));
    tZRZip reserved("c:\\r.zrz", "", true);
    EXPECT_STREQ(reserved.ErrorText().c_str(), "Signature invalid(2) on file c:\\r.zrz.");

    dir.write("short.zrz", "DB");
    tZRZip fresh("c:\\short.zrz", "", true);  // fewer than 4 bytes: a new archive
    EXPECT_FALSE(fresh.HasError());

    Bytes good = buildArchive(true, {{"x.txt", "x.txt", gzipOf("x"), 1}});
    std::vector<Bytes> damaged = {
        good.substr(0, good.size() - 1),              // length word cut
        good.substr(0, 8) + Bytes("\xFF\xFF\xFF\x7F", 4),  // directory longer than the file
        good.substr(0, good.size() - 8) + good.substr(good.size() - 4),  // entry cut short
    };
    Bytes badOffset = good;
    badOffset[good.size() - 4 - 8] = 0x7F;  // end beyond the directory
    damaged.push_back(badOffset);
    for (const Bytes& d : damaged) {
        dir.write("dmg.zrz", d);
        tZRZip zip("c:\\dmg.zrz", "", true);
        EXPECT_TRUE(zip.HasError());
        EXPECT_STREQ(zip.ErrorText().c_str(), "Invalid directory on file c:\\dmg.zrz.");
        EXPECT_EQ(zip.Count(), 0);
        EXPECT_FALSE(zip.ExtractAll("c:\\out"));
    }
}
