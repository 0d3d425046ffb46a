#pragma once
// The local file-system layer. Every file the client touches for the server (files opened by
// number, listings, copies, renames, temporary files, printer and serial ports) goes through the
// interface tDiskManAbs. Callers use tDiskManLocal, which makes its implementation
// (tDiskManLocalAbs) on the first call. Paths are the server's Windows paths; the platform layer
// maps them to local ones. Names are in the thread's code page and become the file system's UTF-8
// on the way down (and back in listings); a name without a form on the other side is refused or
// left out, never replaced by a look-alike; a name on disk that is no UTF-8 keeps its bytes.
// Failures of the system are not thrown: each operation leaves an FE code (fserror.h) in the
// object's last error, read with LastError() right after the call. Broken preconditions (a handle
// number that was never handed out) raise tAssertException.
//
// Open files are numbered from 1; a closed number is reused by the next open.
#include <cstdint>
#include <string>

#include "lib_base/list.h"
#include "lib_base/stringz.h"

class tFileInfo;
class tFileList;

// An open file descriptor of the platform layer; -1 when none.
using tNativeHandle = int;
// A directory search in progress; null when nothing was found.
using tFindHandle = void*;

class tDiskManAbs {
public:
    tDiskManAbs() = default;
    virtual ~tDiskManAbs();
    tDiskManAbs(const tDiskManAbs&) = delete;
    tDiskManAbs& operator=(const tDiskManAbs&) = delete;

    // Stores a new flag byte (1 after construction) and returns the previous one.
    virtual unsigned char SetFlag(unsigned char flag);
    virtual tNativeHandle NativeHandle(int number) = 0;
    virtual int LastError() = 0;
    virtual const char* ErrorText(int feCode) = 0;
    virtual const char* CurrentDir() = 0;
    virtual const char* RootDir() = 0;
    // 0; 3 when a folder on the way is missing; 5 for any other failure.
    virtual int MakeDir(const char* path, bool lower) = 0;
    virtual int RemoveDir(const char* path) = 0;
    virtual int ChangeVirtualDir(const char* path, bool lower) = 0;
    virtual bool FileClose(int number) = 0;
    virtual int FileCreate(const char* path, int ignored, int attribute, bool lower) = 0;
    virtual int FileDelete(const char* path, bool lower) = 0;
    // Mode: 0 read, 1 write, 2 read and write, 8 create; 0x10 exclusive, 0x20 others may only
    // read, 0x40 shared. `settings` ("baud,parity,data,stop[,timeout]") configures a serial port.
    virtual int FileOpen(const char* path, int mode, int attribute, const char* settings, bool lower,
                         int ignored = 0) = 0;
    virtual int FileRead(int number, void* buffer, int count) = 0;
    virtual int64_t FileRead64(int number, void* buffer, int64_t count) = 0;
    virtual int FileReadString(int number, tString& out, int count) = 0;
    virtual int64_t FileReadString64(int number, tString& out, int64_t count) = 0;
    // One line (LF or CR LF, which become zero bytes); the bytes the line took in the file, 0 at
    // the end. A line longer than size - 1 bytes comes in pieces.
    virtual int FileReadLine(int number, char* buffer, int size) = 0;
    virtual int64_t FileReadLine64(int number, char* buffer, int64_t size) = 0;
    virtual int FileRename(const char* oldPath, const char* newPath, bool lowerOld, bool lowerNew) = 0;
    virtual int FileSeek(int number, int offset, int origin) = 0;
    virtual int64_t FileSeek64(int number, int64_t offset, int origin) = 0;
    virtual int FilePos(int number) = 0;
    virtual int64_t FilePos64(int number) = 0;
    virtual int FileWrite(int number, const void* buffer, int count) = 0;
    virtual int64_t FileWrite64(int number, const void* buffer, int64_t count) = 0;
    virtual int FileWriteString(int number, const tString& text) = 0;
    virtual bool FileExists(const char* path, int ignored, bool lower) = 0;
    virtual int FileSize(int number) = 0;
    virtual int64_t FileSize64(int number) = 0;
    virtual bool FileCopy(const char* source, const char* target, int ignored1 = 0, int ignored2 = 0) = 0;
    virtual double DiskSpace(const char* root) = 0;
    virtual double DiskSpaceDrive(int drive) = 0;
    virtual int DirectoryVolume(const char* mask, const char* letters, tFileList& list, bool lower) = 0;
    virtual int Unsupported(const char* a, const char* b, int c) = 0;
    virtual int Directory(const char* mask, const char* letters, tFileList& list, bool lower) = 0;
    virtual bool FileSetTime(const char* path, const int64_t* time) = 0;
    virtual bool FileGetTime(int number, int64_t* out, const char* path, bool lower) = 0;
    virtual int FullPath(const char* path, tString& out, int ignored, bool lower) = 0;
    virtual bool IsAbsolutePath(const char* path) = 0;
    virtual bool SetRootDir(const char* path, bool lower) = 0;
    virtual tFindHandle FindFirst(const char* pattern, tFileInfo& out, int ignored1 = 0, int ignored2 = 0) = 0;
    virtual bool FindNext(tFindHandle search, tFileInfo& out) = 0;
    virtual bool FindClose(tFindHandle search) = 0;
    virtual bool IsDirectory(const char* path) = 0;
    virtual int hostToFE(int hostCode, const char* sourceFile, int sourceLine) = 0;
    virtual bool RootedPath(tString& out, const char* text) = 0;
    virtual bool SwapDir(tString path, tString& previous) = 0;
    virtual bool ChangeDir(tString path) = 0;
    virtual bool GetCurrentDir(tString& out) = 0;
    virtual bool NormalizeSlashes(tString& path) = 0;
    virtual int TempPath(tString& out) = 0;
    virtual unsigned TempFileName(const char* directory, const char* prefix, int ignored, tString& out) = 0;
    virtual bool RemoveDirTree(const char* path, int ignored, bool lower) = 0;
    virtual tString FileName(int number) = 0;
    // Mode 2 makes the file writable, any other mode read-only.
    virtual bool FileSetMode(const char* path, int mode, int ignored1 = 0, int ignored2 = 0) = 0;
    virtual void ZipServerFiles(const char* a, const char* b, const char* c, int d) = 0;
    virtual void UnzipServerFile(const char* a, const char* b, const char* c, int d) = 0;

protected:
    unsigned char m_flag = 1;
};

