#include "lib_base/diskman.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>

#include "lib_base/appseam.h"
#include "lib_base/assertion.h"
#include "lib_base/fileinfo.h"
#include "lib_base/fserror.h"
#include "lib_base/generalfunc.h"
#include "lib_base/localefunc.h"
#include "lib_base/logging.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "platform/serverpath.h"
#include "platform/winerror.h"

namespace {

const char kSource[] = "diskman";

tString normalized(const char* path, bool lower) {
    tString p(path ? path : "");
    normalizePath(p, lower);
    return p;
}

tString trimmedNormalized(const char* path, bool lower) {
    tString p(path ? path : "");
    p.LTrim();
    p.RTrim();
    normalizePath(p, lower);
    return p;
}

bool isAscii(const char* text) {
    for (const char* c = text; *c; ++c)
        if (static_cast<unsigned char>(*c) >= 0x80) return false;
    return true;
}

// The file system names its files in UTF-8; the server's names (and every tString of this thread)
// are in the thread's code page. A name without a form on the other side is refused, never
// replaced by a look-alike that could name another file. A file whose name on disk is no UTF-8
// (written by an 8-bit program) keeps its own bytes both ways, so the server can still name it.

bool isUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

bool existsMapped(const std::string& serverPath) {
    const platform::LocalPath m = platform::mapServerPath(serverPath);
    struct stat st{};
    return m.error == 0 && !m.device && !m.path.empty() && ::lstat(m.path.c_str(), &st) == 0;
}

// The file-system form of a name; false (invalid name for lastError) when it has none. Each part
// of a path is converted on its own: an 8-bit name on disk (as a listing handed it out) is taken as
// written when no UTF-8 file of that name is there, also inside a folder named in UTF-8.
bool fsName(const char* text, std::string& out) {
    const char* t = text ? text : "";
    if (threadCodePage() == CodePageUtf8 || isAscii(t)) {
        out = t;
        return true;
    }
    std::string result;
    const std::string_view all(t);
    size_t i = 0;
    while (i <= all.size()) {
        size_t j = all.find_first_of("\\/", i);
        if (j == std::string_view::npos) j = all.size();
        const std::string part(all.substr(i, j - i));
        if (isAscii(part.c_str())) {
            result += part;
        } else {
            tString converted;
            const bool ok =
                convertCodePage(threadCodePage(), CodePageUtf8, part.c_str(), static_cast<int>(part.size()), converted);
            const std::string asConverted = result + converted.c_str(), asWritten = result + part;
            if ((!ok || !existsMapped(asConverted)) && existsMapped(asWritten)) {
                result = asWritten;
            } else if (!ok) {
                platform::setLastError(platform::win32::kInvalidName);
                return false;
            } else {
                result = asConverted;
            }
        }
        if (j < all.size()) result += all[j];
        i = j + 1;
    }
    out = result;
    return true;
}

// The code-page form of a file-system name; false when the code page cannot hold it. A name that
// is no UTF-8 is given as it is.
bool serverName(const std::string& name, tString& out) {
    if (threadCodePage() == CodePageUtf8 || isAscii(name.c_str()) || !isUtf8(name)) {
        out = name.c_str();
        return true;
    }
    tString converted;
    if (!convertCodePage(CodePageUtf8, threadCodePage(), name.c_str(), static_cast<int>(name.size()), converted)) {
        platform::setLastError(platform::win32::kNoUnicodeTranslation);
        return false;
    }
    out = converted;
    return true;
}

} // namespace

bool fileSystemName(const char* text, std::string& out) { return fsName(text, out); }
bool serverFileName(const std::string& name, tString& out) { return serverName(name, out); }

namespace {

// Both names in file-system form.
bool fsNames(const char* a, const char* b, std::string& outA, std::string& outB) {
    return fsName(a, outA) && fsName(b, outB);
}

bool fillInfo(const platform::FindData& f, tFileInfo& out) {
    if (!serverName(f.name, out.name)) return false;
    out.size = f.size > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(f.size);
    out.time = f.writeTime;
    out.attributes = AttributesFromWin32(f.attributes);
    return true;
}

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

bool isDigit1to4(char c) { return c >= '1' && c <= '4'; }

} // namespace

tDiskManFactoryFn DiskManFactory = CreateLocalDiskMan;

tDiskManAbs* CreateLocalDiskMan(const char* textA, const char* textB) {
    return new (std::nothrow) tDiskManLocalAbs(textA, textB);
}

// ---------------------------------------------------------------------------------------------
// tDiskManAbs

tDiskManAbs::~tDiskManAbs() = default;

unsigned char tDiskManAbs::SetFlag(unsigned char flag) {
    unsigned char old = m_flag;
    m_flag = flag;
    return old;
}

// ---------------------------------------------------------------------------------------------
// tDiskManLocal: forwarders

