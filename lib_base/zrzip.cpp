#include "lib_base/zrzip.h"

#include <cstring>
#include <vector>
#include <zlib.h>

#include "lib_base/assertion.h"
#include "lib_base/critsec.h"
#include "lib_base/diskman.h"
#include "lib_base/generalfunc.h"
#include "lib_base/logging.h"
#include "platform/files.h"

namespace {

// The file-system form of a server path in the thread's code page; an empty text (which opens
// nothing) when it has none.
std::string fsPath(const tString& path) {
    std::string out;
    return fileSystemName(path.c_str(), out) ? out : std::string();
}

const char kSource[] = "zrzip";
constexpr size_t kBlock = 32768;
constexpr uint32_t kMaxName = 1023;
constexpr uint32_t kMaxDirectory = 64u << 20;

// The gzip engine keeps no state between calls here, but the archive keeps one member writer and
// reader at a time in the process, as the format's users expect.
tCriticalSection& archiveLock() {
    static tCriticalSection lock;
    return lock;
}

unsigned char g_key[tZRZip::KeyLength] = {
    tZRZip::DefaultScrambleKey[0], tZRZip::DefaultScrambleKey[1], tZRZip::DefaultScrambleKey[2],
    tZRZip::DefaultScrambleKey[3], tZRZip::DefaultScrambleKey[4], tZRZip::DefaultScrambleKey[5],
    tZRZip::DefaultScrambleKey[6]};

void scramble(unsigned char* bytes, int length) { scrambleXor(g_key, tZRZip::KeyLength, bytes, length); }

void putU32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

uint32_t getU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool readExact(int fd, void* buffer, size_t n) {
    auto* p = static_cast<unsigned char*>(buffer);
    while (n > 0) {
        int64_t r = platform::readFile(fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

tString baseName(const tString& path) {
    const char* s = path.c_str();
    const char* cut = s;
    for (const char* p = s; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') cut = p + 1;
    return tString(cut);
}

// The engine's failure: a log line with program, file and message, then the exception that
// leaves the archive operation.
[[noreturn]] void engineFailure(const char* file, const char* message) {
    zrprintf("lumenfront: %s: %s\n", file, message);
    tString text;
    text.sprintf("gzip: %s: %s", file, message);
    ThrowAssert(kSource, __LINE__, text.c_str(), 1);
}

} // namespace

bool zipMemberNameIsSafe(const char* name) {
    if (!name || !*name) return false;
    if (name[0] == '\\' || name[0] == '/' || std::strchr(name, ':')) return false;
    const char* part = name;
    for (const char* p = name;; ++p) {
        if (*p == '\\' || *p == '/' || *p == 0) {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*p == 0) break;
            part = p + 1;
        }
    }
    return true;
}

void tZRZip::SetScrambleKey(const unsigned char* key, int length) {
    if (!key || length != KeyLength) return;
    std::memcpy(g_key, key, KeyLength);
}

tZRZip::tZRZip(tString path, const char* password, bool lower) : m_path(path), m_password(password ? password : ""), m_lower(lower) {
    normalizePath(m_path, lower);
    ReadDirectory();
}

tZRZip::~tZRZip() {
    CloseArchive();
    for (int i = 0; i < m_entries.Count(); ++i) {
        sZipFile* e = m_entries[i];
        if (e->fd >= 0) platform::closeFile(e->fd);
        e->fd = -1;
    }
}

void tZRZip::CloseArchive() {
    if (m_fd >= 0) platform::closeFile(m_fd);
    m_fd = -1;
}

void tZRZip::SetError(const char* format) {
    m_errorText.sprintf(format, m_path.c_str());
    m_error = true;
}

bool tZRZip::OpenForReading() {
    if (m_fd >= 0) return true;
    m_fd = platform::openFile(fsPath(m_path), {});
    return m_fd >= 0;
}

tZRZip::DirStatus tZRZip::ParseDirectory(const unsigned char* data, size_t size, bool version2, uint32_t membersEnd,
                                         tString& password, tAutoArray<sZipFile>& entries, int64_t& appendPos) {
    size_t at = 0;
    auto u32 = [&](uint32_t& v) {
        if (size - at < 4) return false;
        v = getU32(data + at);
        at += 4;
        return true;
    };
    auto text = [&](tString& out) {
        uint32_t len;
        if (!u32(len) || len == 0 || len > kMaxName + 1 || size - at < len) return false;
        out = tString(reinterpret_cast<const char*>(data + at), static_cast<int>(len));  // stops at the NUL
        at += len;
        return true;
    };
    uint32_t p;
    if (!u32(p)) return DirStatus::Invalid;
    password = "";
    if (p > 0) {
        if (p > size - at || size - at - p < 1) return DirStatus::Invalid;
        std::vector<unsigned char> pw(data + at, data + at + p);
        scramble(pw.data(), static_cast<int>(p));
        password = tString(reinterpret_cast<const char*>(pw.data()), static_cast<int>(p) + 1);
        at += p + 1;
    }
    uint32_t n;
    if (!u32(n)) return DirStatus::Invalid;
    // every entry takes at least 14 bytes: no count beyond what the bytes can hold
    if (n > (size - at) / 14) return DirStatus::Invalid;
    entries.Clear();
    appendPos = -1;
    for (uint32_t i = 0; i < n; ++i) {
        auto* e = new sZipFile;
        entries.Add(e);
        if (!text(e->stored)) return DirStatus::Invalid;
        if (version2 && !text(e->second)) return DirStatus::Invalid;
        if (!u32(e->start) || !u32(e->end) || !u32(e->size)) return DirStatus::Invalid;
        if (e->start < 8 || e->end < e->start || e->end > membersEnd) return DirStatus::Invalid;
        appendPos = static_cast<int64_t>(e->end) + 1;
    }
    return DirStatus::Ok;
}

bool tZRZip::ReadDirectory() {
    int fd = platform::openFile(fsPath(m_path), {});
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { platform::closeFile(fd); }
    } closer{fd};
    unsigned char head[8];
    if (platform::readFile(fd, head, 4) != 4) return false;
    uint32_t signature = getU32(head);
    if (signature != SignatureV1 && signature != SignatureV2) {
        zrprintf("\nInvalid file signature - %s\n", m_path.c_str());
        SetError("Signature invalid(1) on file %s.");
        return false;
    }
    if (!readExact(fd, head + 4, 4) || getU32(head + 4) != 0) {
        zrprintf("\nInvalid file signature - %s\n", m_path.c_str());
        SetError("Signature invalid(2) on file %s.");
        return false;
    }
    int64_t fileSize = platform::fileSize(fd);
    unsigned char tail[4];
    std::vector<unsigned char> dir;
    bool shaped = fileSize >= 12 && fileSize <= 0xFFFFFFFFll && platform::seekFile(fd, fileSize - 4, 0) == fileSize - 4 &&
                  readExact(fd, tail, 4);
    uint32_t d = shaped ? getU32(tail) : 0;
    shaped = shaped && d <= kMaxDirectory && static_cast<int64_t>(d) <= fileSize - 12;
    if (shaped) {
        dir.resize(d);
        int64_t dirStart = fileSize - 4 - d;
        shaped = platform::seekFile(fd, dirStart, 0) == dirStart && (d == 0 || readExact(fd, dir.data(), d));
    }
    tString stored;
    DirStatus st = shaped ? ParseDirectory(dir.data(), dir.size(), signature == SignatureV2,
                                           static_cast<uint32_t>(fileSize - 4 - d), stored, m_entries, m_appendPos)
                          : DirStatus::Invalid;
    if (st == DirStatus::Ok && !(stored == m_password)) st = DirStatus::BadPassword;
    if (st != DirStatus::Ok) {
        m_entries.Clear();
        m_appendPos = -1;
        if (st == DirStatus::BadPassword) {
            SetError("Invalid password on file %s.");
            zrprintf("\n%s\n", m_errorText.c_str());
        } else {
            zrprintf("\nInvalid archive directory - %s\n", m_path.c_str());
            SetError("Invalid directory on file %s.");
        }
        return false;
    }
    m_loaded = true;
    return true;
}

bool tZRZip::AddFile(const tString& directory, const tString& name, bool deleteAfter, bool baseNameOnly) {
    if (m_error || m_headerWritten) return false;
    tString full(directory);
    full += name;
    normalizePath(full, m_lower);
    tString stored = baseName(full);
    if (stored.IsEmpty()) return false;
    for (int i = 0; i < m_entries.Count(); ++i)
        if (m_entries[i]->second == name) return false;
    int fd = platform::openFile(fsPath(full), {});
    if (fd < 0) return false;
    int64_t size = platform::fileSize(fd);
    int64_t mtime = 0;
    if (size < 0 || !platform::fileTimes(fd, nullptr, nullptr, &mtime)) {
        platform::closeFile(fd);
        return false;
    }
    auto* e = new sZipFile;
    e->stored = stored;
    e->second = baseNameOnly ? stored : name;
    e->size = static_cast<uint32_t>(size);
    e->time = static_cast<int32_t>(static_cast<uint32_t>(mtime));
    e->fd = fd;
    e->deleteAfter = deleteAfter;
    e->source = full;
    m_entries.Add(e);
    return true;
}

bool tZRZip::WriteHeader() {
    tWaiting guard(&archiveLock());
    if (m_headerWritten) return true;
    if (m_fd < 0) {
        platform::OpenRequest req;
        req.write = true;
        req.create = m_appendPos == -1;
        m_fd = platform::openFile(fsPath(m_path), req);
        if (m_fd < 0) return false;
    }
    std::vector<unsigned char> head;
    putU32(head, SignatureV2);
    putU32(head, 0);
    if (platform::seekFile(m_fd, 0, 0) != 0 || platform::writeFile(m_fd, head.data(), head.size()) != 8)
        engineFailure(m_path.c_str(), "write error");
    if (m_appendPos != -1 && platform::seekFile(m_fd, m_appendPos, 0) != m_appendPos)
        engineFailure(m_path.c_str(), "seek error");
    m_headerWritten = true;
    return true;
}

void tZRZip::WriteMember(sZipFile& entry) {
    z_stream zs{};
    if (deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        engineFailure(entry.source.c_str(), "out of memory");
    gz_header header{};
    header.time = static_cast<uLong>(static_cast<uint32_t>(entry.time));
    header.os = 11;
    tString name(entry.stored);
    header.name = reinterpret_cast<Bytef*>(const_cast<char*>(name.c_str()));
    deflateSetHeader(&zs, &header);
    std::vector<unsigned char> in(kBlock), out(kBlock);
    const char* failure = nullptr;
    int flush = Z_NO_FLUSH;
    do {
        int64_t n = platform::readFile(entry.fd, in.data(), in.size());
        if (n < 0) {
            failure = "read error";
            break;
        }
        flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
        zs.next_in = in.data();
        zs.avail_in = static_cast<uInt>(n);
        do {
            zs.next_out = out.data();
            zs.avail_out = static_cast<uInt>(out.size());
            deflate(&zs, flush);
            size_t have = out.size() - zs.avail_out;
            if (have && platform::writeFile(m_fd, out.data(), have) != static_cast<int64_t>(have)) failure = "write error";
        } while (!failure && zs.avail_out == 0);
    } while (!failure && flush != Z_FINISH);
    deflateEnd(&zs);
    if (failure) engineFailure(failure[0] == 'r' ? entry.source.c_str() : m_path.c_str(), failure);
    platform::closeFile(entry.fd);
    entry.fd = -1;
    if (entry.deleteAfter) {
        tDiskManLocal dm;
        dm.FileDelete(entry.source.c_str(), false);
    }
}

bool tZRZip::Write() {
    tWaiting guard(&archiveLock());
    if (m_error) return false;
    if (!WriteHeader()) return false;
    for (int i = 0; i < m_entries.Count(); ++i) {
        sZipFile& e = *m_entries[i];
        if (e.fd < 0) continue;
        int64_t start = platform::seekFile(m_fd, 0, 1);
        if (start < 0 || start > 0xFFFFFFFFll) engineFailure(m_path.c_str(), "archive too large");
        e.start = static_cast<uint32_t>(start);
        WriteMember(e);
        int64_t end = platform::seekFile(m_fd, 0, 1);
        if (end < 0 || end > 0xFFFFFFFFll) engineFailure(m_path.c_str(), "archive too large");
        e.end = static_cast<uint32_t>(end);
    }
    std::vector<unsigned char> dir;
    uint32_t p = static_cast<uint32_t>(m_password.Length());
    putU32(dir, p);
    if (p > 0) {
        size_t at = dir.size();
        dir.insert(dir.end(), m_password.c_str(), m_password.c_str() + p);
        scramble(dir.data() + at, static_cast<int>(p));
        dir.push_back(0);
    }
    putU32(dir, static_cast<uint32_t>(m_entries.Count()));
    for (int i = 0; i < m_entries.Count(); ++i) {
        const sZipFile& e = *m_entries[i];
        putU32(dir, static_cast<uint32_t>(e.stored.Length() + 1));
        dir.insert(dir.end(), e.stored.c_str(), e.stored.c_str() + e.stored.Length() + 1);
        putU32(dir, static_cast<uint32_t>(e.second.Length() + 1));
        dir.insert(dir.end(), e.second.c_str(), e.second.c_str() + e.second.Length() + 1);
        putU32(dir, e.start);
        putU32(dir, e.end);
        putU32(dir, e.size);
    }
    putU32(dir, static_cast<uint32_t>(dir.size()));
    if (platform::writeFile(m_fd, dir.data(), dir.size()) != static_cast<int64_t>(dir.size()))
        engineFailure(m_path.c_str(), "write error");
    // an appended archive may end before the old one did: nothing of the old directory may stay
    int64_t end = platform::seekFile(m_fd, 0, 1);
    if (end < 0 || !platform::setFileSize(m_fd, end)) engineFailure(m_path.c_str(), "write error");
    CloseArchive();
    return true;
}

bool tZRZip::NamesAreSafe() {
    for (int i = 0; i < m_entries.Count(); ++i) {
        const sZipFile* e = m_entries[i];
        const tString& name = e->second.IsEmpty() ? e->stored : e->second;
        if (!zipMemberNameIsSafe(name.c_str())) {
            zrprintf("\nUnsafe entry name refused - %s in %s\n", name.c_str(), m_path.c_str());
            return false;
        }
    }
    return true;
}

bool tZRZip::Extract(tString& directory, int index) {
    tWaiting guard(&archiveLock());
    if (m_error || m_entries.IsEmpty() || index < 0 || index >= m_entries.Count() || directory.IsEmpty()) return false;
    const sZipFile& e = *m_entries[index];
    const tString& name = e.second.IsEmpty() ? e.stored : e.second;
    if (!zipMemberNameIsSafe(name.c_str())) {
        zrprintf("\nUnsafe entry name refused - %s in %s\n", name.c_str(), m_path.c_str());
        return false;
    }
    if (!OpenForReading()) return false;
    if (platform::seekFile(m_fd, e.start, 0) != static_cast<int64_t>(e.start)) return false;

    tString target(directory);
    if (target[target.Length() - 1] != '\\' && target[target.Length() - 1] != '/') target += "\\";
    target += name;
    normalizePath(target, m_lower);
    normalizePath(directory, m_lower);

    tDiskManLocal dm;
    for (int at = target.Find("\\", 1); at >= 0; at = target.Find("\\", at + 1)) dm.MakeDir(target.Copy(0, at).c_str(), false);
    // The member is unpacked beside the target and takes its place only when complete: a damaged
    // member leaves an existing file as it was.
    platform::ReplacementFile part;
    if (!platform::openReplacement(fsPath(target), part)) return false;
    const int out = part.fd;

    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK) {
        platform::discardReplacement(part);
        return false;
    }
    std::vector<unsigned char> in(kBlock), buf(kBlock);
    uint64_t left = e.end - e.start;
    int rc = Z_OK;
    bool ok = true;
    while (ok && rc != Z_STREAM_END) {
        if (zs.avail_in == 0) {
            if (left == 0) {
                ok = false;  // the member ends before its stream does
                break;
            }
            int64_t n = platform::readFile(m_fd, in.data(), left < in.size() ? static_cast<size_t>(left) : in.size());
            if (n <= 0) {
                ok = false;
                break;
            }
            left -= static_cast<uint64_t>(n);
            zs.next_in = in.data();
            zs.avail_in = static_cast<uInt>(n);
        }
        zs.next_out = buf.data();
        zs.avail_out = static_cast<uInt>(buf.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) ok = false;
        size_t have = buf.size() - zs.avail_out;
        if (ok && have && platform::writeFile(out, buf.data(), have) != static_cast<int64_t>(have)) ok = false;
    }
    if (!ok) zrprintf("lumenfront: %s: %s\n", m_path.c_str(), zs.msg ? zs.msg : "invalid compressed data");
    inflateEnd(&zs);
    // a member that failed leaves no half-written file behind
    if (!ok) {
        platform::discardReplacement(part);
        return false;
    }
    return platform::commitReplacement(part, fsPath(target));
}

bool tZRZip::ExtractAll(tString directory) {
    tWaiting guard(&archiveLock());
    if (m_error || m_entries.IsEmpty()) return false;
    if (!NamesAreSafe()) return false;
    if (!OpenForReading()) return false;
    for (int i = 0; i < m_entries.Count(); ++i)
        if (!Extract(directory, i)) return false;
    CloseArchive();
    return true;
}
