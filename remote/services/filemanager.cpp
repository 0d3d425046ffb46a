#include "remote/services/filemanager.h"

#include "lib_base/appseam.h"
#include "lib_base/crc32.h"
#include "lib_base/fileinfo.h"
#include "lib_base/fserror.h"
#include "lib_base/generalfunc.h"
#include "lib_base/zrzip.h"
#include "lib_comm/msgmanager.h"
#include "platform/serverpath.h"
#include "platform/winerror.h"
#include "remote/messages/all_messages.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kNoHandle = 0xFFFFFFFFu;
// Room for the message header, the answer's other fields and the block's length word.
constexpr int64_t kAnswerOverhead = 64;
// CRC-32 reads the file in pieces of this size: the same answer as one buffer, for any size.
constexpr size_t kChecksumPiece = 1u << 20;

int invalidHandleCode() { return hostToFECode(platform::win32::kInvalidHandle, "filemanager", __LINE__); }
int tooLargeCode() { return hostToFECode(platform::win32::kInvalidParameter, "filemanager", __LINE__); }

// The time text of ZR_FILESETTIME: a signed decimal number of seconds since 1970, read in 64 bits
// (a 32-bit reading goes wrong after 2038); text that is no number gives 0.
int64_t parseTime(const tString& text) {
    const char* p = text.c_str();
    char* end = nullptr;
    long long value = std::strtoll(p, &end, 10);
    return end == p ? 0 : static_cast<int64_t>(value);
}

// A handle number as the disk manager takes it; -1 on the wire when none.
uint32_t wireHandle(int number) { return number > 0 ? static_cast<uint32_t>(number) : kNoHandle; }

}  // namespace

tString normalizeRequestPath(const tString& path, bool lower) {
    tString p(path);
    if (lower && programLanguage() == 1) p.Lower();
    p.ReplaceChar('/', '\\');
    return p;
}

// ---- TFileHandleTable ----

TFileHandleTable::TFileHandleTable() : m_disk("", "") {}

TFileHandleTable::~TFileHandleTable() = default;

int64_t TFileHandleTable::largestBlock() {
    return static_cast<int64_t>(tMsgManager::DefaultMaxFrame()) - kAnswerOverhead;
}

void TFileHandleTable::refuse(int feCode) {
    m_refused = true;
    m_refusal = feCode;
}

int TFileHandleTable::lastError() { return m_refused ? m_refusal : m_disk.LastError(); }

int TFileHandleTable::openNumber(uint32_t wire) {
    const auto number = static_cast<int32_t>(wire);
    if (number < 1 || number > m_highest || m_disk.NativeHandle(number) == -1) {
        refuse(invalidHandleCode());
        return 0;
    }
    return number;
}

bool TFileHandleTable::fileOpen(TReceiveMessage& message) {
    auto& m = static_cast<MESSAGE_ZR_FILEOPEN&>(message);
    int mode = m.mode;
    // Printer and serial ports open shared for reading and writing unless the server says how;
    // only the device names themselves count, not files whose names begin like them.
    if (mode == 0 && !platform::deviceName(m.path.c_str()).empty()) mode = 0x42;
    const bool noSettings = std::strcmp(m.serialSettings.c_str(), "NULL") == 0;
    const tString path = normalizeRequestPath(m.path, m.pathFlag);
    const int number = m_disk.FileOpen(path.c_str(), mode, 0, noSettings ? nullptr : m.serialSettings.c_str(), m.pathFlag);
    if (number > m_highest) m_highest = number;
    m.handle = wireHandle(number);
    return true;
}

