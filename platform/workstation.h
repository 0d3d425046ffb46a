#pragma once
// Facts about the workstation the server asks for: the user's security identifier in the form the
// server knows ("S-1-22-1-<uid>", the Unix user range), the machine's memory, processors and
// locale, and its drives as the drive table names them.
#include <string>
#include <vector>

namespace platform {

// "S-1-22-1-<uid>" of the effective user.
std::string userSid();

// Looking a textual SID up. Only SIDs of the Unix user range of this machine are known.
enum class SidLookup { Found, InvalidParameter, InvalidSid, NoneMapped };
// `domain` is the computer name, `user` the login name of the uid.
SidLookup lookupSid(const std::string& sid, std::string& domain, std::string& user);

struct MachineFacts {
    long long memoryMiB = 0;       // MemTotal
    int processors = 0;            // processors online
    int mhz = -1;                  // first processor's speed; -1 when unknown
    std::string processorName;     // "model name" of the first processor; empty when unknown
    std::string kernelRelease;     // uname's release
};
MachineFacts machineFacts(const char* cpuinfoPath = "/proc/cpuinfo", const char* meminfoPath = "/proc/meminfo");

// The user's locale (LC_ALL, else LC_CTYPE, else LANG: "pt_BR.UTF-8") as the Windows locale number
// in eight hexadecimal digits ("00000416"); empty when the locale is not in the table.
std::string windowsLocaleNumber();
std::string windowsLocaleNumberFor(const std::string& locale);

// The drives of the drive table ("C:\" is "/" when C has no folder of its own) with the Windows
// drive type of the file system that holds each folder: 2 removable (a mount under /media, or a
// block device the kernel marks removable), 3 fixed, 4 remote, 5 optical, 6 RAM disk; 1 when the
// folder does not exist.
struct DriveEntry {
    std::string root;  // "C:\"
    int type = 0;
    std::string label;       // the volume label as the file layer reads it; empty when none
    std::string remoteName;  // a remote drive's mount source ("host:/export", "//host/share")
};
std::vector<DriveEntry> logicalDrives(const char* mountsPath = "/proc/self/mounts");
// The drive type of a file system type and mount point (see above).
int driveTypeFor(const std::string& fsType, const std::string& mountPoint);

} // namespace platform
