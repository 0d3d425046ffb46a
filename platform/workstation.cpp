#include "platform/workstation.h"

#include "platform/files.h"
#include "platform/hostinfo.h"
#include "platform/serverpath.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace platform {

namespace {

constexpr const char* kUnixUserPrefix = "S-1-22-1-";

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// "S-1-<authority>-<sub>..." with decimal parts: the only form a string SID takes.
bool wellFormedSid(const std::string& sid) {
    if (sid.size() < 5 || sid.compare(0, 4, "S-1-") != 0) return false;
    size_t parts = 0;
    size_t i = 4;
    while (i <= sid.size()) {
        size_t dash = sid.find('-', i);
        if (dash == std::string::npos) dash = sid.size();
        if (dash == i || dash - i > 10) return false;
        for (size_t k = i; k < dash; ++k)
            if (!std::isdigit(static_cast<unsigned char>(sid[k]))) return false;
        ++parts;
        i = dash + 1;
    }
    return parts >= 2 && parts <= 16;  // the authority and at most fifteen sub-authorities
}

} // namespace

std::string userSid() { return kUnixUserPrefix + std::to_string(::geteuid()); }

SidLookup lookupSid(const std::string& sid, std::string& domain, std::string& user) {
    domain.clear();
    user.clear();
    if (sid.empty()) return SidLookup::InvalidParameter;
    if (!wellFormedSid(sid)) return SidLookup::InvalidSid;
    const size_t prefix = std::strlen(kUnixUserPrefix);
    if (sid.compare(0, prefix, kUnixUserPrefix) != 0 || sid.find('-', prefix) != std::string::npos)
        return SidLookup::NoneMapped;
    const unsigned long long uid = std::strtoull(sid.c_str() + prefix, nullptr, 10);
    if (uid > 0xFFFFFFFEull) return SidLookup::NoneMapped;
    passwd entry{};
    passwd* found = nullptr;
    std::string buffer(16384, '\0');
    if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return SidLookup::NoneMapped;
    user = found->pw_name;
    domain = hostName();
    return SidLookup::Found;
}

MachineFacts machineFacts(const char* cpuinfoPath, const char* meminfoPath) {
    MachineFacts facts;
    std::ifstream mem(meminfoPath);
    std::string line;
    while (std::getline(mem, line)) {
        if (line.rfind("MemTotal:", 0) == 0) {
            facts.memoryMiB = std::atoll(line.c_str() + 9) / 1024;
            break;
        }
    }
    std::ifstream cpu(cpuinfoPath);
    bool first = true;
    while (std::getline(cpu, line)) {
        if (line.empty()) {
            if (!facts.processorName.empty() || facts.mhz >= 0) first = false;
            continue;
        }
        if (!first) continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = trim(line.substr(0, colon));
        const std::string value = trim(line.substr(colon + 1));
        if (key == "model name" && facts.processorName.empty()) facts.processorName = value;
        if (key == "cpu MHz" && facts.mhz < 0) facts.mhz = static_cast<int>(std::atof(value.c_str()) + 0.5);
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    facts.processors = online > 0 ? static_cast<int>(online) : 1;
    utsname names{};
    if (::uname(&names) == 0) facts.kernelRelease = names.release;
    return facts;
}

std::string windowsLocaleNumberFor(const std::string& locale) {
    // language_TERRITORY -> Windows locale identifier
    static const std::map<std::string, unsigned> table = {
        {"pt_BR", 0x0416}, {"pt_PT", 0x0816}, {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_CA", 0x1009},
        {"en_AU", 0x0C09}, {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"es_AR", 0x2C0A}, {"es_CL", 0x340A},
        {"es_CO", 0x240A}, {"es_PE", 0x280A}, {"es_UY", 0x380A}, {"es_PY", 0x3C0A}, {"es_VE", 0x200A},
        {"es_BO", 0x400A}, {"es_EC", 0x300A}, {"fr_FR", 0x040C}, {"de_DE", 0x0407}, {"it_IT", 0x0410},
        {"ru_RU", 0x0419}, {"uk_UA", 0x0422}, {"be_BY", 0x0423}, {"bs_BA", 0x141A}, {"hr_HR", 0x041A},
        {"sr_RS", 0x281A}, {"ja_JP", 0x0411}, {"zh_CN", 0x0804}, {"pl_PL", 0x0415}, {"nl_NL", 0x0413}};
    std::string key = locale.substr(0, locale.find_first_of(".@"));
    auto it = table.find(key);
    if (it == table.end()) return std::string();
    char text[9];
    std::snprintf(text, sizeof text, "%08X", it->second);
    return text;
}

std::string windowsLocaleNumber() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return windowsLocaleNumberFor(value);
    }
    return std::string();
}

int driveTypeFor(const std::string& fsType, const std::string& mountPoint) {
    static const char* remote[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs", "ceph"};
    for (const char* r : remote)
        if (fsType == r) return 4;
    if (fsType == "tmpfs" || fsType == "ramfs") return 6;
    // A disc image mounted by the user through FUSE is as much a CD-ROM as a disc in a drive.
    if (fsType == "iso9660" || fsType == "udf" || fsType == "fuse.fuseiso") return 5;
    if (mountPoint.rfind("/media/", 0) == 0 || mountPoint.rfind("/run/media/", 0) == 0) return 2;
    return 3;
}

namespace {
// The kernel's removable mark of the disk that holds a device number (a partition asks its disk).
bool removableDevice(dev_t device) {
    char base[64];
    std::snprintf(base, sizeof base, "/sys/dev/block/%u:%u", major(device), minor(device));
    for (const char* suffix : {"/removable", "/../removable"}) {
        std::ifstream in(std::string(base) + suffix);
        int value = 0;
        if (in >> value) return value == 1;
    }
    return false;
}
} // namespace

std::vector<DriveEntry> logicalDrives(const char* mountsPath) {
    // the mount table (octal escapes of blanks undone)
    struct Mount {
        std::string point, type, source;
    };
    std::vector<Mount> mounts;
    std::ifstream in(mountsPath);
    std::string line;
    auto unescape = [](const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
                out += static_cast<char>(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8));
                i += 3;
            } else {
                out += s[i];
            }
        }
        return out;
    };
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        if (fields >> device >> point >> type) mounts.push_back({unescape(point), type, unescape(device)});
    }
    auto fill = [&](const std::string& folder, DriveEntry& e) {
        struct stat st{};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            e.type = 1;
            return;
        }
        const Mount* best = nullptr;
        for (const Mount& m : mounts) {
            const std::string& point = m.point;
            const bool under = folder == point || point == "/" ||
                               (folder.rfind(point, 0) == 0 && folder.size() > point.size() && folder[point.size()] == '/');
            if (under && (!best || point.size() >= best->point.size())) best = &m;
        }
        e.type = best ? driveTypeFor(best->type, best->point) : 3;
        if (e.type == 3 && removableDevice(st.st_dev)) e.type = 2;
        if (e.type == 4 && best) e.remoteName = best->source;
        std::string label;
        if (volumeLabel(e.root, label)) e.label = label;
    };
    DriveTable table = driveTable();
    std::map<char, std::string> folders = table.folders;
    if (!folders.count('c')) folders['c'] = "/";
    std::vector<DriveEntry> out;
    for (const auto& [letter, folder] : folders) {
        DriveEntry e;
        e.root = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))) + ":\\";
        fill(folder, e);
        out.push_back(e);
    }
    return out;
}

} // namespace platform
