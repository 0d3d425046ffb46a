#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "platform/paths.h"
#include "platform/serverpath.h"
#include "platform/winerror.h"

namespace platform {

namespace {

thread_local unsigned t_lastError = 0;

bool fail(unsigned code) {
    t_lastError = code;
    return false;
}

bool failErrno(const std::string& localPath) { return fail(win32FromErrnoForPath(errno, localPath)); }

// Maps the path; on failure the error is recorded and false returned.
bool map(const std::string& serverPath, LocalPath& out) {
    out = mapServerPath(serverPath);
    if (out.error) return fail(out.error);
    return true;
}

std::string baseName(const std::string& local) {
    auto s = local;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    auto slash = s.find_last_of('/');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

uint32_t attributesOf(const struct stat& st, const std::string& name, bool link) {
    uint32_t a = 0;
    if (S_ISDIR(st.st_mode)) a |= attr::kDirectory;
    else if (S_ISREG(st.st_mode)) a |= attr::kArchive;
    else a |= attr::kSystem;
    if ((st.st_mode & S_IWUSR) == 0) a |= attr::kReadOnly;
    if (link) a |= attr::kReparsePoint;
    if (name.size() > 1 && name[0] == '.' && name != "..") a |= attr::kHidden;
    return a ? a : attr::kNormal;
}

// Status of the path (of the link's target when it has one); `link` tells a symbolic link.
bool statPath(const std::string& local, struct stat& st, bool* link = nullptr) {
    struct stat own{};
    if (::lstat(local.c_str(), &own) != 0) return false;
    if (link) *link = S_ISLNK(own.st_mode);
    if (!S_ISLNK(own.st_mode) || ::stat(local.c_str(), &st) != 0) st = own;
    return true;
}

int openRaw(const std::string& local, int flags, bool device) {
    int fd;
    do {
        fd = ::open(local.c_str(), flags | O_CLOEXEC | O_NOCTTY | (device ? O_NONBLOCK : 0), 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 && device) {
        // opened without waiting for the line; reads and writes block as usual
        int fl = ::fcntl(fd, F_GETFL);
        if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    }
    return fd;
}

bool copyData(int in, int out) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(win32FromErrno(errno));
        if (n == 0) return true;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return fail(win32FromErrno(errno));
            done += w;
        }
    }
}

// Whether two paths name the same file (the same device and inode: the same spelling, a case
// variant that resolved to it, a hard or a symbolic link). A path that does not exist names none.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa{}, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Takes an open regular file for this client as Windows shares do: the lock the client's other opens
// of it respect (exclusive or shared), then, when asked, its content emptied. False with the error
// set and the descriptor closed.
bool takeFile(int fd, bool exclusive, bool empty) {
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(fd);
        return fail(win32::kSharingViolation);
    }
    if (empty && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(win32FromErrno(error));
    }
    return true;
}

// Whether a folder that refused a part file with this error may still hold a target the user can
// write: a folder the user may not write (a shared or system folder where the file itself is
// group-writable), an immutable one, or a target name too long to take the part file's suffix.
bool partFileRefusedByTheFolder(int error) { return error == EACCES || error == EPERM || error == ENAMETOOLONG; }

