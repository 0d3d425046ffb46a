#include "platform/serverpath.h"
#include "platform/winerror.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/platform/tmpdir.h"

namespace fs = std::filesystem;

namespace {

struct Drives : ::testing::Test {
    ScratchDir dir;
    void SetUp() override {
        fs::create_directories(dir / "c/Dados/Sub");
        fs::create_directories(dir / "d/deep");
        dir.write("c/Dados/A.TXT", "a");
        dir.write("c/Dados/both", "exact");
        dir.write("c/Dados/BOTH", "upper");
        dir.write("c/Dados/Twin", "1");
        dir.write("c/Dados/tWIN", "2");
        fs::create_directories(dir / "c/Relat\xC3\xB3rios");
        dir.write("c/Relat\xC3\xB3rios/\xC3\x89poca.txt", "e");
        platform::DriveTable t;
        t.set("c", dir / "c");
        t.set("D", dir / "d/");
        t.set("lpt2", "/dev/null");
        t.set("COM3", "/dev/ttyUSB0");
        platform::setDriveTable(t);
    }
};

} // namespace

TEST_F(Drives, ServerPathsMapToLocalOnes) {
    fs::current_path(dir / "c/Dados");
    const std::string c = dir / "c";
    const struct {
        const char* server;
        std::string local;
    } cases[] = {
        {"C:\\Dados\\A.TXT", c + "/Dados/A.TXT"},
        {"c:\\dados\\a.txt", c + "/Dados/A.TXT"},         // lower-cased by the server
        {"c:/DADOS//sub/", c + "/Dados/Sub"},               // either separator, doubled ones
        {"c:\\dados\\both", c + "/Dados/both"},            // exact match first
        {"c:\\dados\\Both", c + "/Dados/Both"},            // two case matches: as written
        {"c:\\dados\\twin", c + "/Dados/twin"},
        {"c:\\dados\\Novo.txt", c + "/Dados/Novo.txt"},    // new file keeps its name
        {"c:\\nada\\x\\y", c + "/nada/x/y"},
        {"C:", c},
        {"C:\\", c},
        {"d:\\DEEP", dir / "d/deep"},
        {"q:\\etc\\hostname", "/etc/hostname"},            // no folder set: under "/"
        {"\\dados\\a.txt", c + "/Dados/A.TXT"},            // the current drive
        {"a.txt", "A.TXT"},                                // relative to the current folder
        {"..\\dados\\a.txt", "../Dados/A.TXT"},
        // accented capitals of Latin-1 fold too; other bytes stand for themselves
        {"C:\\RELAT\xC3\x93RIOS\\\xC3\xA9POCA.TXT", c + "/Relat\xC3\xB3rios/\xC3\x89poca.txt"},
        {"C:\\relat\xC3\xb3rios\\\xC3\x89POCA.txt", c + "/Relat\xC3\xB3rios/\xC3\x89poca.txt"},
        {"C:\\RELAT\xC3\x97RIOS", c + "/RELAT\xC3\x97RIOS"},
        {"C:\\RELATORIOS", c + "/RELATORIOS"},
    };
    for (const auto& k : cases) {
        auto m = platform::mapServerPath(k.server);
        EXPECT_EQ(m.error, 0u) << k.server;
        EXPECT_FALSE(m.device) << k.server;
        EXPECT_EQ(m.path, k.local) << k.server;
    }
}

TEST_F(Drives, UncAndEmptyPathsAreRefused) {
    for (const char* p : {"\\\\host\\share\\x", "//host/share", "\\\\?\\C:\\x", ""}) {
        auto m = platform::mapServerPath(p);
        EXPECT_EQ(m.error, platform::win32::kPathNotFound) << p;
        EXPECT_TRUE(m.path.empty()) << p;
    }
}

TEST_F(Drives, OnlyExactDeviceNamesAreDevices) {
    const struct {
        const char* server;
        const char* name;
    } cases[] = {
        {"lpt1", "lpt1"}, {"LPT2:", "lpt2"}, {"prn", "lpt1"},    {"PRN:", "lpt1"}, {"com1", "com1"},
        {"COM9:", "com9"}, {"compras.txt", ""}, {"lpt0", ""},    {"lpt1.txt", ""}, {"com10", ""},
        {"c:\\lpt1", ""},  {"com", ""},        {"lpt1::", ""},   {"xcom1", ""},
    };
    for (const auto& k : cases) EXPECT_EQ(platform::deviceName(k.server), k.name) << k.server;

    auto m = platform::mapServerPath("LPT2:");
    EXPECT_TRUE(m.device);
    EXPECT_EQ(m.path, "/dev/null");
    EXPECT_EQ(platform::mapServerPath("com3").path, "/dev/ttyUSB0");
    EXPECT_EQ(platform::mapServerPath("com2").path, "/dev/ttyS1");
    std::string lpt4 = platform::mapServerPath("lpt4").path;
    EXPECT_TRUE(lpt4 == "/dev/lp3" || lpt4 == "/dev/usb/lp3") << lpt4;
    EXPECT_FALSE(platform::mapServerPath("compras.txt").device);
}

