// The workstation facts: the user's SID and its way back, the machine facts read from /proc-like
// files, the locale numbers and the drive types.
#include "platform/hostinfo.h"
#include "platform/workstation.h"
#include "tests/platform/tmpdir.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

TEST(Workstation, TheUsersSidGoesThereAndBack) {
    const std::string sid = platform::userSid();
    EXPECT_EQ(sid, "S-1-22-1-" + std::to_string(::geteuid()));
    std::string domain, user;
    ASSERT_EQ(platform::lookupSid(sid, domain, user), platform::SidLookup::Found);
    EXPECT_EQ(user, ::getpwuid(::geteuid())->pw_name);
    EXPECT_EQ(domain, platform::hostName());
    struct Row {
        const char* sid;
        platform::SidLookup result;
    };
    const Row rows[] = {
        {"", platform::SidLookup::InvalidParameter},
        {"S-1", platform::SidLookup::InvalidSid},
        {"S-1-22-1-x", platform::SidLookup::InvalidSid},
        {"S-1-22-1-", platform::SidLookup::InvalidSid},
        {"s-1-22-1-0", platform::SidLookup::InvalidSid},
        {"S-1-5-18", platform::SidLookup::NoneMapped},
        {"S-1-22-2-0", platform::SidLookup::NoneMapped},   // a group, not a user
        {"S-1-22-1-0-5", platform::SidLookup::NoneMapped},
        {"S-1-22-1-4294967294", platform::SidLookup::NoneMapped},  // no such user
        {"S-1-22-1-99999999999", platform::SidLookup::InvalidSid},  // more than a 32-bit part
    };
    for (const Row& r : rows) {
        EXPECT_EQ(platform::lookupSid(r.sid, domain, user), r.result) << r.sid;
        if (r.result != platform::SidLookup::Found) EXPECT_TRUE(domain.empty() && user.empty()) << r.sid;
    }
}

TEST(Workstation, MachineFactsComeFromTheFirstProcessorAndMemTotal) {
    const std::string dir = std::filesystem::temp_directory_path() / ("lf-ws-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/cpuinfo") << "processor\t: 0\nmodel name\t: Primeiro CPU @ 2.40GHz\ncpu MHz\t\t: 2394.6\n\n"
                                       "processor\t: 1\nmodel name\t: Segundo\ncpu MHz\t\t: 800.000\n\n";
    std::ofstream(dir + "/meminfo") << "MemTotal:       16318412 kB\nMemFree:  1 kB\n";
    platform::MachineFacts facts = platform::machineFacts((dir + "/cpuinfo").c_str(), (dir + "/meminfo").c_str());
    EXPECT_EQ(facts.processorName, "Primeiro CPU @ 2.40GHz");
    EXPECT_EQ(facts.mhz, 2395);
    EXPECT_EQ(facts.memoryMiB, 15935);
    EXPECT_GE(facts.processors, 1);
    EXPECT_FALSE(facts.kernelRelease.empty());
    // a processor without those lines (some architectures): unknown, not made up
    std::ofstream(dir + "/cpuinfo", std::ios::trunc) << "processor\t: 0\nBogoMIPS\t: 48.00\n\n";
    facts = platform::machineFacts((dir + "/cpuinfo").c_str(), (dir + "/nada").c_str());
    EXPECT_EQ(facts.processorName, "");
    EXPECT_EQ(facts.mhz, -1);
    EXPECT_EQ(facts.memoryMiB, 0);
    std::filesystem::remove_all(dir);
}

TEST(Workstation, LocaleNumbersAndDriveTypes) {
    EXPECT_EQ(platform::windowsLocaleNumberFor("pt_BR.UTF-8"), "00000416");
    EXPECT_EQ(platform::windowsLocaleNumberFor("en_US"), "00000409");
    EXPECT_EQ(platform::windowsLocaleNumberFor("es_ES@euro"), "00000C0A");
    EXPECT_EQ(platform::windowsLocaleNumberFor("C"), "");
    EXPECT_EQ(platform::windowsLocaleNumberFor("xx_YY.UTF-8"), "");
    EXPECT_EQ(platform::driveTypeFor("ext4", "/"), 3);
    EXPECT_EQ(platform::driveTypeFor("vfat", "/media/pen"), 2);
    EXPECT_EQ(platform::driveTypeFor("nfs4", "/srv/erp"), 4);
    EXPECT_EQ(platform::driveTypeFor("cifs", "/mnt/x"), 4);
    EXPECT_EQ(platform::driveTypeFor("iso9660", "/media/cd"), 5);
    EXPECT_EQ(platform::driveTypeFor("tmpfs", "/tmp"), 6);
}

// Each drive letter takes its kind from the mount that holds its folder; a remote one names the
// mount's source (blanks written as the mount table writes them).
TEST(Workstation, DrivesTakeKindAndRemoteNameFromTheirMounts) {
    ScratchDir dir;
    for (const char* sub : {"net", "smb", "cd", "ram", "plain"}) std::filesystem::create_directories(dir / sub);
    std::ofstream(dir / "mounts") << "/dev/root / ext4 rw 0 0\n"
                                  << "server:/export " << (dir / "net") << " nfs4 rw 0 0\n"
                                  << "//host/share\\040x " << (dir / "smb") << " cifs rw 0 0\n"
                                  << "/dev/sr0 " << (dir / "cd") << " iso9660 ro 0 0\n"
                                  << "lf " << (dir / "ram") << " tmpfs rw 0 0\n";
    platform::DriveTable t;
    t.set("d", dir / "net");
    t.set("e", dir / "smb");
    t.set("f", dir / "cd");
    t.set("g", dir / "ram");
    t.set("h", dir / "missing");
    platform::setDriveTable(t);
    struct Want {
        const char* root;
        int type;
        const char* remote;
    };
    const Want wanted[] = {{"C:\\", 3, ""}, {"D:\\", 4, "server:/export"}, {"E:\\", 4, "//host/share x"},
                           {"F:\\", 5, ""},  {"G:\\", 6, ""},               {"H:\\", 1, ""}};
    const auto drives = platform::logicalDrives((dir / "mounts").c_str());
    ASSERT_EQ(drives.size(), std::size(wanted));
    for (size_t i = 0; i < drives.size(); ++i) {
        EXPECT_EQ(drives[i].root, wanted[i].root);
        EXPECT_EQ(drives[i].type, wanted[i].type) << wanted[i].root;
        EXPECT_EQ(drives[i].remoteName, wanted[i].remote) << wanted[i].root;
    }
}

} // namespace