// Copies a regular file. The write time goes along, as Windows copies do (but for a target written
// in place that the user does not own: only a file's owner may set its times). Without `replace` an
// existing target fails (already exists). With it the copy is written whole under a hidden name in
// the target's folder and then renamed over the target, so the old file stays as it was until the
// new one is complete; a symbolic link as target has the file it points to replaced. A folder
// that takes no part file, while the user may write the target itself, has the target written in
// place (it keeps its owner and permissions; a copy that fails half-way leaves it incomplete, as a
// Windows copy does). Whichever way, a copy onto the source itself is refused first.
bool copyLocal(const std::string& from, const std::string& to, bool replace) {
    if (sameFile(from, to)) return fail(win32::kSharingViolation);  // as Windows refuses a copy onto itself
    int in = openRaw(from, O_RDONLY, false);
    if (in < 0) return failErrno(from);
    struct stat st{};
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(in);
        return fail(win32::kAccessDenied);
    }
    std::string target = to;
    struct stat old{};
    bool replacing = false;
    if (replace && ::stat(to.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode) || !S_ISREG(old.st_mode)) {
            ::close(in);
            return fail(win32::kAccessDenied);
        }
        // a read-only target is refused, as Windows refuses to overwrite it
        if (::access(to.c_str(), W_OK) != 0) {
            ::close(in);
            return fail(win32::kAccessDenied);
        }
        if (char* real = ::realpath(to.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
        replacing = true;
    }
    std::string written = target;
    int out = -1;
    bool inPlace = false;
    if (replacing) {
        const std::string name = baseName(target);
        const std::string folder = target.substr(0, target.size() - name.size());
        static std::atomic<unsigned> counter{0};
        int partError = 0;
        for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
            char suffix[48];
            std::snprintf(suffix, sizeof suffix, ".%d.%u.part", static_cast<int>(::getpid()), counter.fetch_add(1));
            written = folder + "." + name + suffix;
            out = ::open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            partError = out < 0 ? errno : 0;
            if (out < 0 && errno != EEXIST) break;
        }
        if (out < 0 && partFileRefusedByTheFolder(partError)) {
            written = target;
            out = openRaw(target, O_WRONLY, false);  // neither created nor emptied yet
            if (out < 0) failErrno(target);
            // Another open of this client reads or writes the file: as Windows, no copy over a file
            // in use (the part file's rename would have left that open its old file).
            if (out < 0 || !takeFile(out, true, true)) {
                ::close(in);
                return false;
            }
            inPlace = true;
        } else if (out < 0) {
            errno = partError;
            failErrno(written);
            ::close(in);
            return false;
        } else {
            // the replacement keeps the permissions of the file it replaces
            ::fchmod(out, old.st_mode & 07777);
        }
    } else {
        out = openRaw(target, O_WRONLY | O_CREAT | O_TRUNC | (replace ? 0 : O_EXCL), false);
        if (out < 0) {
            bool exists = errno == EEXIST;
            failErrno(target);
            ::close(in);
            return exists ? fail(win32::kAlreadyExists) : false;
        }
    }
    bool ok = copyData(in, out);
    if (ok) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    ::close(in);
    if (::close(out) != 0 && ok) ok = fail(win32FromErrno(errno));
    if (replacing && !inPlace) {
        if (ok && ::rename(written.c_str(), target.c_str()) != 0) ok = failErrno(target);
        if (!ok) ::unlink(written.c_str());
    } else if (!ok && !replacing) {
        ::unlink(written.c_str());  // no half file under the new name
    }
    return ok;
}

} // namespace

unsigned lastError() { return t_lastError; }
void setLastError(unsigned code) { t_lastError = code; }

int openFile(const std::string& serverPath, const OpenRequest& request) {
    LocalPath m;
    if (!map(serverPath, m)) return -1;
    int flags = request.create ? O_RDWR | O_CREAT : request.write ? O_RDWR : O_RDONLY;
    if (m.device && request.create) flags = O_RDWR;  // a device is never created
    int fd = openRaw(m.path, flags, m.device);
    if (fd < 0) {
        failErrno(m.path);
        return -1;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        fail(win32::kAccessDenied);
        return -1;
    }
    if (S_ISREG(st.st_mode) && !m.device && !takeFile(fd, request.create || request.share == Share::None, request.create))
        return -1;
    return fd;
}

int openDevice(const std::string& serverPath) {
    std::string name = deviceName(serverPath);
    if (name.empty()) {
        fail(win32::kFileNotFound);
        return -1;
    }
    std::string local = devicePath(name);
    int fd = openRaw(local, O_WRONLY, true);
    if (fd < 0) failErrno(local);
    return fd;
}

int64_t readFile(int fd, void* buffer, size_t count) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        fail(errno == EISDIR ? win32::kAccessDenied : win32FromErrno(errno));
        return -1;
    }
    return n;
}

int64_t writeFile(int fd, const void* buffer, size_t count) {
    size_t done = 0;
    const char* p = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t w = ::write(fd, p + done, count - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
            fail(win32FromErrno(errno));
            return -1;
        }
        done += static_cast<size_t>(w);
    }
    return static_cast<int64_t>(done);
}