bool TFileHandleTable::ExecMessage(TReceiveMessage& message) {
    switch (message.code) {
    case MESSAGE_ZR_FILEOPEN::Code:
        clearRefusal();
        return fileOpen(message);
    case MESSAGE_ZR_FILECREATE::Code: {
        clearRefusal();
        auto& m = static_cast<MESSAGE_ZR_FILECREATE&>(message);
        const tString path = normalizeRequestPath(m.path, m.pathFlag);
        const int number = m_disk.FileCreate(path.c_str(), 0, m.attributes, m.pathFlag);
        if (number > m_highest) m_highest = number;
        m.handle = wireHandle(number);
        return true;
    }
    case MESSAGE_ZR_FILECLOSE::Code: {
        clearRefusal();
        auto& m = static_cast<MESSAGE_ZR_FILECLOSE&>(message);
        const auto number = static_cast<int32_t>(m.handle);
        if (number >= 1 && number <= m_highest) m_disk.FileClose(number);
        m.closed = true;
        return true;
    }
    case MESSAGE_ZR_FILEREAD::Code: {
        clearRefusal();
        auto& m = static_cast<MESSAGE_ZR_FILEREAD&>(message);
        m.bytesRead = -1;
        if (m.count <= 0 || m.count > largestBlock()) {
            refuse(tooLargeCode());
            return true;
        }
        // The whole block travels, zero-filled past the bytes read (all of it for a closed handle).
        m.data.Resize(static_cast<uint32_t>(m.count));
        const int number = openNumber(m.handle);
        if (!number) return true;
        m.bytesRead = m_disk.FileRead(number, m.data.bytes, m.count);
        return true;
    }
    case MESSAGE_ZR_FILEREADSTRING::Code: {
        clearRefusal();
        auto& m = static_cast<MESSAGE_ZR_FILEREADSTRING&>(message);
        m.result = -1;
        if (m.count <= 0 || m.count > std::min<int64_t>(largestBlock(), tString::MaxCapacity - 1)) {
            refuse(tooLargeCode());
            return true;
        }
        const int number = openNumber(m.handle);
        if (!number) return true;
        m.result = m_disk.FileReadString(number, m.text, m.count);
        return true;
    }
    case MESSAGE_ZR_FILEWRITE::Code: {
        clearRefusal();
        auto& m = static_cast<MESSAGE_ZR_FILEWRITE&>(message);
        m.written = -1;
        const int number = openNumber(m.handle);
        if (!number) return true;
        const int64_t n = m_disk.FileWrite64(number, m.data.bytes, m.data.size);
        m.written = static_cast<int32_t>(n);
        return true;
    }
    case MESSAGE_ZR_FILEWRITESTRING::Code: {
        clearRefusal();
        auto& m = static_cast<MESSAGE_ZR_FILEWRITESTRING&>(message);
        m.written = -1;
        const int number = openNumber(m.handle);
        if (!number) return true;
        m.written = m_disk.FileWrite(number, m.text.c_str(), static_cast<int>(std::strlen(m.text.c_str())));
        return true;
    }
    case MESSAGE_ZR_FILESEEK::Code: {
        clearRefusal();
        auto& m = static_cast<MESSAGE_ZR_FILESEEK&>(message);
        m.position = -1;
        const int number = openNumber(m.handle);
        if (!number) return true;
        // A position past 2 GiB - 1 is -1 with the disk manager's code.
        m.position = m_disk.FileSeek(number, m.offset, m.origin);
        return true;
    }
    case MESSAGE_ZR_GETFILESIZE::Code: {
        clearRefusal();
        auto& m = static_cast<MESSAGE_ZR_GETFILESIZE&>(message);
        m.size = -1;
        const int number = openNumber(m.handle);
        if (!number) return true;
        const int64_t position = m_disk.FilePos64(number);
        if (position < 0) return true;
        const int64_t size = m_disk.FileSeek64(number, 0, 2);
        const int keep = m_disk.LastError();
        m_disk.FileSeek64(number, position, 0);
        if (size < 0) {
            refuse(keep);
        } else if (size > INT32_MAX) {
            refuse(tooLargeCode());
        } else {
            m.size = static_cast<int32_t>(size);
        }
        return true;
    }
    case MESSAGE_ZR_FILEERROR::Code:
        static_cast<MESSAGE_ZR_FILEERROR&>(message).error = lastError();
        return true;
    default: return false;
    }
}

// ---- TFileManager ----

TFileManager::TFileManager() : m_table(std::make_unique<TFileHandleTable>()) {}

TFileManager::~TFileManager() = default;

bool TFileManager::checksum(TReceiveMessage& message) {
    auto& m = static_cast<MESSAGE_ZR_CHKSUM32&>(message);
    m.crc = 0xFFFFFFFFu;
    const int number = m_table->openNumber(m.handle);
    if (!number) return true;
    tDiskManLocal& disk = m_table->disk();
    if (disk.FileSeek64(number, 0, 2) < 0 || disk.FileSeek64(number, 0, 0) < 0) return true;
    static const tCrc32 crc;
    std::vector<unsigned char> piece(kChecksumPiece);
    uint32_t reg = 0xFFFFFFFFu;
    int64_t total = 0;
    for (;;) {
        const int64_t n = disk.FileRead64(number, piece.data(), static_cast<int64_t>(piece.size()));
        if (n <= 0) break;
        reg = crc.Update(reg, piece.data(), static_cast<size_t>(n));
        total += n;
    }
    if (total > 0) m.crc = ~reg;
    return true;
}

