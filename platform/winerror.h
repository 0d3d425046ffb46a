#pragma once
// The Windows error numbers the server understands, and the translation of this system's errno
// values into them. Every file operation of the platform layer reports its failure as one of these
// numbers (see lastError in platform/files.h).
#include <string>

namespace platform {

namespace win32 {
constexpr unsigned kSuccess = 0;
constexpr unsigned kInvalidFunction = 1;
constexpr unsigned kFileNotFound = 2;
constexpr unsigned kPathNotFound = 3;
constexpr unsigned kTooManyOpenFiles = 4;
constexpr unsigned kAccessDenied = 5;
constexpr unsigned kInvalidHandle = 6;
constexpr unsigned kNotEnoughMemory = 8;
constexpr unsigned kWriteProtect = 19;
constexpr unsigned kNotReady = 21;
constexpr unsigned kCrc = 23;
constexpr unsigned kSeek = 25;
constexpr unsigned kWriteFault = 29;
constexpr unsigned kReadFault = 30;
constexpr unsigned kGenFailure = 31;
constexpr unsigned kSharingViolation = 32;
constexpr unsigned kLockViolation = 33;
constexpr unsigned kHandleEof = 38;
constexpr unsigned kNotSupported = 50;
constexpr unsigned kFileExists = 80;
constexpr unsigned kInvalidParameter = 87;
constexpr unsigned kBrokenPipe = 109;
constexpr unsigned kOpenFailed = 110;
constexpr unsigned kDiskFull = 112;
constexpr unsigned kInvalidName = 123;
constexpr unsigned kNegativeSeek = 131;
constexpr unsigned kSeekOnDevice = 132;
constexpr unsigned kDirNotEmpty = 145;
constexpr unsigned kBusy = 170;
constexpr unsigned kAlreadyExists = 183;
constexpr unsigned kFilenameTooLong = 206;
constexpr unsigned kNoMoreFiles = 18;
constexpr unsigned kDirectory = 267;
constexpr unsigned kIoDevice = 1117;
constexpr unsigned kTooManyLinks = 1142;
constexpr unsigned kDeviceNotConnected = 1167;
constexpr unsigned kTimeout = 121;  // semaphore time-out: the time-out number the server knows
constexpr unsigned kNoUnicodeTranslation = 1113;
} // namespace win32

// The Windows number for an errno value of a call on a path or handle. ENOENT becomes "file not
// found"; the callers that know the path use win32FromErrnoForPath to tell a missing folder apart.
unsigned win32FromErrno(int err);

// As win32FromErrno, but ENOENT becomes "path not found" when the folder that should hold the
// local path does not exist either (as Windows reports it).
unsigned win32FromErrnoForPath(int err, const std::string& localPath);

// The run-time library's own numbers for the calls the file layer makes through it (make and
// remove folder, set file time): "no such file" 2, "exists" 17, "not empty" 41; any other errno
// becomes its Windows number, so the error text stays right.
unsigned crtErrnoFromErrno(int err);

} // namespace platform