// The operations of the interface, declared by each implementation.
#define LF_DISKMAN_OVERRIDES \
    tNativeHandle NativeHandle(int number) override; \
    int LastError() override; \
    const char* ErrorText(int feCode) override; \
    const char* CurrentDir() override; \
    const char* RootDir() override; \
    int MakeDir(const char* path, bool lower) override; \
    int RemoveDir(const char* path) override; \
    int ChangeVirtualDir(const char* path, bool lower) override; \
    bool FileClose(int number) override; \
    int FileCreate(const char* path, int ignored, int attribute, bool lower) override; \
    int FileDelete(const char* path, bool lower) override; \
    int FileOpen(const char* path, int mode, int attribute, const char* settings, bool lower, int ignored = 0) override; \
    int FileRead(int number, void* buffer, int count) override; \
    int64_t FileRead64(int number, void* buffer, int64_t count) override; \
    int FileReadString(int number, tString& out, int count) override; \
    int64_t FileReadString64(int number, tString& out, int64_t count) override; \
    int FileReadLine(int number, char* buffer, int size) override; \
    int64_t FileReadLine64(int number, char* buffer, int64_t size) override; \
    int FileRename(const char* oldPath, const char* newPath, bool lowerOld, bool lowerNew) override; \
    int FileSeek(int number, int offset, int origin) override; \
    int64_t FileSeek64(int number, int64_t offset, int origin) override; \
    int FilePos(int number) override; \
    int64_t FilePos64(int number) override; \
    int FileWrite(int number, const void* buffer, int count) override; \
    int64_t FileWrite64(int number, const void* buffer, int64_t count) override; \
    int FileWriteString(int number, const tString& text) override; \
    bool FileExists(const char* path, int ignored, bool lower) override; \
    int FileSize(int number) override; \
    int64_t FileSize64(int number) override; \
    bool FileCopy(const char* source, const char* target, int ignored1 = 0, int ignored2 = 0) override; \
    double DiskSpace(const char* root) override; \
    double DiskSpaceDrive(int drive) override; \
    int DirectoryVolume(const char* mask, const char* letters, tFileList& list, bool lower) override; \
    int Unsupported(const char* a, const char* b, int c) override; \
    int Directory(const char* mask, const char* letters, tFileList& list, bool lower) override; \
    bool FileSetTime(const char* path, const int64_t* time) override; \
    bool FileGetTime(int number, int64_t* out, const char* path, bool lower) override; \
    int FullPath(const char* path, tString& out, int ignored, bool lower) override; \
    bool IsAbsolutePath(const char* path) override; \
    bool SetRootDir(const char* path, bool lower) override; \
    tFindHandle FindFirst(const char* pattern, tFileInfo& out, int ignored1 = 0, int ignored2 = 0) override; \
    bool FindNext(tFindHandle search, tFileInfo& out) override; \
    bool FindClose(tFindHandle search) override; \
    bool IsDirectory(const char* path) override; \
    int hostToFE(int hostCode, const char* sourceFile, int sourceLine) override; \
    bool RootedPath(tString& out, const char* text) override; \
    bool SwapDir(tString path, tString& previous) override; \
    bool ChangeDir(tString path) override; \
    bool GetCurrentDir(tString& out) override; \
    bool NormalizeSlashes(tString& path) override; \
    int TempPath(tString& out) override; \
    unsigned TempFileName(const char* directory, const char* prefix, int ignored, tString& out) override; \
    bool RemoveDirTree(const char* path, int ignored, bool lower) override; \
    tString FileName(int number) override; \
    bool FileSetMode(const char* path, int mode, int ignored1 = 0, int ignored2 = 0) override; \
    void ZipServerFiles(const char* a, const char* b, const char* c, int d) override; \
    void UnzipServerFile(const char* a, const char* b, const char* c, int d) override;