tDiskManLocal::tDiskManLocal(const char* textA, const char* textB)
    : m_textA(textA ? textA : ""), m_textB(textB ? textB : "") {}

tDiskManLocal::~tDiskManLocal() { delete m_impl; }

tDiskManAbs* tDiskManLocal::impl() {
    if (!m_impl) m_impl = DiskManFactory(m_textA.c_str(), m_textB.c_str());
    if (!m_impl) ThrowAssert(kSource, __LINE__, "no file-system implementation");
    return m_impl;
}

tNativeHandle tDiskManLocal::NativeHandle(int n) { return impl()->NativeHandle(n); }
int tDiskManLocal::LastError() { return impl()->LastError(); }
const char* tDiskManLocal::ErrorText(int code) { return impl()->ErrorText(code); }
const char* tDiskManLocal::CurrentDir() { return impl()->CurrentDir(); }
const char* tDiskManLocal::RootDir() { return impl()->RootDir(); }
int tDiskManLocal::MakeDir(const char* p, bool lower) { return impl()->MakeDir(p, lower); }
int tDiskManLocal::RemoveDir(const char* p) { return impl()->RemoveDir(p); }
int tDiskManLocal::ChangeVirtualDir(const char* p, bool lower) { return impl()->ChangeVirtualDir(p, lower); }
bool tDiskManLocal::FileClose(int n) { return impl()->FileClose(n); }
int tDiskManLocal::FileCreate(const char* p, int i, int a, bool lower) { return impl()->FileCreate(p, i, a, lower); }
int tDiskManLocal::FileDelete(const char* p, bool lower) { return impl()->FileDelete(p, lower); }
int tDiskManLocal::FileOpen(const char* p, int mode, int a, const char* s, bool lower, int i) {
    return impl()->FileOpen(p, mode, a, s, lower, i);
}
int tDiskManLocal::FileRead(int n, void* b, int c) { return impl()->FileRead(n, b, c); }
int64_t tDiskManLocal::FileRead64(int n, void* b, int64_t c) { return impl()->FileRead64(n, b, c); }
int tDiskManLocal::FileReadString(int n, tString& o, int c) { return impl()->FileReadString(n, o, c); }
int64_t tDiskManLocal::FileReadString64(int n, tString& o, int64_t c) { return impl()->FileReadString64(n, o, c); }
int tDiskManLocal::FileReadLine(int n, char* b, int s) { return impl()->FileReadLine(n, b, s); }
int64_t tDiskManLocal::FileReadLine64(int n, char* b, int64_t s) { return impl()->FileReadLine64(n, b, s); }
int tDiskManLocal::FileRename(const char* o, const char* n, bool lo, bool ln) { return impl()->FileRename(o, n, lo, ln); }
int tDiskManLocal::FileSeek(int n, int o, int w) { return impl()->FileSeek(n, o, w); }
int64_t tDiskManLocal::FileSeek64(int n, int64_t o, int w) { return impl()->FileSeek64(n, o, w); }
int tDiskManLocal::FilePos(int n) { return impl()->FilePos(n); }
int64_t tDiskManLocal::FilePos64(int n) { return impl()->FilePos64(n); }
int tDiskManLocal::FileWrite(int n, const void* b, int c) { return impl()->FileWrite(n, b, c); }
int64_t tDiskManLocal::FileWrite64(int n, const void* b, int64_t c) { return impl()->FileWrite64(n, b, c); }
int tDiskManLocal::FileWriteString(int n, const tString& t) { return impl()->FileWriteString(n, t); }
bool tDiskManLocal::FileExists(const char* p, int i, bool lower) { return impl()->FileExists(p, i, lower); }
int tDiskManLocal::FileSize(int n) { return impl()->FileSize(n); }
int64_t tDiskManLocal::FileSize64(int n) { return impl()->FileSize64(n); }
bool tDiskManLocal::FileCopy(const char* s, const char* t, int a, int b) { return impl()->FileCopy(s, t, a, b); }
double tDiskManLocal::DiskSpace(const char* r) { return impl()->DiskSpace(r); }
double tDiskManLocal::DiskSpaceDrive(int d) { return impl()->DiskSpaceDrive(d); }
int tDiskManLocal::DirectoryVolume(const char* m, const char* l, tFileList& f, bool lower) {
    return impl()->DirectoryVolume(m, l, f, lower);
}
int tDiskManLocal::Unsupported(const char* a, const char* b, int c) { return impl()->Unsupported(a, b, c); }
int tDiskManLocal::Directory(const char* m, const char* l, tFileList& f, bool lower) {
    return impl()->Directory(m, l, f, lower);
}
bool tDiskManLocal::FileSetTime(const char* p, const int64_t* t) { return impl()->FileSetTime(p, t); }
bool tDiskManLocal::FileGetTime(int n, int64_t* o, const char* p, bool lower) { return impl()->FileGetTime(n, o, p, lower); }
int tDiskManLocal::FullPath(const char* p, tString& o, int i, bool lower) { return impl()->FullPath(p, o, i, lower); }
bool tDiskManLocal::IsAbsolutePath(const char* p) { return impl()->IsAbsolutePath(p); }
bool tDiskManLocal::SetRootDir(const char* p, bool lower) { return impl()->SetRootDir(p, lower); }
tFindHandle tDiskManLocal::FindFirst(const char* p, tFileInfo& o, int a, int b) { return impl()->FindFirst(p, o, a, b); }
bool tDiskManLocal::FindNext(tFindHandle s, tFileInfo& o) { return impl()->FindNext(s, o); }
bool tDiskManLocal::FindClose(tFindHandle s) { return impl()->FindClose(s); }
bool tDiskManLocal::IsDirectory(const char* p) { return impl()->IsDirectory(p); }
int tDiskManLocal::hostToFE(int c, const char* f, int l) { return impl()->hostToFE(c, f, l); }
bool tDiskManLocal::RootedPath(tString& o, const char* t) { return impl()->RootedPath(o, t); }
bool tDiskManLocal::SwapDir(tString p, tString& prev) { return impl()->SwapDir(p, prev); }
bool tDiskManLocal::ChangeDir(tString p) { return impl()->ChangeDir(p); }
bool tDiskManLocal::GetCurrentDir(tString& o) { return impl()->GetCurrentDir(o); }
bool tDiskManLocal::NormalizeSlashes(tString& p) { return impl()->NormalizeSlashes(p); }
int tDiskManLocal::TempPath(tString& o) { return impl()->TempPath(o); }
unsigned tDiskManLocal::TempFileName(const char* d, const char* p, int i, tString& o) {
    return impl()->TempFileName(d, p, i, o);
}
bool tDiskManLocal::RemoveDirTree(const char* p, int i, bool lower) { return impl()->RemoveDirTree(p, i, lower); }
tString tDiskManLocal::FileName(int n) { return impl()->FileName(n); }
bool tDiskManLocal::FileSetMode(const char* p, int m, int a, int b) { return impl()->FileSetMode(p, m, a, b); }
void tDiskManLocal::ZipServerFiles(const char* a, const char* b, const char* c, int d) { impl()->ZipServerFiles(a, b, c, d); }
void tDiskManLocal::UnzipServerFile(const char* a, const char* b, const char* c, int d) { impl()->UnzipServerFile(a, b, c, d); }