int64_t seekFile(int fd, int64_t offset, int origin) {
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) {
        fail(win32::kInvalidParameter);
        return -1;
    }
    off_t r = ::lseek(fd, static_cast<off_t>(offset), whence);
    if (r < 0) {
        fail(errno == EINVAL ? win32::kNegativeSeek : win32FromErrno(errno));
        return -1;
    }
    return r;
}

int64_t fileSize(int fd) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        fail(win32FromErrno(errno));
        return -1;
    }
    return st.st_size;
}

bool setFileSize(int fd, int64_t size) {
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return fail(win32FromErrno(errno));
    return true;
}

bool closeFile(int fd) { return ::close(fd) == 0 || fail(win32FromErrno(errno)); }

bool fileTimes(int fd, int64_t* change, int64_t* access, int64_t* write) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) return fail(win32FromErrno(errno));
    if (change) *change = st.st_ctime;
    if (access) *access = st.st_atime;
    if (write) *write = st.st_mtime;
    return true;
}

bool deleteFile(const std::string& serverPath) {
    LocalPath m;
    if (!map(serverPath, m)) return false;
    if (m.device) return fail(win32::kAccessDenied);
    if (::unlink(m.path.c_str()) != 0) return failErrno(m.path);
    return true;
}

bool moveFile(const std::string& from, const std::string& to) {
    LocalPath a, b;
    if (!map(from, a) || !map(to, b)) return false;
    if (a.device || b.device) return fail(win32::kAccessDenied);
    struct stat st{};
    if (::lstat(a.path.c_str(), &st) != 0) return failErrno(a.path);
    // A move onto the file itself (the same name, a case variant, a link to it) moves nothing: it
    // fails as a move onto any existing name does, and the file stays as it was.
    if (a.path == b.path || sameFile(a.path, b.path)) return fail(win32::kAlreadyExists);
    if (::renameat2(AT_FDCWD, a.path.c_str(), AT_FDCWD, b.path.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return fail(win32::kAlreadyExists);
    if (errno == EINVAL || errno == ENOSYS) {
        // file system without the no-replace rename
        struct stat tst{};
        if (::lstat(b.path.c_str(), &tst) == 0) return fail(win32::kAlreadyExists);
        if (::rename(a.path.c_str(), b.path.c_str()) == 0) return true;
    }
    if (errno == EXDEV && S_ISREG(st.st_mode)) {
        if (!copyLocal(a.path, b.path, false)) return false;
        if (::unlink(a.path.c_str()) != 0) {
            failErrno(a.path);
            ::unlink(b.path.c_str());
            return false;
        }
        return true;
    }
    return failErrno(b.path);
}

bool openReplacement(const std::string& serverPath, ReplacementFile& file) {
    file = ReplacementFile();
    LocalPath m;
    if (!map(serverPath, m)) return false;
    if (m.device) return fail(win32::kAccessDenied);
    return openLocalReplacement(m.path, file);
}

bool openLocalReplacement(const std::string& localPath, ReplacementFile& file) {
    file = ReplacementFile();
    const std::string name = baseName(localPath);
    const std::string folder = localPath.substr(0, localPath.size() - name.size());
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%d.%u.part", static_cast<int>(::getpid()), counter.fetch_add(1));
        const std::string path = folder + "." + name + suffix;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            file.localPath = path;
            file.fd = fd;
            return true;
        }
        if (errno != EEXIST) return failErrno(path);
    }
    return fail(win32::kAlreadyExists);
}

bool commitReplacement(ReplacementFile& file, const std::string& serverPath) {
    LocalPath m;
    if (file.fd >= 0 && map(serverPath, m)) return commitLocalReplacement(file, m.path);
    discardReplacement(file);
    return false;
}

bool commitLocalReplacement(ReplacementFile& file, const std::string& localPath) {
    bool ok = file.fd >= 0;
    if (file.fd >= 0 && ::close(file.fd) != 0 && ok) ok = failErrno(file.localPath);
    file.fd = -1;
    if (ok && ::rename(file.localPath.c_str(), localPath.c_str()) != 0) ok = failErrno(localPath);
    if (!ok && !file.localPath.empty()) ::unlink(file.localPath.c_str());
    file.localPath.clear();
    return ok;
}

