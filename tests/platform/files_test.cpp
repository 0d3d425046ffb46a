#include "platform/files.h"
#include "platform/serial.h"
#include "platform/serverpath.h"
#include "platform/winerror.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/platform/tmpdir.h"
#include "tests/support/childproc.h"
#include "tests/support/unavailable.h"

#include <algorithm>

namespace fs = std::filesystem;
using platform::lastError;

namespace {

struct Files : ::testing::Test {
    ScratchDir dir;
    void SetUp() override { dir.useAsDriveC(); }
};

std::vector<std::string> names(const std::string& pattern) {
    std::vector<std::string> out;
    platform::FindData f;
    auto* s = platform::findFirst(pattern, f);
    if (!s) return out;
    do out.push_back(f.name);
    while (platform::findNext(s, f));
    platform::findClose(s);
    return out;
}

} // namespace

TEST_F(Files, OpenReadWriteSeek) {
    EXPECT_EQ(platform::openFile("c:\\missing.txt", {}), -1);
    EXPECT_EQ(lastError(), 2u);
    EXPECT_EQ(platform::openFile("c:\\nodir\\missing.txt", {}), -1);
    EXPECT_EQ(lastError(), 3u);
    EXPECT_EQ(platform::openFile("\\\\srv\\share\\a", {}), -1);
    EXPECT_EQ(lastError(), 3u);
    fs::create_directory(dir / "folder");
    EXPECT_EQ(platform::openFile("c:\\folder", {}), -1);
    EXPECT_EQ(lastError(), 5u);

    int fd = platform::openFile("C:\\New.DAT", {.create = true});
    ASSERT_GE(fd, 0);
    EXPECT_EQ(platform::writeFile(fd, "hello world", 11), 11);
    EXPECT_EQ(platform::seekFile(fd, 6, 0), 6);
    char buf[16] = {};
    EXPECT_EQ(platform::readFile(fd, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(platform::seekFile(fd, -5, 2), 6);
    EXPECT_EQ(platform::seekFile(fd, -1, 1), 5);
    EXPECT_EQ(platform::seekFile(fd, -10, 1), -1);
    EXPECT_EQ(lastError(), platform::win32::kNegativeSeek);
    EXPECT_EQ(platform::fileSize(fd), 11);
    EXPECT_TRUE(platform::closeFile(fd));
    EXPECT_EQ(dir.read("New.DAT"), "hello world");

    // the server's lower-cased name finds the file; create truncates it
    fd = platform::openFile("c:\\new.dat", {.create = true});
    ASSERT_GE(fd, 0);
    platform::closeFile(fd);
    EXPECT_EQ(dir.read("New.DAT"), "");
    EXPECT_FALSE(fs::exists(dir / "new.dat"));
}

TEST_F(Files, SharingBetweenOpens) {
    dir.write("s.txt", "data");
    int shared1 = platform::openFile("c:\\s.txt", {});
    int shared2 = platform::openFile("c:\\s.txt", {.write = true});
    ASSERT_GE(shared1, 0);
    ASSERT_GE(shared2, 0);
    EXPECT_EQ(platform::openFile("c:\\s.txt", {.share = platform::Share::None}), -1);
    EXPECT_EQ(lastError(), platform::win32::kSharingViolation);
    EXPECT_EQ(platform::openFile("c:\\s.txt", {.create = true}), -1);
    EXPECT_EQ(dir.read("s.txt"), "data");  // a refused create does not truncate
    platform::closeFile(shared1);
    platform::closeFile(shared2);
    int excl = platform::openFile("c:\\s.txt", {.share = platform::Share::None});
    ASSERT_GE(excl, 0);
    EXPECT_EQ(platform::openFile("c:\\s.txt", {}), -1);
    platform::closeFile(excl);
}

TEST_F(Files, DevicesOpenForWriting) {
    platform::DriveTable t = platform::driveTable();
    t.set("lpt1", "/dev/null");
    t.set("com2", dir / "nodevice");
    platform::setDriveTable(t);
    int fd = platform::openDevice("LPT1:");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(platform::writeFile(fd, "x", 1), 1);
    platform::closeFile(fd);
    EXPECT_EQ(platform::openDevice("com2"), -1);  // devices are never created
    EXPECT_EQ(platform::openFile("com2", {.create = true}), -1);
    EXPECT_FALSE(fs::exists(dir / "nodevice"));
    EXPECT_EQ(platform::openDevice("compras.txt"), -1);
    EXPECT_EQ(lastError(), 2u);
    EXPECT_FALSE(platform::deleteFile("lpt1"));
}

TEST_F(Files, MoveCopyDelete) {
    dir.write("a.txt", "A");
    dir.write("b.txt", "B");
    EXPECT_FALSE(platform::moveFile("c:\\a.txt", "c:\\b.txt"));
    EXPECT_EQ(lastError(), platform::win32::kAlreadyExists);
    EXPECT_EQ(dir.read("b.txt"), "B");
    EXPECT_TRUE(platform::moveFile("c:\\a.txt", "c:\\C.TXT"));
    EXPECT_EQ(dir.read("C.TXT"), "A");
    EXPECT_FALSE(platform::moveFile("c:\\a.txt", "c:\\d.txt"));
    EXPECT_EQ(lastError(), 2u);

    fs::permissions(dir / "b.txt", fs::perms::owner_read);
    EXPECT_TRUE(platform::copyFile("c:\\b.txt", "c:\\copy.txt"));
    EXPECT_TRUE(platform::copyFile("c:\\C.TXT", "c:\\copy.txt"));  // replaces
    EXPECT_EQ(dir.read("copy.txt"), "A");
    EXPECT_EQ(platform::fileAttributes("c:\\copy.txt") & platform::attr::kReadOnly, 0u);
    EXPECT_FALSE(platform::copyFile("c:\\none.txt", "c:\\x.txt"));
    EXPECT_EQ(lastError(), 2u);

    EXPECT_TRUE(platform::deleteFile("c:\\COPY.TXT"));
    EXPECT_FALSE(fs::exists(dir / "copy.txt"));
    EXPECT_FALSE(platform::deleteFile("c:\\copy.txt"));
    EXPECT_EQ(lastError(), 2u);
    fs::create_directory(dir / "sub");
    EXPECT_FALSE(platform::deleteFile("c:\\sub"));
    EXPECT_EQ(lastError(), 5u);
}

// A file the user may write in a folder the user may not write (a shared or a system folder): a
// copy over it writes the file in place, which keeps its inode, owner and permissions and leaves
// no part file; a copy onto the file itself (another spelling, a hard link) still fails and leaves
// it whole; a new name there, a read-only file and a file that another open of ours holds are
// refused. Run as a user without write access to the folder: the superuser writes any folder
// whatever its modes, so as root the copies run in a child process that has become "nobody"
// (setgid and setuid after fork); any other user runs them against the folder made 0555.
TEST_F(Files, ReplacingAFileInAFolderTheUserMayNotWrite) {
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        bool holdTargetOpen;  // the child opens the target first and keeps it open
        bool ok;
        unsigned error;
    };
    const Case cases[] = {
        {"a writable file replaced", "c:\\src\\novo.txt", "c:\\shared\\alvo.txt", false, true, 0},
        {"onto itself through a hard link", "c:\\shared\\alvo.txt", "c:\\shared\\duro.txt", false, false,
         platform::win32::kSharingViolation},
        {"onto itself in another case", "c:\\shared\\alvo.txt", "c:\\SHARED\\ALVO.TXT", false, false,
         platform::win32::kSharingViolation},
        {"a read-only file", "c:\\src\\novo.txt", "c:\\shared\\somente.txt", false, false,
         platform::win32::kAccessDenied},
        {"a new name", "c:\\src\\novo.txt", "c:\\shared\\nenhum.txt", false, false, platform::win32::kAccessDenied},
        {"a file another open holds", "c:\\src\\novo.txt", "c:\\shared\\usado.txt", true, false,
         platform::win32::kSharingViolation},
    };
    const std::string fresh = "conteudo novo, mais longo que o velho\n";
    const std::string oldText = "velho";
    dir.write("src/novo.txt", fresh);
    for (const char* name : {"alvo.txt", "somente.txt", "usado.txt"}) dir.write(std::string("shared/") + name, oldText);
    ASSERT_EQ(::link((dir / "shared/alvo.txt").c_str(), (dir / "shared/duro.txt").c_str()), 0);
    // Everyone may pass the folders and read the source; the targets are writable by everyone but
    // the read-only one; the shared folder is writable by its owner alone (and, for a user who is
    // not root, by nobody).
    const bool root = ::geteuid() == 0;
    using P = fs::perms;
    const P all = P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec;
    const P rw = P::owner_read | P::owner_write | P::group_read | P::group_write | P::others_read | P::others_write;
    fs::permissions(dir.path, all);
    fs::permissions(dir / "src", all);
    fs::permissions(dir / "src/novo.txt", P::owner_read | P::group_read | P::others_read);
    for (const char* name : {"shared/alvo.txt", "shared/usado.txt"}) fs::permissions(dir / name, rw);
    fs::permissions(dir / "shared/somente.txt", P::owner_read | P::group_read | P::others_read);
    fs::permissions(dir / "shared", root ? all : P::owner_read | P::owner_exec | P::group_read | P::group_exec |
                                                      P::others_read | P::others_exec);
    struct stat before{};
    ASSERT_EQ(::stat((dir / "shared/alvo.txt").c_str(), &before), 0);

    // The child writes one answer per case: the copy's result and the error number.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        if (root) {
            const struct passwd* nobody = ::getpwnam("nobody");
            const uid_t uid = nobody ? nobody->pw_uid : 65534;
            const gid_t gid = nobody ? nobody->pw_gid : 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::geteuid() == 0) ::_exit(99);
        }
        for (const Case& c : cases) {
            int held = -1;
            if (c.holdTargetOpen) held = platform::openFile(c.to, {});
            const unsigned answer[2] = {platform::copyFile(c.from, c.to) ? 1u : 0u, platform::lastError()};
            if (held >= 0) platform::closeFile(held);
            if (::write(fds[1], answer, sizeof answer) != static_cast<ssize_t>(sizeof answer)) ::_exit(98);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::vector<unsigned> answers;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        struct pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 1000) > 0) {
            unsigned buffer[2];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n != static_cast<ssize_t>(sizeof buffer)) break;  // the child is done (or gone)
            answers.insert(answers.end(), buffer, buffer + 2);
        }
        if (std::chrono::steady_clock::now() > limit) break;
    }
    ::close(fds[0]);
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the copying child did not end";
    }
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 99) LF_UNAVAILABLE("no user without write access: setuid to nobody failed");
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(answers.size(), 2 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(answers[2 * i] != 0, cases[i].ok);
        if (!cases[i].ok) EXPECT_EQ(answers[2 * i + 1], cases[i].error);
    }

    // Written in place: the same file with the new bytes, the old permissions, and nothing else in
    // the folder. The source's write time goes with it only where the user owns the file: the
    // system lets no one else set a file's times (the copy then has the time it was written).
    EXPECT_EQ(dir.read("shared/alvo.txt"), fresh);
    EXPECT_EQ(dir.read("shared/duro.txt"), fresh);
    struct stat after{}, source{};
    ASSERT_EQ(::stat((dir / "shared/alvo.txt").c_str(), &after), 0);
    ASSERT_EQ(::stat((dir / "src/novo.txt").c_str(), &source), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode & 0777, before.st_mode & 0777);
    if (root) EXPECT_GE(after.st_mtim.tv_sec, source.st_mtim.tv_sec);  // the child is not the owner
    else EXPECT_EQ(after.st_mtim.tv_sec, source.st_mtim.tv_sec);
    EXPECT_EQ(dir.read("shared/somente.txt"), oldText);
    EXPECT_EQ(dir.read("shared/usado.txt"), oldText);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "shared")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alvo.txt", "duro.txt", "somente.txt", "usado.txt"}));
}

