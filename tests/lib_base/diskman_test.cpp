#include "lib_base/assertion.h"
#include "lib_base/diskman.h"
#include "lib_base/fileinfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/serverpath.h"
#include "tests/lib_base/test_seam.h"
#include "tests/platform/tmpdir.h"

namespace fs = std::filesystem;

namespace {

struct DiskMan : ::testing::Test {
    ScratchDir dir;
    TestSeam seam;
    tDiskManLocal dm;
    void SetUp() override { dir.useAsDriveC(); }
    // A list's names in order.
    static std::vector<std::string> names(const tFileList& list) {
        std::vector<std::string> out;
        for (tFileInfo* f : list) out.push_back(f->name.c_str());
        return out;
    }
};

std::string assertText(const std::function<void()>& f) {
    try {
        f();
    } catch (const tAssertException& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST_F(DiskMan, ImplementationIsMadeByTheFirstCall) {
    EXPECT_FALSE(dm.HasImplementation());
    EXPECT_EQ(dm.SetFlag(7), 1);
    EXPECT_EQ(dm.SetFlag(1), 7);
    EXPECT_FALSE(dm.HasImplementation());
    dir.write("a.txt", "x");
    EXPECT_EQ(dm.FileOpen("C:\\A.TXT", 0, 0, nullptr, true), 1);
    EXPECT_TRUE(dm.HasImplementation());
    EXPECT_STREQ(dm.CurrentDir(), "");
    EXPECT_STREQ(dm.RootDir(), "");
}

TEST_F(DiskMan, HandleNumbersAreReused) {
    dir.write("a.txt", "a");
    dir.write("b.txt", "b");
    EXPECT_EQ(dm.FileOpen("c:\\a.txt", 0, 0, nullptr, true), 1);
    EXPECT_EQ(dm.FileOpen("c:/B.txt", 0, 0, nullptr, true), 2);
    EXPECT_STREQ(dm.FileName(2).c_str(), "c:/B.txt");  // as given
    EXPECT_TRUE(dm.FileClose(1));
    EXPECT_STREQ(dm.FileName(1).c_str(), "");
    EXPECT_EQ(dm.FileOpen("c:\\b.txt", 0, 0, nullptr, true), 1);
    EXPECT_TRUE(dm.FileClose(1));
    EXPECT_TRUE(dm.FileClose(1));
    EXPECT_TRUE(dm.FileClose(0));
    EXPECT_TRUE(dm.FileClose(99));
    EXPECT_EQ(dm.FileOpen("c:\\a.txt", 0, 0, nullptr, true), 1);
}

TEST_F(DiskMan, BadAndClosedHandleNumbers) {
    dir.write("a.txt", "abc");
    char buf[8];
    EXPECT_EQ(assertText([&] { dm.FileRead(0, buf, 1); }), "invalid handle used");
    EXPECT_EQ(assertText([&] { dm.FileSeek(1, 0, 0); }), "invalid handle used");
    int n = dm.FileOpen("c:\\a.txt", 0, 0, nullptr, true);
    EXPECT_EQ(assertText([&] { dm.FileWrite(n + 1, buf, 1); }), "invalid handle used");
    dm.FileClose(n);
    dm.FileOpen("c:\\missing", 0, 0, nullptr, true);
    ASSERT_EQ(dm.LastError(), 161);
    EXPECT_EQ(dm.FileRead(n, buf, 1), -1);
    EXPECT_EQ(dm.FileWrite(n, buf, 1), -1);
    EXPECT_EQ(dm.FileSeek(n, 0, 0), -1);
    tString unused;
    EXPECT_EQ(dm.FileReadString(n, unused, 1), -1);
    EXPECT_EQ(dm.LastError(), 161);  // untouched by the closed number
}

TEST_F(DiskMan, OpenFailuresGiveFECodes) {
    const struct {
        const char* path;
        int mode;
        int fe;
    } cases[] = {
        {"c:\\missing.txt", 0, 161},
        {"c:\\nodir\\missing.txt", 0, 430},
        {"c:\\nodir\\new.txt", 8, 430},
        {"\\\\server\\share\\a.txt", 0, 430},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dm.FileOpen(c.path, c.mode, 0, nullptr, true), -1) << c.path;
        EXPECT_EQ(dm.LastError(), c.fe) << c.path;
    }
    EXPECT_STREQ(dm.ErrorText(161), "The system cannot find the file specified.");
    fs::create_directory(dir / "folder");
    EXPECT_EQ(dm.FileOpen("c:\\folder", 0, 0, nullptr, true), -1);
    EXPECT_EQ(dm.LastError(), 13);
}

TEST_F(DiskMan, CreateWriteReadAndSize) {
    int n = dm.FileCreate("C:\\Dados.TXT", 0, 0, true);  // the server's name is lower-cased
    ASSERT_EQ(n, 1);
    EXPECT_EQ(dm.FileWriteString(n, tString("hello world")), 11);
    EXPECT_EQ(dm.FileSeek(n, 6, 0), 6);
    EXPECT_EQ(dm.FileSize(n), 11);
    EXPECT_EQ(dm.FilePos(n), 6);  // FileSize keeps the position
    EXPECT_EQ(dm.FileSize64(n), 11);
    tString s;
    EXPECT_EQ(dm.FileReadString(n, s, 100), 5);
    EXPECT_STREQ(s.c_str(), "world");
    EXPECT_EQ(dm.FileRead(n, &s, 0), 0);
    EXPECT_EQ(dm.FileSeek64(n, 0, 2), 11);
    EXPECT_TRUE(dm.FileClose(n));
    EXPECT_EQ(dir.read("dados.txt"), "hello world");

    // with program language 2 the case is kept
    seam.language = 2;
    n = dm.FileCreate("C:\\Keep.TXT", 0, 0, true);
    dm.FileClose(n);
    EXPECT_TRUE(fs::exists(dir / "Keep.TXT"));
}

TEST_F(DiskMan, ReadLine) {
    dir.write("l.txt", "ab\r\ncd");
    int n = dm.FileOpen("c:\\l.txt", 0, 0, nullptr, true);
    char buf[100];
    EXPECT_EQ(dm.FileReadLine(n, buf, 100), 4);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(dm.FileReadLine(n, buf, 100), 2);
    EXPECT_STREQ(buf, "cd");
    EXPECT_EQ(dm.FileReadLine(n, buf, 100), 0);
    EXPECT_STREQ(buf, "");
    dm.FileClose(n);

    dir.write("long.txt", std::string(150, 'x') + "\nyz\n");
    n = dm.FileOpen("c:\\long.txt", 0, 0, nullptr, true);
    EXPECT_EQ(dm.FileReadLine(n, buf, 100), 99);
    EXPECT_EQ(std::string(buf), std::string(99, 'x'));
    EXPECT_EQ(dm.FileReadLine(n, buf, 100), 52);
    EXPECT_EQ(std::string(buf), std::string(51, 'x'));
    int64_t big = 0;
    char buf64[8];
    EXPECT_EQ(dm.FileReadLine64(n, buf64, 8), 3);
    EXPECT_STREQ(buf64, "yz");
    EXPECT_EQ(dm.FileReadLine64(n, buf64, 8), big);
}

TEST_F(DiskMan, DevicesAndSerialPorts) {
    int master = -1, slave = -1;
    char name[256];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    platform::DriveTable t = platform::driveTable();
    t.set("lpt1", "/dev/null");
    t.set("com1", name);
    t.set("com2", dir / "missing-port");
    platform::setDriveTable(t);

    int p = dm.FileOpen("lpt1", 1, 0, nullptr, true);
    ASSERT_GT(p, 0);
    EXPECT_EQ(dm.FileWrite(p, "report", 6), 6);

    int c = dm.FileOpen("COM1:", 2, 0, "19200,2,7,0", true);
    ASSERT_GT(c, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(dm.NativeHandle(c), &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B19200));
    EXPECT_EQ(tio.c_cc[VTIME], 10);

    EXPECT_EQ(dm.FileOpen("com2", 2, 0, "9600,0,8,0", true), -1);
    EXPECT_FALSE(fs::exists(dir / "missing-port"));
    // settings on something that is no port: refused, the number is not used up
    dir.write("plain.txt", "");
    int before = dm.FileOpen("c:\\plain.txt", 0, 0, nullptr, true);
    dm.FileClose(before);
    EXPECT_EQ(dm.FileOpen("c:\\plain.txt", 0, 0, "9600,0,8,0", true), -1);
    EXPECT_NE(dm.LastError(), 0);
    EXPECT_EQ(dm.FileOpen("c:\\plain.txt", 0, 0, nullptr, true), before);
    // "compras.txt" is an ordinary file, never a device
    EXPECT_EQ(dm.FileOpen("compras.txt", 0, 0, nullptr, true), -1);
    EXPECT_EQ(dm.LastError(), 161);
    ::close(master);
    ::close(slave);
}

TEST_F(DiskMan, FoldersRenameCopyDelete) {
    EXPECT_EQ(dm.MakeDir("  c:\\Nova  ", true), 0);
    EXPECT_TRUE(fs::is_directory(dir / "nova"));
    EXPECT_EQ(dm.MakeDir("c:\\nova", true), 5);
    EXPECT_EQ(dm.LastError(), 159);
    EXPECT_EQ(dm.MakeDir("c:\\x\\y", true), 3);
    EXPECT_EQ(dm.LastError(), 161);
    dir.write("nova/f.txt", "f");
    EXPECT_EQ(dm.RemoveDir("c:\\nova"), -1);
    EXPECT_EQ(dm.LastError(), 118);
    EXPECT_TRUE(dm.IsDirectory("c:\\nova"));
    EXPECT_FALSE(dm.IsDirectory("c:\\nova\\f.txt"));

    EXPECT_EQ(dm.FileRename("c:\\nova\\f.txt", "c:\\g.txt", true, true), 0);
    dir.write("h.txt", "h");
    EXPECT_EQ(dm.FileRename("c:\\g.txt", "c:\\h.txt", true, true), -1);
    EXPECT_EQ(dm.LastError(), 25);
    EXPECT_TRUE(dm.FileCopy("c:\\g.txt", "c:\\h.txt"));
    EXPECT_EQ(dir.read("h.txt"), "f");
    EXPECT_FALSE(dm.FileCopy("c:\\none.txt", "c:\\h.txt"));
    EXPECT_EQ(dm.LastError(), 161);
    EXPECT_EQ(dm.FileDelete("c:\\G.TXT", true), 0);
    EXPECT_EQ(dm.FileDelete("c:\\g.txt", true), -1);
    EXPECT_EQ(dm.LastError(), 161);
    EXPECT_EQ(dm.RemoveDir("c:\\nova"), 0);

    fs::create_directory(dir / "work");
    tString previous, now;
    EXPECT_TRUE(dm.SwapDir("c:\\work", previous));
    EXPECT_TRUE(dm.GetCurrentDir(now));
    EXPECT_STREQ(now.c_str(), "C:\\work");
    EXPECT_FALSE(dm.ChangeDir("c:\\none"));
    EXPECT_EQ(dm.LastError(), 161);
}

TEST_F(DiskMan, PathTexts) {
    const struct {
        const char* in;
        const char* full;
    } full[] = {
        {"  Dados.TXT ", "dados.txt"},
        {"c:/X/Y.txt", "c:\\x\\y.txt"},
        {"\\\\Server\\Share", "\\\\server\\share"},
        {"sub\\A.txt", "sub\\a.txt"},
        {"serverlpt2", "serverlpt2"},
    };
    for (const auto& c : full) {
        tString out;
        EXPECT_EQ(dm.FullPath(c.in, out, 0, true), 1);
        EXPECT_STREQ(out.c_str(), c.full) << c.in;
    }
    const struct {
        const char* path;
        bool absolute;
    } abs[] = {{"COM3:", true}, {"serverlpt2", true}, {"COM5", false}, {"LPT0", false}, {"c:x", true},
               {"lpt4", true},  {"x", false},         {"", false},     {"SERVERCOM1", true}};
    for (const auto& c : abs) EXPECT_EQ(dm.IsAbsolutePath(c.path), c.absolute) << c.path;
    EXPECT_FALSE(dm.IsAbsolutePath(nullptr));

    tString s("a/\\/b/c");
    EXPECT_TRUE(dm.NormalizeSlashes(s));
    EXPECT_STREQ(s.c_str(), "ab\\c");
    tString r;
    dm.RootedPath(r, "x\\y");
    EXPECT_STREQ(r.c_str(), "x\\y");

    const struct {
        const char* path;
        const char *drive, *directory, *name, *ext;
    } split[] = {
        {"C:\\dir\\sub\\file.tar.gz", "C:", "\\dir\\sub\\", "file.tar", ".gz"},
        {"file", "", "", "file", ""},
        {"d:rel/x.y", "d:", "rel/", "x", ".y"},
        {"\\only\\", "", "\\only\\", "", ""},
    };
    for (const auto& c : split) {
        char d[3], di[256], n[256], e[256];
        splitPath(c.path, d, di, n, e);
        EXPECT_STREQ(d, c.drive) << c.path;
        EXPECT_STREQ(di, c.directory) << c.path;
        EXPECT_STREQ(n, c.name) << c.path;
        EXPECT_STREQ(e, c.ext) << c.path;
    }
    EXPECT_EQ(assertText([&] { dm.ZipServerFiles("a", "b", "c", 0); }), "ZipServerFiles not supported on tDiskManLocalAbs");
    EXPECT_EQ(assertText([&] { dm.UnzipServerFile("a", "b", "c", 0); }), "UnzipServerFile not supported on tDiskManLocalAbs");
    EXPECT_EQ(dm.Unsupported("a", "b", 1), -1);
}

TEST_F(DiskMan, DirectoryFilters) {
    fs::create_directories(dir / "d/sub");
    dir.write("d/a.txt", "aaa");
    dir.write("d/.h.txt", "h");
    const struct {
        const char* letters;
        std::vector<std::string> names;
    } cases[] = {
        {nullptr, {"a.txt"}},
        {"", {"a.txt"}},
        {"D", {".", "..", "a.txt", "sub"}},
        {"hd", {".", "..", ".h.txt", "a.txt", "sub"}},
        {"H", {".h.txt", "a.txt"}},
    };
    for (const auto& c : cases) {
        tFileList list;
        EXPECT_EQ(dm.Directory("c:\\d\\*.*", c.letters, list, true), static_cast<int>(c.names.size()));
        EXPECT_EQ(names(list), c.names) << (c.letters ? c.letters : "null");
    }
    tFileList list;
    EXPECT_EQ(dm.DirectoryVolume("c:\\d\\*.*", "D", list, true), 3);
    EXPECT_EQ(names(list), (std::vector<std::string>{".", "..", "sub"}));
    tFileList some;
    EXPECT_EQ(dm.DirectoryVolume("c:\\d\\*.txt", "A", some, true), 1);
    EXPECT_EQ(some[0]->size, 3);
    EXPECT_GT(some[0]->time, 0);
    EXPECT_EQ(some[0]->attributes, fattr::A);
    tFileList none;
    EXPECT_EQ(dm.Directory("c:\\d\\*.xyz", "", none, true), 0);
    EXPECT_EQ(dm.Directory("c:\\nodir\\*.*", "", none, true), 0);
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(DiskMan, AttributeWords) {
    const struct {
        uint32_t win32;
        uint32_t word;
        const char* letters;
    } cases[] = {
        {0x21, 0x21, "AR"},       {0x80, 0x80, "N"},        {0x4010, 0x50, "DE"},  {0x08, 0x1000, "OV"},
        {0x1000, 0x1000, "OV"},   {0x2000, 0x2000, "I"},    {0x40, 0, ""},         {0xF26, 0xF26, "HSACPZT"},
    };
    for (const auto& c : cases) {
        tFileInfo f;
        f.attributes = AttributesFromWin32(c.win32);
        EXPECT_EQ(f.attributes, c.word) << c.win32;
        tString text("old");
        f.AttributeText(text);
        EXPECT_STREQ(text.c_str(), c.letters) << c.win32;
    }
    EXPECT_EQ(AttributesFromFilterLetters("aCdEhInOpRsTxYZ"), 0x3FF7u);
    EXPECT_EQ(AttributesFromFilterLetters(nullptr), 0u);
}

TEST_F(DiskMan, ExistsAttributesTimes) {
    dir.write("rel01.dbf", "x");
    EXPECT_TRUE(dm.FileExists(" c:\\REL*.DBF ", 0, true));
    EXPECT_FALSE(dm.FileExists("c:\\none.dbf", 0, true));
    EXPECT_EQ(dm.LastError(), 161);
    EXPECT_TRUE(dm.FileExists("c:\\rel01.dbf", 0, true));
    EXPECT_EQ(dm.LastError(), 161);  // success keeps an earlier error
    EXPECT_FALSE(dm.FileExists("c:\\nodir\\x", 0, true));
    EXPECT_EQ(dm.LastError(), 430);

    int64_t t = 1234567890;
    EXPECT_TRUE(dm.FileSetTime("c:\\rel01.dbf", &t));
    EXPECT_FALSE(dm.FileSetTime("c:\\none", &t));
    EXPECT_EQ(dm.LastError(), 161);
    EXPECT_FALSE(dm.FileSetTime(nullptr, &t));
    int64_t got = 0;
    EXPECT_TRUE(dm.FileGetTime(0, &got, "c:\\REL01.DBF", true));
    EXPECT_EQ(got, t);
    EXPECT_FALSE(dm.FileGetTime(0, &got, "c:\\none", true));
    EXPECT_EQ(dm.LastError(), 161);
    int n = dm.FileOpen("c:\\rel01.dbf", 0, 0, nullptr, true);
    got = 0;
    EXPECT_TRUE(dm.FileGetTime(n, &got, nullptr, true));
    EXPECT_EQ(got, t);
    dm.FileClose(n);
    EXPECT_EQ(assertText([&] { dm.FileGetTime(9, &got, nullptr, true); }), "invalid handle used");

    tDiskManLocalAbs abs("", "");
    tFileInfo info;
    EXPECT_EQ(abs.FileAttributes("c:\\rel01.dbf", info), fattr::A);
    EXPECT_EQ(abs.FileAttributes("c:\\none", info), 0u);
    int64_t change = 0, access = 0, modify = 0;
    EXPECT_TRUE(abs.FileTimes("c:\\rel01.dbf", &change, &access, &modify));
    EXPECT_EQ(modify, t);
    EXPECT_FALSE(abs.FileTimes(nullptr, &change, &access, &modify));

    EXPECT_TRUE(dm.FileSetMode("c:\\rel01.dbf", 1));
    EXPECT_EQ(abs.FileAttributes("c:\\rel01.dbf", info), fattr::A | fattr::R);
    EXPECT_TRUE(dm.FileSetMode("c:\\rel01.dbf", 2));
    EXPECT_EQ(abs.FileAttributes("c:\\rel01.dbf", info), fattr::A);
}

TEST_F(DiskMan, SpaceAndTemporaryNames) {
    EXPECT_GT(dm.DiskSpaceDrive(3), 0.0);  // C:\ .
    EXPECT_GT(dm.DiskSpace("c:\\"), 0.0);
    EXPECT_EQ(dm.DiskSpace("c:\\nodir\\"), -1.0);
    EXPECT_EQ(dm.LastError(), 430);
    fs::current_path(dir.path);
    EXPECT_GT(dm.DiskSpaceDrive(0), 0.0);

    tString temp;
    EXPECT_EQ(dm.TempPath(temp), temp.Length());
    EXPECT_STREQ(temp.c_str(), (platform::toServerPath(seam.dir) + "\\").c_str());
    tString name;
    unsigned u = dm.TempFileName("c:\\", "zrx", 0, name);
    EXPECT_NE(u, 0u);
    EXPECT_TRUE(dm.FileExists(name.c_str(), 0, false));
    EXPECT_EQ(dm.TempFileName("c:\\nodir", "zrx", 0, name), 0u);
}

TEST_F(DiskMan, RemoveDirTree) {
    fs::create_directories(dir / "t/a/b");
    dir.write("t/x.txt", "x");
    dir.write("t/a/y.txt", "y");
    dir.write("t/a/b/z.txt", "z");
    fs::create_directories(dir / "keep");
    dir.write("keep/k.txt", "k");
    fs::create_directory_symlink(dir / "keep", dir / "t/a/link");
    EXPECT_TRUE(dm.RemoveDirTree("c:\\T", 0, true));
    EXPECT_FALSE(fs::exists(dir / "t"));
    EXPECT_EQ(dir.read("keep/k.txt"), "k");  // a link is removed, never followed

    dir.write("file.txt", "f");
    EXPECT_FALSE(dm.RemoveDirTree("c:\\file.txt", 0, true));
    EXPECT_EQ(dm.LastError(), 0);
    EXPECT_FALSE(dm.RemoveDirTree("c:\\none", 0, true));
    EXPECT_EQ(dm.LastError(), 161);
    fs::create_directories(dir / "dot");
    dir.write("dot/.hidden", "h");
    EXPECT_FALSE(dm.RemoveDirTree("c:\\dot", 0, true));  // names starting with "." are left alone
    EXPECT_TRUE(fs::exists(dir / "dot/.hidden"));
}

TEST_F(DiskMan, OpenFilesCloseWithTheObject) {
    dir.write("a.txt", "a");
    {
        tDiskManLocal local;
        local.FileOpen("c:\\a.txt", 0x10, 0, nullptr, true);  // exclusive
        EXPECT_EQ(dm.FileOpen("c:\\a.txt", 0, 0, nullptr, true), -1);
    }
    EXPECT_EQ(dm.FileOpen("c:\\a.txt", 0, 0, nullptr, true), 1);
}
