#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Makes the folder when missing; answers why it cannot be used (empty when it can).
std::string ensureFolder(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string("it cannot be created (") + std::strerror(errno) + ")";
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0) return std::string("it cannot be read (") + std::strerror(errno) + ")";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != ::geteuid())
        return "it belongs to another user (uid " + std::to_string(st.st_uid) + ", not " +
               std::to_string(::geteuid()) + ")";
    if ((st.st_mode & 0077) != 0) ::chmod(dir.c_str(), 0700);
    return {};
}

} // namespace

std::string privateFolderPath(const std::string& brand) {
    std::string dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        dir = std::string(runtime) + "/" + brand;
    } else {
        const char* tmp = std::getenv("TMPDIR");
        dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + brand + "-" + std::to_string(::geteuid());
    }
    while (dir.size() > 1 && dir.find("//") != std::string::npos) dir.erase(dir.find("//"), 1);
    return dir;
}

std::string privateFolderProblem(const std::string& brand) { return ensureFolder(privateFolderPath(brand)); }

std::string privateFolder(const std::string& brand) {
    const std::string dir = privateFolderPath(brand);
    if (!ensureFolder(dir).empty()) return {};
    return dir + "/";
}

bool ownedByUser(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

int openPrivateFile(const std::string& path, bool truncate) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (truncate ? O_TRUNC : O_APPEND);
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) return -1;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace platform