// The object callers create: a forwarder that makes its implementation on the first call of any
// operation other than SetFlag.
class tDiskManLocal : public tDiskManAbs {
public:
    tDiskManLocal(const char* textA = "", const char* textB = "");
    ~tDiskManLocal() override;

    bool HasImplementation() const { return m_impl != nullptr; }

    LF_DISKMAN_OVERRIDES

private:
    tDiskManAbs* impl();

    tDiskManAbs* m_impl = nullptr;
    tString m_textA;
    tString m_textB;
};

// One open file: its number, descriptor and the path as given to FileOpen.
struct tDMHandle {
    int number = 0;
    tNativeHandle handle = -1;
    tString path;
};

// The open files by number (entry i has number i + 1; a null entry is free). The entries belong to
// the file-system object that closes them.
class tHandleList : public tArray<tDMHandle> {
public:
    // The lowest free number.
    int Add(tNativeHandle handle, const char* path);
    // The descriptor of the number; -1 for a free entry. A number never handed out raises
    // "invalid handle used".
    tNativeHandle Handle(int number) const;
    // Frees the entry (its tDMHandle is deleted); a free entry is left alone.
    void Remove(int number);
    // The entry of the number or null (no checks).
    tDMHandle* Entry(int number) const;
};

class tDiskManLocalAbs : public tDiskManAbs {
public:
    tDiskManLocalAbs(const char* current, const char* root);
    ~tDiskManLocalAbs() override;

    LF_DISKMAN_OVERRIDES

    // Only for holders of the implementation itself.
    virtual uint32_t FileAttributes(const char* path, tFileInfo& out);
    virtual bool FileTimes(const char* path, int64_t* change, int64_t* access, int64_t* modification);

private:
    void recordHostError(int line);  // last error := FE code of the platform's last error
    tNativeHandle checkedHandle(int number) const;

    int m_lastError = 0;
    tString m_current;
    tString m_root;
    tHandleList* m_handles;
};

// Makes the implementation of a tDiskManLocal; set once at load time.
using tDiskManFactoryFn = tDiskManAbs* (*)(const char* textA, const char* textB);
extern tDiskManFactoryFn DiskManFactory;
tDiskManAbs* CreateLocalDiskMan(const char* textA, const char* textB);

// A server name in the thread's code page in the file system's UTF-8 form; false (invalid name for
// platform::lastError) when it has none.
bool fileSystemName(const char* text, std::string& out);
// A file-system name in the thread's code page; false when the code page cannot hold it.
bool serverFileName(const std::string& name, tString& out);

// Splits a path into drive ("C:", 3 bytes), directory (256), name (256) and extension with its
// dot (256); a null buffer is skipped, longer parts are cut.
void splitPath(const char* path, char* drive, char* directory, char* name, char* extension);