TEST_F(Files, FoldersAndTheirErrorNumbers) {
    EXPECT_EQ(platform::makeDir("c:\\nova"), 0);
    EXPECT_TRUE(fs::is_directory(dir / "nova"));
    EXPECT_EQ(platform::makeDir("c:\\NOVA"), 17);
    EXPECT_EQ(platform::makeDir("c:\\x\\y"), 2);
    dir.write("nova/f", "");
    EXPECT_EQ(platform::removeDir("c:\\nova"), 41);
    fs::remove(dir / "nova/f");
    EXPECT_EQ(platform::removeDir("c:\\Nova"), 0);
    EXPECT_EQ(platform::removeDir("c:\\nova"), 2);

    fs::create_directory(dir / "work");
    EXPECT_TRUE(platform::setCurrentDir("C:\\WORK"));
    EXPECT_EQ(fs::current_path(), fs::path(dir / "work"));
    EXPECT_EQ(platform::currentDir(), "C:\\work");
    EXPECT_FALSE(platform::setCurrentDir("c:\\none"));
    EXPECT_EQ(lastError(), 2u);
}

TEST_F(Files, AttributesAndTimes) {
    dir.write("plain.txt", "x");
    dir.write(".hidden", "x");
    dir.write("ro.txt", "x");
    fs::create_directory(dir / "sub");
    EXPECT_TRUE(platform::setReadOnly("c:\\ro.txt", true));
    using namespace platform::attr;
    EXPECT_EQ(platform::fileAttributes("c:\\plain.txt"), kArchive);
    EXPECT_EQ(platform::fileAttributes("c:\\.hidden"), kArchive | kHidden);
    EXPECT_EQ(platform::fileAttributes("c:\\ro.txt"), kArchive | kReadOnly);
    EXPECT_EQ(platform::fileAttributes("c:\\sub"), kDirectory);
    fs::create_directory_symlink(dir / "sub", dir / "link");
    EXPECT_EQ(platform::fileAttributes("c:\\link"), kDirectory | kReparsePoint);
    EXPECT_EQ(platform::fileAttributes("c:\\none"), kInvalid);
    EXPECT_EQ(lastError(), 2u);
    EXPECT_TRUE(platform::setReadOnly("c:\\ro.txt", false));
    EXPECT_EQ(platform::fileAttributes("c:\\ro.txt"), kArchive);

    EXPECT_EQ(platform::setFileTime("c:\\plain.txt", 1000000000), 0);
    int64_t change = 0, access = 0, modify = 0;
    EXPECT_TRUE(platform::statTimes("c:\\plain.txt", &change, &access, &modify));
    EXPECT_EQ(access, 1000000000);
    EXPECT_EQ(modify, 1000000000);
    EXPECT_GT(change, 1000000000);
    EXPECT_EQ(platform::setFileTime("c:\\none", 1), 2);
    EXPECT_FALSE(platform::statTimes("c:\\none", &change, &access, &modify));

    int fd = platform::openFile("c:\\plain.txt", {});
    int64_t write = 0;
    EXPECT_TRUE(platform::fileTimes(fd, nullptr, nullptr, &write));
    EXPECT_EQ(write, 1000000000);
    platform::closeFile(fd);
}