bool TFileManager::ExecMessage(TReceiveMessage& message) {
    if (m_table->ExecMessage(message)) return true;
    tDiskManLocal& disk = m_table->disk();
    switch (message.code) {
    case MESSAGE_ZR_FILECOPY::Code: {
        auto& m = static_cast<MESSAGE_ZR_FILECOPY&>(message);
        const tString source = normalizeRequestPath(m.source, m.pathFlag);
        const tString target = normalizeRequestPath(m.target, m.pathFlag);
        m.copied = disk.FileCopy(source.c_str(), target.c_str());
        break;
    }
    case MESSAGE_ZR_FILEDELETE::Code: {
        auto& m = static_cast<MESSAGE_ZR_FILEDELETE&>(message);
        m.result = disk.FileDelete(m.path.c_str(), m.pathFlag) == 0 ? 0 : -1;
        break;
    }
    case MESSAGE_ZR_FILERENAME::Code: {
        auto& m = static_cast<MESSAGE_ZR_FILERENAME&>(message);
        const tString from = normalizeRequestPath(m.oldPath, true);
        const tString to = normalizeRequestPath(m.newPath, true);
        m.renamed = disk.FileRename(from.c_str(), to.c_str(), m.flag1, m.flag2) == 0;
        break;
    }
    case MESSAGE_ZR_FILEEXISTS::Code: {
        auto& m = static_cast<MESSAGE_ZR_FILEEXISTS&>(message);
        m.exists = disk.FileExists(m.path.c_str(), 0, m.pathFlag);
        break;
    }
    case MESSAGE_ZR_FILESETTIME::Code: {
        auto& m = static_cast<MESSAGE_ZR_FILESETTIME&>(message);
        const tString path = normalizeRequestPath(m.path, m.pathFlag);
        const int64_t time = parseTime(m.time);
        m.result = disk.FileSetTime(path.c_str(), &time);
        break;
    }
    case MESSAGE_ZR_FILECHMOD::Code: {
        auto& m = static_cast<MESSAGE_ZR_FILECHMOD&>(message);
        const tString path = normalizeRequestPath(m.path, m.pathFlag);
        m.result = disk.FileSetMode(path.c_str(), m.mode);
        break;
    }
    case MESSAGE_ZR_FILEDIR::Code: {
        auto& m = static_cast<MESSAGE_ZR_FILEDIR&>(message);
        tString pattern(m.path);
        normalizePath(pattern, m.pathFlag);
        tFileList list;
        disk.Directory(pattern.c_str(), m.attributes.c_str(), list, m.pathFlag);
        m.listing.WriteFileList(list);
        break;
    }
    case MESSAGE_ZR_MAKEDIR::Code: {
        auto& m = static_cast<MESSAGE_ZR_MAKEDIR&>(message);
        m.result = disk.MakeDir(m.path.c_str(), m.pathFlag);
        break;
    }
    case MESSAGE_ZR_REMOVEDIR::Code: {
        auto& m = static_cast<MESSAGE_ZR_REMOVEDIR&>(message);
        const tString path = normalizeRequestPath(m.path, m.pathFlag);
        m.result = disk.RemoveDir(path.c_str()) == 0 ? 0 : -1;
        break;
    }
    case MESSAGE_ZR_EXISTDIR::Code: {
        auto& m = static_cast<MESSAGE_ZR_EXISTDIR&>(message);
        const tString path = normalizeRequestPath(m.path, m.pathFlag);
        m.exists = disk.IsDirectory(path.c_str());
        break;
    }
    case MESSAGE_ZR_GETDISKSPACE::Code: {
        auto& m = static_cast<MESSAGE_ZR_GETDISKSPACE&>(message);
        m.freeBytes = disk.DiskSpaceDrive(m.drive);
        break;
    }
    case MESSAGE_ZR_ZIPFILE::Code: {
        auto& m = static_cast<MESSAGE_ZR_ZIPFILE&>(message);
        m.written = false;
        try {
            tZRZip zip(normalizeRequestPath(m.archive, m.pathFlag), m.password.c_str(), true);
            const tString file = normalizeRequestPath(m.source, m.pathFlag);
            const char* slash = std::strrchr(file.c_str(), '\\');
            const tString directory = slash ? tString(file.c_str(), static_cast<int>(slash - file.c_str()) + 2) : tString();
            const tString name = slash ? tString(slash + 1) : file;
            m.written = zip.AddFile(directory, name, false, true) && zip.Write();
        } catch (...) {
            m.written = false;
        }
        break;
    }
    case MESSAGE_ZR_UNZIPFILE::Code: {
        auto& m = static_cast<MESSAGE_ZR_UNZIPFILE&>(message);
        m.extracted = false;
        try {
            tZRZip zip(normalizeRequestPath(m.archive, m.pathFlag), m.password.c_str(), true);
            m.extracted = !zip.HasError() && zip.ExtractAll(normalizeRequestPath(m.targetDir, m.pathFlag));
        } catch (...) {
            m.extracted = false;
        }
        break;
    }
    case MESSAGE_ZR_CHKSUM32::Code: return checksum(message);
    default: return false;
    }
    m_table->clearRefusal();
    return true;
}
