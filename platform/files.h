#pragma once
// File operations on server paths (Windows form, mapped by platform/serverpath.h). Each call that
// fails leaves a Windows error number for the calling thread, read with lastError() right after
// the call (as the Windows build read GetLastError). Open files are plain file descriptors.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The Windows error number of the last failing call of this thread.
unsigned lastError();
void setLastError(unsigned code);

// Windows file attribute bits that the layer reports.
namespace attr {
constexpr uint32_t kReadOnly = 0x01;
constexpr uint32_t kHidden = 0x02;
constexpr uint32_t kSystem = 0x04;
constexpr uint32_t kDirectory = 0x10;
constexpr uint32_t kArchive = 0x20;
constexpr uint32_t kNormal = 0x80;
constexpr uint32_t kReparsePoint = 0x400;  // a symbolic link
constexpr uint32_t kInvalid = 0xFFFFFFFFu;
} // namespace attr

enum class Share { None, Read, ReadWrite };

struct OpenRequest {
    bool write = false;              // read and write, else read only
    bool create = false;             // create or truncate (read and write, no sharing)
    Share share = Share::ReadWrite;  // what other openers may do (advisory, between our own opens)
};

// Opens a file; the result is a descriptor or -1. A device name opens the device.
int openFile(const std::string& serverPath, const OpenRequest& request);

// Opens the device that a device name ("lpt1", "COM2:") names, for writing. -1 when the name is
// no device or the device cannot be opened.
int openDevice(const std::string& serverPath);

int64_t readFile(int fd, void* buffer, size_t count);          // bytes read (0 at the end) or -1
int64_t writeFile(int fd, const void* buffer, size_t count);   // bytes written or -1
int64_t seekFile(int fd, int64_t offset, int origin);          // 0 begin, 1 current, 2 end; -1
int64_t fileSize(int fd);                                      // -1 on failure
bool setFileSize(int fd, int64_t size);                        // cuts or extends the file
bool closeFile(int fd);

// Times of an open file in seconds since 1970: change (the nearest to creation), access, write.
bool fileTimes(int fd, int64_t* change, int64_t* access, int64_t* write);

bool deleteFile(const std::string& serverPath);
// Fails (already exists) when the target exists, as Windows' move does; moves across file systems.
bool moveFile(const std::string& from, const std::string& to);
// Copies, replacing the target; the target ends up writable (normal attributes).
bool copyFile(const std::string& from, const std::string& to);

// A file written whole before it takes the place of another: a new, empty file in the target's
// folder under a hidden unique name, open for writing (`fd`), that `commitReplacement` renames over
// the target (one step: the old file stays whole until the new one is complete) and
// `discardReplacement` removes. A device is refused (5).
struct ReplacementFile {
    std::string localPath;
    int fd = -1;
};
bool openReplacement(const std::string& serverPath, ReplacementFile& file);
bool commitReplacement(ReplacementFile& file, const std::string& serverPath);
void discardReplacement(ReplacementFile& file);
// The same for a local path, taken as it is (the program's own files, not the server's names).
bool openLocalReplacement(const std::string& localPath, ReplacementFile& file);
bool commitLocalReplacement(ReplacementFile& file, const std::string& localPath);

// Make and remove a folder; 0 or the run-time library's error number (see crtErrnoFromErrno).
int makeDir(const std::string& serverPath);
int removeDir(const std::string& serverPath);
// Sets access and modification time; 0 or the run-time library's error number.
int setFileTime(const std::string& serverPath, int64_t seconds);

// Windows attribute bits of a path (attr::kInvalid when it cannot be read): folder, read-only
// (not writable by its owner), hidden (name starting with "."), archive for other files, system
// for devices and the like, reparse point for a symbolic link (with the bits of its target).
uint32_t fileAttributes(const std::string& serverPath);
bool setReadOnly(const std::string& serverPath, bool readOnly);
// Status times of a path: change, access, modification (seconds since 1970).
bool statTimes(const std::string& serverPath, int64_t* change, int64_t* access, int64_t* modify);

// Free bytes for the user on the file system of the path; -1 on failure.
double diskFree(const std::string& serverPath);
// The label of the file system that holds the path (from /dev/disk/by-label).
bool volumeLabel(const std::string& serverPath, std::string& label);

bool setCurrentDir(const std::string& serverPath);
std::string currentDir();  // Windows form

// The private folder of the brand in Windows form with a trailing "\"; empty on failure.
std::string tempPath(const std::string& brand);
// Creates a new empty file <directory>\<up to 3 prefix characters><hex number>.TMP and gives its
// name (the directory as given); the result is the number, 0 on failure.
unsigned tempFileName(const std::string& directory, const std::string& prefix, std::string& out);

// One entry of a directory search.
struct FindData {
    std::string name;
    uint64_t size = 0;
    int64_t writeTime = 0;  // seconds since 1970
    uint32_t attributes = 0;
};

// A directory search over a folder and a wildcard pattern ("dir\*.txt"); entries come sorted by
// name without regard to case, "." and ".." first. Null when nothing matches.
struct FileSearch;
FileSearch* findFirst(const std::string& serverPattern, FindData& out);
bool findNext(FileSearch* search, FindData& out);
void findClose(FileSearch* search);

} // namespace platform
