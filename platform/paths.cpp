#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool ensureFolder(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if ((st.st_mode & 0077) != 0) ::chmod(dir.c_str(), 0700);
    return true;
}

} // namespace

std::string privateFolder(const std::string& brand) {
    std::string dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        dir = std::string(runtime) + "/" + brand;
    } else {
        const char* tmp = std::getenv("TMPDIR");
        dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + brand + "-" + std::to_string(::geteuid());
    }
    while (dir.size() > 1 && dir.find("//") != std::string::npos) dir.erase(dir.find("//"), 1);
    if (!ensureFolder(dir)) return {};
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
