#include "platform/winerror.h"

#include <cerrno>
#include <sys/stat.h>

namespace platform {

unsigned win32FromErrno(int err) {
    using namespace win32;
    switch (err) {
    case 0: return kSuccess;
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return kAccessDenied;
    case EEXIST: return kFileExists;
    case ENOTEMPTY: return kDirNotEmpty;
    case EBADF: return kInvalidHandle;
    case ENOMEM: return kNotEnoughMemory;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EINVAL:
    case EDOM:
    case ERANGE: return kInvalidParameter;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EROFS: return kWriteProtect;
    case EBUSY: return kBusy;
    case ETXTBSY: return kSharingViolation;
    case EAGAIN: return kLockViolation;
    case ENAMETOOLONG: return kFilenameTooLong;
    case ELOOP: return kInvalidName;
    case EXDEV: return 17; // not the same device
    case EIO: return kIoDevice;
    case ENXIO:
    case ENODEV: return kDeviceNotConnected;
    case ESPIPE: return kSeekOnDevice;
    case EPIPE: return kBrokenPipe;
    case EMLINK: return kTooManyLinks;
    case ETIMEDOUT: return kTimeout;
    case ENOTSUP:
    case ENOSYS:
    case ENOTTY: return kNotSupported;
    case EILSEQ: return kNoUnicodeTranslation;
    case EFAULT: return 487; // invalid address
    case EOVERFLOW: return kInvalidParameter;
    default: return kGenFailure;
    }
}

unsigned win32FromErrnoForPath(int err, const std::string& localPath) {
    if (err != ENOENT) return win32FromErrno(err);
    auto slash = localPath.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return win32::kFileNotFound;
    struct stat st{};
    std::string parent = localPath.substr(0, slash);
    if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return win32::kPathNotFound;
    return win32::kFileNotFound;
}

unsigned crtErrnoFromErrno(int err) {
    switch (err) {
    case ENOENT: return 2;
    case EEXIST: return 17;
    case ENOTEMPTY: return 41;
    default: return win32FromErrno(err);
    }
}

} // namespace platform