void discardReplacement(ReplacementFile& file) {
    if (file.fd >= 0) ::close(file.fd);
    if (!file.localPath.empty()) ::unlink(file.localPath.c_str());
    file = ReplacementFile();
}

bool copyFile(const std::string& from, const std::string& to) {
    LocalPath a, b;
    if (!map(from, a) || !map(to, b)) return false;
    if (!copyLocal(a.path, b.path, true)) return false;
    struct stat st{};
    if (::stat(b.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::chmod(b.path.c_str(), (st.st_mode & 07777) | S_IWUSR);
    return true;
}

int makeDir(const std::string& serverPath) {
    LocalPath m;
    if (!map(serverPath, m)) return static_cast<int>(t_lastError);
    if (::mkdir(m.path.c_str(), 0777) != 0) return static_cast<int>(crtErrnoFromErrno(errno));
    return 0;
}

int removeDir(const std::string& serverPath) {
    LocalPath m;
    if (!map(serverPath, m)) return static_cast<int>(t_lastError);
    if (::rmdir(m.path.c_str()) != 0) return static_cast<int>(crtErrnoFromErrno(errno));
    return 0;
}

int setFileTime(const std::string& serverPath, int64_t seconds) {
    LocalPath m;
    if (!map(serverPath, m)) return static_cast<int>(t_lastError);
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    if (::utimensat(AT_FDCWD, m.path.c_str(), times, 0) != 0) return static_cast<int>(crtErrnoFromErrno(errno));
    return 0;
}

uint32_t fileAttributes(const std::string& serverPath) {
    LocalPath m;
    if (!map(serverPath, m)) return attr::kInvalid;
    struct stat st{};
    bool link = false;
    if (!statPath(m.path, st, &link)) {
        failErrno(m.path);
        return attr::kInvalid;
    }
    return attributesOf(st, baseName(m.path), link);
}

bool setReadOnly(const std::string& serverPath, bool readOnly) {
    LocalPath m;
    if (!map(serverPath, m)) return false;
    struct stat st{};
    if (::stat(m.path.c_str(), &st) != 0) return failErrno(m.path);
    mode_t mode = st.st_mode & 07777;
    mode = readOnly ? mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
    if (::chmod(m.path.c_str(), mode) != 0) return failErrno(m.path);
    return true;
}

bool statTimes(const std::string& serverPath, int64_t* change, int64_t* access, int64_t* modify) {
    LocalPath m;
    if (!map(serverPath, m)) return false;
    struct stat st{};
    if (!statPath(m.path, st)) return failErrno(m.path);
    if (change) *change = st.st_ctime;
    if (access) *access = st.st_atime;
    if (modify) *modify = st.st_mtime;
    return true;
}

double diskFree(const std::string& serverPath) {
    std::string local = ".";
    if (!serverPath.empty()) {
        LocalPath m;
        if (!map(serverPath, m)) return -1;
        local = m.path;
    }
    struct statvfs vfs{};
    if (::statvfs(local.c_str(), &vfs) != 0) {
        failErrno(local + "/");  // a missing folder is "path not found"
        return -1;
    }
    return static_cast<double>(static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize));
}

bool volumeLabel(const std::string& serverPath, std::string& label) {
    LocalPath m;
    if (!map(serverPath, m)) return false;
    struct stat st{};
    if (::stat(m.path.c_str(), &st) != 0) return failErrno(m.path);
    DIR* d = ::opendir("/dev/disk/by-label");
    if (!d) return fail(win32::kNotSupported);
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        struct stat dev{};
        std::string p = std::string("/dev/disk/by-label/") + e->d_name;
        if (::stat(p.c_str(), &dev) != 0 || !S_ISBLK(dev.st_mode) || dev.st_rdev != st.st_dev) continue;
        // udev writes unusual characters as \xHH
        label.clear();
        for (const char* s = e->d_name; *s; ++s) {
            unsigned v = 0;
            if (s[0] == '\\' && s[1] == 'x' && std::sscanf(s + 2, "%2x", &v) == 1) {
                label += static_cast<char>(v);
                s += 3;
            } else {
                label += *s;
            }
        }
        found = true;
        break;
    }
    ::closedir(d);
    return found || fail(win32::kNotSupported);
}