TEST_F(Drives, LocalPathsGoBackInWindowsFormAndRoundTrip) {
    const std::string c = dir / "c";
    const struct {
        std::string local;
        const char* server;
    } cases[] = {
        {c + "/Dados/A.TXT", "C:\\Dados\\A.TXT"},
        {c, "C:\\"},
        {c + "/", "C:\\"},
        {dir / "d/deep/x", "D:\\deep\\x"},
        {c + "/../d/deep", "D:\\deep"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(platform::toServerPath(k.local), k.server) << k.local;
        std::string normal = fs::path(k.local).lexically_normal().string();
        if (normal.back() == '/') normal.pop_back();
        EXPECT_EQ(platform::mapServerPath(platform::toServerPath(k.local)).path, normal) << k.local;
    }
    // outside every drive folder: a letter without a folder of its own, which maps to "/"
    std::string other = platform::toServerPath("/usr/share");
    EXPECT_EQ(other, "E:\\usr\\share");  // C and D have folders here
    EXPECT_EQ(platform::mapServerPath(other).path, "/usr/share");

    platform::setDriveTable({});
    EXPECT_EQ(platform::toServerPath("/usr/share"), "C:\\usr\\share");
    EXPECT_EQ(platform::toServerPath("/"), "C:\\");
    EXPECT_EQ(platform::mapServerPath("C:\\usr\\share").path, "/usr/share");
}

TEST_F(Drives, LongestFolderWins) {
    platform::DriveTable t;
    t.set("c", dir.path);
    t.set("f", dir / "c/Dados");
    platform::setDriveTable(t);
    EXPECT_EQ(platform::toServerPath(dir / "c/Dados/A.TXT"), "F:\\A.TXT");
    EXPECT_EQ(platform::toServerPath(dir / "c/Dadosx"), "C:\\c\\Dadosx");
    fs::current_path(dir / "c/Dados/Sub");
    EXPECT_EQ(platform::currentDriveFolder(), dir / "c/Dados");
    EXPECT_EQ(platform::mapServerPath("\\a.txt").path, dir / "c/Dados/A.TXT");
}

TEST(ServerPath, SettingsKeys) {
    platform::DriveTable t;
    EXPECT_TRUE(t.set("X", "/x"));
    EXPECT_TRUE(t.set("prn", "/dev/lp9"));
    EXPECT_TRUE(t.set("Com4", "/dev/ttyUSB3"));
    EXPECT_FALSE(t.set("lpt0", "/dev/a"));
    EXPECT_FALSE(t.set("locallog", "1"));
    EXPECT_FALSE(t.set("1", "/y"));
    EXPECT_EQ(t.folders.at('x'), "/x");
    EXPECT_EQ(t.devices.at("lpt1"), "/dev/lp9");
    EXPECT_EQ(t.devices.at("com4"), "/dev/ttyUSB3");
    EXPECT_EQ(t.folders.size(), 1u);
    EXPECT_EQ(t.devices.size(), 2u);
}

TEST(ServerPath, WildcardsFollowWindows) {
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "a.txt", true},   {"*.*", "README", true},  {"*.*", ".", true},       {"*", "x.y.z", true},
        {"*.txt", "A.TXT", true}, {"*.txt", "a.txt.bak", false}, {"a?c", "abc", true}, {"a?c", "ac", false},
        {"a*c", "abbbc", true},   {"a*c", "abbbd", false},  {"*b*", "abc", true},     {"rel*.dbf", "REL01.DBF", true},
        {"x.*", "x", true},       {"x.*", "xy", false},     {"", "a", false},         {"abc", "ABC", true},
    };
    for (const auto& k : cases)
        EXPECT_EQ(platform::wildcardMatch(k.pattern, k.name), k.match) << k.pattern << " " << k.name;
}

TEST(WinError, ErrnoBecomesWindowsNumbers) {
    const struct {
        int err;
        unsigned win;
    } cases[] = {
        {0, 0},   {ENOENT, 2},      {ENOTDIR, 3},   {EACCES, 5}, {EPERM, 5},   {EISDIR, 5},   {EEXIST, 80},
        {ENOTEMPTY, 145}, {EBADF, 6}, {ENOSPC, 112}, {EROFS, 19}, {ENAMETOOLONG, 206}, {EMFILE, 4},
        {EINVAL, 87}, {EBUSY, 170},  {EIO, 1117}, {ETIMEDOUT, 121},
    };
    for (const auto& k : cases) EXPECT_EQ(platform::win32FromErrno(k.err), k.win) << k.err;
    EXPECT_EQ(platform::crtErrnoFromErrno(ENOENT), 2u);
    EXPECT_EQ(platform::crtErrnoFromErrno(EEXIST), 17u);
    EXPECT_EQ(platform::crtErrnoFromErrno(ENOTEMPTY), 41u);
    EXPECT_EQ(platform::crtErrnoFromErrno(EACCES), 5u);

    ScratchDir dir;
    EXPECT_EQ(platform::win32FromErrnoForPath(ENOENT, dir / "missing.txt"), 2u);
    EXPECT_EQ(platform::win32FromErrnoForPath(ENOENT, dir / "nodir/missing.txt"), 3u);
}