TEST_F(Files, DirectorySearch) {
    dir.write("b.TXT", "bb");
    dir.write("a.txt", "a");
    dir.write("C.dbf", "c");
    dir.write(".h", "");
    fs::create_directory(dir / "Sub");
    EXPECT_EQ(names("c:\\*.*"), (std::vector<std::string>{".", "..", ".h", "a.txt", "b.TXT", "C.dbf", "Sub"}));
    EXPECT_EQ(names("c:\\*.txt"), (std::vector<std::string>{"a.txt", "b.TXT"}));
    EXPECT_EQ(names("C:\\SUB\\*.*"), (std::vector<std::string>{".", ".."}));
    EXPECT_EQ(names("c:\\c.DBF"), (std::vector<std::string>{"C.dbf"}));
    EXPECT_TRUE(names("c:\\*.xyz").empty());
    EXPECT_EQ(lastError(), 2u);
    EXPECT_TRUE(names("c:\\nodir\\*.*").empty());
    EXPECT_EQ(lastError(), 3u);

    platform::FindData f;
    auto* s = platform::findFirst("c:\\b.txt", f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(f.size, 2u);
    EXPECT_EQ(f.attributes, platform::attr::kArchive);
    EXPECT_GT(f.writeTime, 0);
    EXPECT_FALSE(platform::findNext(s, f));
    platform::findClose(s);

    fs::current_path(dir.path);
    EXPECT_EQ(names("*.dbf"), (std::vector<std::string>{"C.dbf"}));
}

TEST_F(Files, TempNamesAndSpace) {
    std::string a, b;
    unsigned na = platform::tempFileName("C:\\", "zrtmp", a);
    unsigned nb = platform::tempFileName("C:\\", "zrtmp", b);
    ASSERT_NE(na, 0u);
    ASSERT_NE(nb, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind("C:\\zrt", 0), 0u) << a;
    EXPECT_EQ(a.substr(a.size() - 4), ".TMP");
    EXPECT_EQ(platform::fileAttributes(a), platform::attr::kArchive);
    EXPECT_EQ(platform::tempFileName("c:\\nodir", "x", a), 0u);

    // The free space is the user's share as df reports it for the same folder (other programs
    // write meanwhile: within 1 % or 64 MiB).
    const std::string dfOut = dir / "df.out";
    ASSERT_EQ(childproc::run({"df", "-B1", "--output=avail", dir.path}, dfOut), 0) << dir.read("df.out");
    const std::string dfText = dir.read("df.out");
    const double dfFree = std::stod(dfText.substr(dfText.find('\n') + 1));
    const double free = platform::diskFree("c:\\");
    EXPECT_GT(free, 0.0);
    EXPECT_NEAR(free, dfFree, std::max(dfFree / 100, 64.0 * 1048576)) << dfText;
    EXPECT_EQ(platform::diskFree("c:\\nodir\\"), -1.0);
    EXPECT_EQ(lastError(), 3u);

    EnvVar rt("XDG_RUNTIME_DIR", dir.path);
    std::string temp = platform::tempPath("brandz");
    EXPECT_EQ(temp, "C:\\brandz\\");
    EXPECT_TRUE(fs::is_directory(dir / "brandz"));
}

TEST(Serial, SettingsTextAndTermios) {
    const struct {
        const char* text;
        int baud, parity, bits, stop, timeout;
    } cases[] = {
        {"19200,2,7,0", 19200, 2, 7, 0, 1000},
        {"19200,2,7", 9600, 0, 8, 0, 1000},
        {"4800,1,8,2,2500", 4800, 1, 8, 2, 2500},
        {nullptr, 9600, 0, 8, 0, 1000},
    };
    for (const auto& k : cases) {
        auto s = platform::parseSerialSettings(k.text);
        EXPECT_EQ(s.baud, k.baud);
        EXPECT_EQ(s.parity, k.parity);
        EXPECT_EQ(s.dataBits, k.bits);
        EXPECT_EQ(s.stopBits, k.stop);
        EXPECT_EQ(s.readTimeoutMs, k.timeout);
    }

    termios t{};
    ASSERT_TRUE(platform::serialTermios(t, platform::parseSerialSettings("19200,2,7,0")));
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B19200));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), static_cast<tcflag_t>(PARENB));
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 10);
    EXPECT_EQ(t.c_lflag & ICANON, 0u);
    ASSERT_TRUE(platform::serialTermios(t, platform::parseSerialSettings("9600,3,8,2,300")));
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), static_cast<tcflag_t>(PARENB | PARODD | CMSPAR));
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(t.c_cc[VTIME], 3);
    ASSERT_TRUE(platform::serialTermios(t, platform::parseSerialSettings("9600,1,8,0,99999")));
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), static_cast<tcflag_t>(PARENB | PARODD));
    EXPECT_EQ(t.c_cc[VTIME], 255);
    // the server's longest time-outs: the terminal's longest wait (no overflow on the way)
    for (const char* text : {"9600,1,8,0,2147483647", "9600,1,8,0,99999999999999"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(platform::serialTermios(t, platform::parseSerialSettings(text)));
        EXPECT_EQ(t.c_cc[VTIME], 255);
    }

    // on a real terminal (a pseudo terminal here): speed and the read time-out
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(platform::applySerialSettings(slave, platform::parseSerialSettings("19200,0,8,0,300")), 0u);
    ASSERT_EQ(::tcgetattr(slave, &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B19200));
    EXPECT_EQ(t.c_cc[VTIME], 3);

    // the read time-out: nothing waiting returns after the time-out with no bytes
    char c;
    EXPECT_EQ(platform::readFile(slave, &c, 1), 0);
    ASSERT_EQ(::write(master, "z", 1), 1);
    EXPECT_EQ(platform::readFile(slave, &c, 1), 1);
    EXPECT_EQ(c, 'z');

    EXPECT_EQ(platform::applySerialSettings(slave, platform::parseSerialSettings("12345,0,8,0")),
              platform::win32::kInvalidParameter);
    EXPECT_EQ(platform::applySerialSettings(slave, platform::parseSerialSettings("9600,7,8,0")),
              platform::win32::kInvalidParameter);
    ::close(master);
    ::close(slave);
    int fd = ::open("/dev/null", O_RDWR);
    EXPECT_NE(platform::applySerialSettings(fd, {}), 0u);  // not a terminal
    ::close(fd);
}