bool setCurrentDir(const std::string& serverPath) {
    LocalPath m;
    if (!map(serverPath, m)) return false;
    if (::chdir(m.path.c_str()) != 0) return failErrno(m.path);
    return true;
}

std::string currentDir() { return toServerPath("."); }

std::string tempPath(const std::string& brand) {
    std::string folder = privateFolder(brand);
    if (folder.empty()) {
        fail(win32::kPathNotFound);
        return {};
    }
    std::string out = toServerPath(folder);
    if (out.back() != '\\') out += '\\';
    return out;
}

unsigned tempFileName(const std::string& directory, const std::string& prefix, std::string& out) {
    LocalPath m;
    if (!map(directory, m)) return 0;
    std::string pre = prefix.substr(0, 3);
    unsigned start = static_cast<unsigned>(::time(nullptr) ^ (::getpid() << 4)) % 0xFFFFu;
    for (unsigned i = 0; i < 0xFFFFu; ++i) {
        unsigned n = (start + i) % 0xFFFFu + 1;
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", n);
        std::string name = pre + hex + ".TMP";
        std::string local = m.path + (m.path.back() == '/' ? "" : "/") + name;
        int fd = ::open(local.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            failErrno(local);
            return 0;
        }
        ::close(fd);
        out = directory;
        if (!out.empty() && out.back() != '\\' && out.back() != '/') out += '\\';
        out += name;
        return n;
    }
    fail(win32::kFileExists);
    return 0;
}

struct FileSearch {
    std::vector<FindData> entries;
    size_t next = 0;
};

FileSearch* findFirst(const std::string& serverPattern, FindData& out) {
    size_t cut = serverPattern.find_last_of("\\/");
    std::string dir, mask;
    if (cut != std::string::npos) {
        dir = serverPattern.substr(0, cut + 1);
        mask = serverPattern.substr(cut + 1);
    } else if (serverPattern.size() >= 2 && serverPattern[1] == ':') {
        dir = serverPattern.substr(0, 2);
        mask = serverPattern.substr(2);
    } else {
        mask = serverPattern;
    }
    if (mask.empty()) {
        fail(win32::kFileNotFound);
        return nullptr;
    }
    std::string local = ".";
    if (!dir.empty()) {
        LocalPath m;
        if (!map(dir, m)) return nullptr;
        if (m.device) {
            fail(win32::kPathNotFound);
            return nullptr;
        }
        local = m.path;
    }
    auto search = new FileSearch;
    auto add = [&](const std::string& name) {
        struct stat st{};
        std::string p = local + (local.back() == '/' ? "" : "/") + name;
        bool link = false;
        if (!statPath(p, st, &link)) return;
        FindData f;
        f.name = name;
        f.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
        f.writeTime = st.st_mtime;
        f.attributes = attributesOf(st, name, link);
        search->entries.push_back(std::move(f));
    };
    if (mask.find_first_of("*?") == std::string::npos) {
        std::string found = resolveCase(local + (local.back() == '/' ? "" : "/") + mask);
        add(baseName(found));
    } else if (DIR* d = ::opendir(local.c_str())) {
        while (dirent* e = ::readdir(d))
            if (wildcardMatch(mask, e->d_name)) add(e->d_name);
        ::closedir(d);
    } else {
        failErrno(local + "/");
        delete search;
        return nullptr;
    }
    if (search->entries.empty()) {
        struct stat st{};
        fail(::stat(local.c_str(), &st) == 0 ? win32::kFileNotFound : win32::kPathNotFound);
        delete search;
        return nullptr;
    }
    auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
    std::sort(search->entries.begin(), search->entries.end(), [&](const FindData& a, const FindData& b) {
        if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
        auto lowerOf = [](std::string s) {
            for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        auto la = lowerOf(a.name), lb = lowerOf(b.name);
        return la != lb ? la < lb : a.name < b.name;
    });
    out = search->entries[0];
    search->next = 1;
    return search;
}

bool findNext(FileSearch* search, FindData& out) {
    if (!search || search->next >= search->entries.size()) return fail(win32::kNoMoreFiles);
    out = search->entries[search->next++];
    return true;
}

void findClose(FileSearch* search) { delete search; }

} // namespace platform