// ---------------------------------------------------------------------------------------------
// tHandleList

int tHandleList::Add(tNativeHandle handle, const char* path) {
    auto* entry = new tDMHandle;
    int index = -1;
    for (int i = 0; i < count_; ++i) {
        if (!items_[i]) {
            index = i;
            break;
        }
    }
    if (index < 0) index = tArray<tDMHandle>::Add(entry);
    else items_[index] = entry;
    entry->number = index + 1;
    entry->handle = handle;
    entry->path = path ? path : "";
    return entry->number;
}

tNativeHandle tHandleList::Handle(int number) const {
    if (number - 1 < 0 || number - 1 >= count_) ThrowAssert(kSource, __LINE__, "invalid handle used", 1);
    tDMHandle* e = items_[number - 1];
    return e ? e->handle : -1;
}

void tHandleList::Remove(int number) {
    tDMHandle* e = (*this)[number - 1];  // the list's index failure outside the table
    if (!e) return;
    delete e;
    items_[number - 1] = nullptr;
}

tDMHandle* tHandleList::Entry(int number) const {
    return number >= 1 && number <= count_ ? items_[number - 1] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// tDiskManLocalAbs

tDiskManLocalAbs::tDiskManLocalAbs(const char* current, const char* root) : m_handles(new tHandleList) {
    SetRootDir(root ? root : "", true);
    if (current && *current) ChangeVirtualDir(current, true);
}

tDiskManLocalAbs::~tDiskManLocalAbs() {
    for (int i = 0; i < m_handles->Count(); ++i)
        if (m_handles->Entry(i + 1)) FileClose(i + 1);
    delete m_handles;
}

void tDiskManLocalAbs::recordHostError(int line) {
    m_lastError = hostToFE(static_cast<int>(platform::lastError()), kSource, line);
}

tNativeHandle tDiskManLocalAbs::checkedHandle(int number) const { return m_handles->Handle(number); }

tNativeHandle tDiskManLocalAbs::NativeHandle(int number) { return checkedHandle(number); }

int tDiskManLocalAbs::LastError() { return m_lastError; }

const char* tDiskManLocalAbs::ErrorText(int feCode) { return feErrorText(feCode); }

const char* tDiskManLocalAbs::CurrentDir() { return m_current.c_str(); }

const char* tDiskManLocalAbs::RootDir() { return m_root.c_str(); }

int tDiskManLocalAbs::hostToFE(int hostCode, const char* sourceFile, int sourceLine) {
    return hostToFECode(hostCode, sourceFile, sourceLine);
}

int tDiskManLocalAbs::MakeDir(const char* path, bool lower) {
    m_lastError = 0;
    tString p = trimmedNormalized(path, lower);
    std::string name;
    int err = fsName(p.c_str(), name) ? platform::makeDir(name) : static_cast<int>(platform::lastError());
    if (err == 0) return 0;
    m_lastError = hostToFE(err, kSource, __LINE__);
    return err == 2 ? 3 : 5;
}

int tDiskManLocalAbs::RemoveDir(const char* path) {
    m_lastError = 0;
    std::string name;
    int err = fsName(path, name) ? platform::removeDir(name) : static_cast<int>(platform::lastError());
    if (err == 0) return 0;
    m_lastError = hostToFE(err, kSource, __LINE__);
    return -1;
}

bool tDiskManLocalAbs::FileClose(int number) {
    m_lastError = 0;
    tDMHandle* e = m_handles->Entry(number);
    if (!e || e->handle == -1) return true;
    platform::closeFile(e->handle);
    m_handles->Remove(number);
    return true;
}

int tDiskManLocalAbs::FileCreate(const char* path, int, int attribute, bool lower) {
    return FileOpen(path, 8, attribute, nullptr, lower);
}

int tDiskManLocalAbs::FileDelete(const char* path, bool lower) {
    m_lastError = 0;
    tString p = normalized(path, lower);
    std::string name;
    if (fsName(p.c_str(), name) && platform::deleteFile(name)) return 0;
    recordHostError(__LINE__);
    return -1;
}

int tDiskManLocalAbs::FileOpen(const char* path, int mode, int, const char* settings, bool lower, int) {
    tString p = normalized(path, lower);
    m_lastError = 0;
    platform::OpenRequest req;
    req.write = (mode & 7) != 0;
    req.create = (mode & 8) != 0;
    req.share = (mode & 0x10) ? platform::Share::None : (mode & 0x20) ? platform::Share::Read : platform::Share::ReadWrite;
    std::string name;
    if (!fsName(p.c_str(), name)) {
        recordHostError(__LINE__);
        return -1;
    }
    tNativeHandle fd = platform::openFile(name, req);
    if (fd < 0) {
        recordHostError(__LINE__);
        // A printer or serial port that cannot be opened as asked is opened for writing.
        if (platform::deviceName(p.c_str()).empty()) return -1;
        fd = platform::openDevice(p.c_str());
        if (fd < 0) {
            recordHostError(__LINE__);
            return -1;
        }
    }
    if (settings) {
        unsigned err = platform::applySerialSettings(fd, platform::parseSerialSettings(settings));
        if (err != 0) {
            m_lastError = hostToFE(static_cast<int>(err), kSource, __LINE__);
            platform::closeFile(fd);
            return -1;
        }
    }
    m_lastError = 0;
    return m_handles->Add(fd, path ? path : "");
}

int tDiskManLocalAbs::FileRead(int number, void* buffer, int count) {
    return static_cast<int>(FileRead64(number, buffer, count));
}

int64_t tDiskManLocalAbs::FileRead64(int number, void* buffer, int64_t count) {
    tNativeHandle h = checkedHandle(number);
    if (h == -1) return -1;
    m_lastError = 0;
    if (count < 0 || (count > 0 && !buffer)) {
        m_lastError = hostToFE(platform::win32::kInvalidParameter, kSource, __LINE__);
        return -1;
    }
    int64_t n = platform::readFile(h, buffer, static_cast<size_t>(count));
    if (n < 0) recordHostError(__LINE__);
    return n;
}

int tDiskManLocalAbs::FileReadString(int number, tString& out, int count) {
    return static_cast<int>(FileReadString64(number, out, count));
}

int64_t tDiskManLocalAbs::FileReadString64(int number, tString& out, int64_t count) {
    tNativeHandle h = checkedHandle(number);
    if (h == -1) return -1;
    m_lastError = 0;
    if (count < 0 || count >= tString::MaxCapacity) {
        m_lastError = hostToFE(platform::win32::kInvalidParameter, kSource, __LINE__);
        return 0;
    }
    char* buf = out.GetBuffer(static_cast<int>(count) + 1);
    int64_t n = platform::readFile(h, buf, static_cast<size_t>(count));
    if (n < 0) {
        recordHostError(__LINE__);
        out.SetLength(0);
        return 0;
    }
    out.SetLength(static_cast<int>(n));
    return n;
}

int tDiskManLocalAbs::FileReadLine(int number, char* buffer, int size) {
    return static_cast<int>(FileReadLine64(number, buffer, size));
}

int64_t tDiskManLocalAbs::FileReadLine64(int number, char* buffer, int64_t size) {
    checkedHandle(number);
    if (!buffer || size < 1) ThrowAssert(kSource, __LINE__, "FileReadLine : invalid buffer size");
    int64_t p = FilePos64(number);
    m_lastError = -1;
    int64_t n = FileRead64(number, buffer, size - 1);
    if (n == -1) return 0;
    m_lastError = 0;
    buffer[n] = 0;
    int64_t k = 0;
    while (k < n && buffer[k] != 0 && buffer[k] != '\n') ++k;
    if (k >= n || buffer[k] != '\n') return n;
    if (k >= size) ThrowAssert(kSource, __LINE__, "FileReadLine : invalid buffer size");
    if (k > 0 && buffer[k - 1] == '\r') buffer[k - 1] = 0;
    buffer[k] = 0;
    FileSeek64(number, p + k + 1, 0);
    return k + 1;
}

int tDiskManLocalAbs::FileRename(const char* oldPath, const char* newPath, bool lowerOld, bool lowerNew) {
    m_lastError = 0;
    tString a = normalized(oldPath, lowerOld);
    tString b = normalized(newPath, lowerNew);
    std::string from, to;
    if (fsNames(a.c_str(), b.c_str(), from, to) && platform::moveFile(from, to)) return 0;
    recordHostError(__LINE__);
    return -1;
}

int tDiskManLocalAbs::FileSeek(int number, int offset, int origin) {
    tNativeHandle h = checkedHandle(number);
    if (h == -1) return -1;
    int64_t r = FileSeek64(number, offset, origin);
    if (r > INT32_MAX) {
        // a position a 32-bit answer cannot carry
        m_lastError = hostToFE(platform::win32::kInvalidParameter, kSource, __LINE__);
        return -1;
    }
    return static_cast<int>(r);
}

int64_t tDiskManLocalAbs::FileSeek64(int number, int64_t offset, int origin) {
    tNativeHandle h = checkedHandle(number);
    if (h == -1) return -1;
    m_lastError = 0;
    int64_t r = platform::seekFile(h, offset, origin);
    if (r < 0) recordHostError(__LINE__);
    return r;
}

int tDiskManLocalAbs::FilePos(int number) { return FileSeek(number, 0, 1); }

int64_t tDiskManLocalAbs::FilePos64(int number) { return FileSeek64(number, 0, 1); }

int tDiskManLocalAbs::FileWrite(int number, const void* buffer, int count) {
    return static_cast<int>(FileWrite64(number, buffer, count));
}

int64_t tDiskManLocalAbs::FileWrite64(int number, const void* buffer, int64_t count) {
    tNativeHandle h = checkedHandle(number);
    if (h == -1) return -1;
    m_lastError = 0;
    if (count < 0 || (count > 0 && !buffer)) {
        m_lastError = hostToFE(platform::win32::kInvalidParameter, kSource, __LINE__);
        return 0;
    }
    int64_t n = platform::writeFile(h, buffer, static_cast<size_t>(count));
    if (n < 0) {
        recordHostError(__LINE__);
        return 0;
    }
    return n;
}

int tDiskManLocalAbs::FileWriteString(int number, const tString& text) {
    return FileWrite(number, text.c_str(), text.Length());
}

int tDiskManLocalAbs::FileSize(int number) {
    int p = FileSeek(number, 0, 1);
    if (p < 0) return -1;
    int size = FileSeek(number, 0, 2);
    FileSeek(number, p, 0);
    return size;
}

int64_t tDiskManLocalAbs::FileSize64(int number) {
    tNativeHandle h = checkedHandle(number);
    if (h == -1) return 0;
    int64_t size = platform::fileSize(h);
    return size < 0 ? 0 : size;
}

bool tDiskManLocalAbs::FileCopy(const char* source, const char* target, int, int) {
    m_lastError = 0;
    std::string from, to;
    if (fsNames(source, target, from, to) && platform::copyFile(from, to)) return true;
    recordHostError(__LINE__);
    return false;
}

bool tDiskManLocalAbs::IsDirectory(const char* path) {
    m_lastError = 0;
    std::string name;
    uint32_t a = fsName(path, name) ? platform::fileAttributes(name) : platform::attr::kInvalid;
    if (a == platform::attr::kInvalid) {
        recordHostError(__LINE__);
        return false;
    }
    return (a & platform::attr::kDirectory) != 0;
}

bool tDiskManLocalAbs::SwapDir(tString path, tString& previous) {
    if (!GetCurrentDir(previous)) return false;
    return ChangeDir(path);
}

bool tDiskManLocalAbs::ChangeDir(tString path) {
    m_lastError = 0;
    std::string name;
    if (!fsName(path.c_str(), name) || !platform::setCurrentDir(name)) {
        recordHostError(__LINE__);
        return false;
    }
    ChangeVirtualDir(path.c_str(), true);
    return true;
}

bool tDiskManLocalAbs::GetCurrentDir(tString& out) {
    m_lastError = 0;
    tString dir;
    if (!serverName(platform::currentDir(), dir)) {
        recordHostError(__LINE__);
        return false;
    }
    if (dir.Length() >= 260) {
        m_lastError = hostToFE(platform::win32::kFilenameTooLong, kSource, __LINE__);
        return false;
    }
    out = dir;
    return true;
}

bool tDiskManLocalAbs::NormalizeSlashes(tString& path) {
    for (int at = path.Find("/\\/"); at >= 0; at = path.Find("/\\/")) path.Delete(at, 3);
    path.ReplaceChar('/', '\\');
    return true;
}

int tDiskManLocalAbs::TempPath(tString& out) {
    TApplicationSeam* app = appSeam();
    std::string local = app ? app->getTempDir(true) : std::string();
    std::string server;
    if (!local.empty()) {
        server = platform::toServerPath(local);
        if (server.back() != '\\') server += '\\';
    } else {
        server = platform::tempPath(app ? app->brandFolder() : std::string("lumenfront"));
    }
    tString text;
    if (server.size() >= 1024 || !serverName(server, text)) text = "";
    out = text;
    return out.Length();
}

unsigned tDiskManLocalAbs::TempFileName(const char* directory, const char* prefix, int, tString& out) {
    std::string folder, name;
    if (!fsName(directory, folder)) return 0;
    unsigned n = platform::tempFileName(folder, prefix ? prefix : "", name);
    if (n == 0) return 0;
    // the folder as given, the new name (ASCII) after it
    out = directory ? directory : "";
    out += name.c_str() + folder.size();
    return n;
}

tString tDiskManLocalAbs::FileName(int number) {
    tDMHandle* e = (*m_handles)[number - 1];  // the list's index failure outside the table
    return e ? e->path : tString();
}

void tDiskManLocalAbs::ZipServerFiles(const char*, const char*, const char*, int) {
    ThrowAssert(kSource, __LINE__, "ZipServerFiles not supported on tDiskManLocalAbs", 1);
}

void tDiskManLocalAbs::UnzipServerFile(const char*, const char*, const char*, int) {
    ThrowAssert(kSource, __LINE__, "UnzipServerFile not supported on tDiskManLocalAbs", 1);
}

int tDiskManLocalAbs::Unsupported(const char*, const char*, int) { return -1; }

// ---------------------------------------------------------------------------------------------
// Virtual root and current directory (empty in every object of this client)

bool tDiskManLocalAbs::IsAbsolutePath(const char* path) {
    if (!path) return false;
    if (path[0] != 0 && path[1] == ':') return true;
    tString up(path);
    up.Upper();
    const char* u = up.c_str();
    if ((startsWith(u, "SERVERLPT") || startsWith(u, "SERVERCOM")) && up.Length() >= 10 && isDigit1to4(u[9]))
        return true;
    if ((startsWith(u, "LPT") || startsWith(u, "COM")) && up.Length() >= 4 && isDigit1to4(u[3])) return true;
    return false;
}

int tDiskManLocalAbs::FullPath(const char* path, tString& out, int, bool lower) {
    tString p = trimmedNormalized(path, lower);
    const char* s = p.c_str();
    if (((startsWith(s, "serverlpt") || startsWith(s, "servercom")) && p.Length() >= 10 && isDigit1to4(s[9])) ||
        IsAbsolutePath(s)) {
        out = p;
    } else if (startsWith(s, "\\\\")) {
        out = p;
    } else {
        char directory[256];
        splitPath(s, nullptr, directory, nullptr, nullptr);
        tString base(m_root);
        if (directory[0] == 0) base += m_current;
        normalizePath(base, lower);
        if (!p.IsEmpty() && s[0] != '\\' && !base.IsEmpty() && base[base.Length() - 1] != '\\') base += "\\";
        int shorter = base.Length() < p.Length() ? base.Length() : p.Length();
        bool agree = true;
        for (int i = 0; i < shorter && agree; ++i)
            agree = std::tolower(static_cast<unsigned char>(base.c_str()[i])) ==
                    std::tolower(static_cast<unsigned char>(s[i]));
        if (agree) base = "";
        out = base;
        out += p;
    }
    normalizePath(out, lower);
    return 1;
}

bool tDiskManLocalAbs::SetRootDir(const char* path, bool lower) {
    const char* p = path ? path : "";
    if (::strcasecmp(p, m_root.c_str()) == 0) {
        normalizePath(m_root, lower);
        return true;
    }
    tString copy = normalized(p, lower);
    if (!copy.IsEmpty() && copy[copy.Length() - 1] == '\\') copy.SetLength(copy.Length() - 1);
    if (!IsDirectory(copy.c_str())) return false;
    m_root = copy;
    ChangeVirtualDir("\\", lower);
    normalizePath(m_root, lower);
    return true;
}

int tDiskManLocalAbs::ChangeVirtualDir(const char* path, bool lower) {
    tString p = normalized(path, lower);
    NormalizeSlashes(p);
    if (p == "..") {
        int cut = m_current.RFind("\\");
        if (cut >= 0) m_current.SetLength(cut);
        if (m_root.IsEmpty() ? m_current.IsEmpty() : m_current.Length() <= m_root.Length()) m_current = "\\";
        return 0;
    }
    if (!p.IsEmpty() && p[0] != '\\' && !m_current.IsEmpty()) {
        tString joined(m_current);
        if (joined[joined.Length() - 1] != '\\') joined += "\\";
        joined += p;
        p = joined;
    }
    normalizePath(p, lower);
    tString f;
    FullPath(p.c_str(), f, 0, lower);
    if (!IsDirectory(f.c_str())) return -1;
    m_current = p;
    return 0;
}

bool tDiskManLocalAbs::RootedPath(tString& out, const char* text) {
    const char* t = text ? text : "";
    if (t[0] == '\\') {
        tString cur(m_current);
        if (!cur.IsEmpty() && cur[cur.Length() - 1] == '\\') cur.SetLength(cur.Length() - 1);
        cur += t;
        out = cur;
    } else {
        out = t;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Listings and file information

tFindHandle tDiskManLocalAbs::FindFirst(const char* pattern, tFileInfo& out, int, int) {
    platform::FindData f;
    std::string name;
    if (!fsName(pattern, name)) return nullptr;
    platform::FileSearch* s = platform::findFirst(name, f);
    if (!s) return nullptr;
    // names the code page cannot hold are left out of the listing
    while (!fillInfo(f, out)) {
        if (!platform::findNext(s, f)) {
            platform::findClose(s);
            platform::setLastError(platform::win32::kFileNotFound);
            return nullptr;
        }
    }
    return s;
}

bool tDiskManLocalAbs::FindNext(tFindHandle search, tFileInfo& out) {
    platform::FindData f;
    do {
        if (!platform::findNext(static_cast<platform::FileSearch*>(search), f)) return false;
    } while (!fillInfo(f, out));
    return true;
}

bool tDiskManLocalAbs::FindClose(tFindHandle search) {
    platform::findClose(static_cast<platform::FileSearch*>(search));
    return true;
}

int tDiskManLocalAbs::Directory(const char* mask, const char* letters, tFileList& list, bool lower) {
    if (letters && (std::strchr(letters, 'V') || std::strchr(letters, 'v')))
        return DirectoryVolume(mask, letters, list, lower);
    uint32_t excluded = fattr::D | fattr::H | fattr::S;
    uint32_t requested = 0;
    for (const char* p = letters; p && *p; ++p) {
        uint32_t bit = 0;
        switch (*p | 0x20) {
        case 'd': bit = fattr::D; break;
        case 'h': bit = fattr::H; break;
        case 's': bit = fattr::S; break;
        default: break;
        }
        excluded &= ~bit;
        requested |= bit;
    }
    tFileInfo info;
    tFindHandle s = FindFirst(mask, info);
    if (!s) return 0;
    int count = 0;
    do {
        uint32_t d = info.attributes & (fattr::D | fattr::H | fattr::S);
        if (d == 0 || ((d & requested) && !(d & excluded))) {
            list.Add(new tFileInfo(info));
            ++count;
        }
    } while (FindNext(s, info));
    FindClose(s);
    return count;
}

int tDiskManLocalAbs::DirectoryVolume(const char* mask, const char* letters, tFileList& list, bool) {
    const char* m = mask ? mask : "";
    if (letters && (std::strchr(letters, 'V') || std::strchr(letters, 'v'))) {
        std::string root(m, std::min<size_t>(3, std::strlen(m)));
        std::string label;
        tString text;
        if (platform::volumeLabel(root, label) && serverName(label, text)) {
            auto* v = new tFileInfo;
            v->name = text;
            v->attributes = fattr::V;
            list.Add(v);
        }
    }
    uint32_t requested = AttributesFromFilterLetters(letters);
    bool all = !letters || !*letters;
    tFileInfo info;
    tFindHandle s = FindFirst(m, info);
    if (!s) return 0;
    int count = 0;
    do {
        if (all || (info.attributes & requested) == info.attributes) {
            list.Add(new tFileInfo(info));
            ++count;
        }
    } while (FindNext(s, info));
    FindClose(s);
    return count;
}

bool tDiskManLocalAbs::FileExists(const char* path, int, bool lower) {
    tString p = trimmedNormalized(path, lower);
    tFileInfo info;
    tFindHandle s = FindFirst(p.c_str(), info);
    if (s) {
        FindClose(s);
        return true;
    }
    recordHostError(__LINE__);
    return false;
}

uint32_t tDiskManLocalAbs::FileAttributes(const char* path, tFileInfo& out) {
    std::string name;
    uint32_t w = fsName(path, name) ? platform::fileAttributes(name) : platform::attr::kInvalid;
    out.attributes = w == platform::attr::kInvalid ? 0 : AttributesFromWin32(w);
    return out.attributes;
}

bool tDiskManLocalAbs::FileTimes(const char* path, int64_t* change, int64_t* access, int64_t* modification) {
    std::string name;
    if (!path || !fsName(path, name)) return false;
    return platform::statTimes(name, change, access, modification);
}

bool tDiskManLocalAbs::FileSetTime(const char* path, const int64_t* time) {
    m_lastError = 0;
    if (!path || !time) return false;
    std::string name;
    int err = fsName(path, name) ? platform::setFileTime(name, *time) : static_cast<int>(platform::lastError());
    if (err != 0) m_lastError = hostToFE(err, kSource, __LINE__);
    return m_lastError == 0;
}

bool tDiskManLocalAbs::FileGetTime(int number, int64_t* out, const char* path, bool lower) {
    m_lastError = 0;
    bool opened = false;
    if (path) {
        number = FileOpen(path, 0, 0, nullptr, lower);
        if (m_lastError != 0) return false;
        opened = true;
    }
    tNativeHandle h = checkedHandle(number);
    if (h == -1) return false;
    int64_t change = 0, access = 0, write = 0;
    if (platform::fileTimes(h, &change, &access, &write)) {
        if (out) *out = write != 0 ? write : change != 0 ? change : access;
    } else {
        recordHostError(__LINE__);
    }
    if (opened) {
        int keep = m_lastError;
        FileClose(number);
        m_lastError = keep;
    }
    return m_lastError == 0;
}

double tDiskManLocalAbs::DiskSpace(const char* root) {
    m_lastError = 0;
    std::string name;
    double free = fsName(root ? root : m_current.c_str(), name) ? platform::diskFree(name) : -1;
    if (free < 0) {
        recordHostError(__LINE__);
        return -1;
    }
    return free;
}

double tDiskManLocalAbs::DiskSpaceDrive(int drive) {
    if (drive == 0) return DiskSpace("");
    char root[4] = {static_cast<char>('A' + drive - 1), ':', '\\', 0};
    return DiskSpace(root);
}

bool tDiskManLocalAbs::FileSetMode(const char* path, int mode, int, int) {
    std::string name;
    return fsName(path, name) && platform::setReadOnly(name, mode != 2);
}

bool tDiskManLocalAbs::RemoveDirTree(const char* path, int ignored, bool lower) {
    tString copy = normalized(path, lower);
    m_lastError = 0;
    std::string name;
    uint32_t a = fsName(copy.c_str(), name) ? platform::fileAttributes(name) : platform::attr::kInvalid;
    if (a == platform::attr::kInvalid) {
        recordHostError(__LINE__);
        return false;
    }
    if (!(a & platform::attr::kDirectory) || (a & platform::attr::kReparsePoint)) return false;
    tString mask(copy);
    mask += "\\*.*";
    tFileInfo info;
    bool ok = true;
    if (tFindHandle s = FindFirst(mask.c_str(), info)) {
        do {
            if (info.name.c_str()[0] == '.') continue;
            tString child(path ? path : "");
            child += "\\";
            child += info.name;
            // a link is removed itself, never followed
            if ((info.attributes & fattr::D) && !(info.attributes & fattr::P)) ok = RemoveDirTree(child.c_str(), ignored, lower);
            else ok = FileDelete(child.c_str(), lower) == 0;
        } while (ok && FindNext(s, info));
        FindClose(s);
    }
    if (!ok) return false;
    return RemoveDir(path) == 0;
}

// ---------------------------------------------------------------------------------------------

void splitPath(const char* path, char* drive, char* directory, char* name, char* extension) {
    auto put = [](char* out, size_t cap, const char* from, size_t n) {
        if (!out) return;
        if (n >= cap) n = cap - 1;
        std::memcpy(out, from, n);
        out[n] = 0;
    };
    const char* p = path ? path : "";
    size_t len = std::strlen(p);
    size_t start = 0;
    if (len >= 2 && p[1] == ':') {
        put(drive, 3, p, 2);
        start = 2;
    } else {
        put(drive, 3, p, 0);
    }
    size_t lastSep = std::string_view(p).find_last_of("\\/");
    size_t nameStart = start;
    if (lastSep != std::string_view::npos && lastSep >= start) {
        put(directory, 256, p + start, lastSep + 1 - start);
        nameStart = lastSep + 1;
    } else {
        put(directory, 256, p, 0);
    }
    const char* base = p + nameStart;
    const char* dot = std::strrchr(base, '.');
    size_t nameLen = dot ? static_cast<size_t>(dot - base) : std::strlen(base);
    put(name, 256, base, nameLen);
    put(extension, 256, dot ? dot : "", dot ? std::strlen(dot) : 0);
}
