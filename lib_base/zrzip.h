#pragma once
// tZRZip: the client's archive format. An 8-byte header, each file as one complete gzip member,
// and a directory at the end (entries with offsets and sizes, the scrambled password). Archives
// grow by appending: an object made on an existing archive loads its directory, and Write adds
// the new members behind the old ones and writes the whole directory again. Version 1 entries
// hold one name, version 2 entries two; both are read, version 2 is written.
//
// Unpacking never writes outside the target folder: an entry whose name holds "..", starts with
// a separator or names a drive is refused and nothing of the archive is unpacked.
#include <cstddef>
#include <cstdint>

#include "lib_base/list.h"
#include "lib_base/stringz.h"

struct sZipFile {
    tString stored;          // base name of the file
    tString second;          // path below the target folder; empty means the stored name
    uint32_t size = 0;       // uncompressed bytes
    int32_t time = 0;        // modification time (0 for entries loaded from a file)
    uint32_t start = 0;      // first byte of the member
    uint32_t end = 0;        // just past the member
    int fd = -1;             // open source file while not yet written
    bool deleteAfter = false;
    tString source;          // the added file's full path
};

class tZRZip {
public:
    static constexpr uint32_t SignatureV1 = 0x40414243;
    static constexpr uint32_t SignatureV2 = 0x40414244;
    static constexpr int KeyLength = 7;
    // The built-in key (the settings may replace it: "security" / "archivekey").
    static constexpr unsigned char DefaultScrambleKey[KeyLength] = {0x5A, 0x3C, 0x96, 0x0F, 0xE1, 0x72, 0xB4};

    // Loads the directory of an existing archive (see HasError for a damaged file or a wrong
    // password); a missing file is a new archive.
    tZRZip(tString path, const char* password, bool lower);
    virtual ~tZRZip();
    tZRZip(const tZRZip&) = delete;
    tZRZip& operator=(const tZRZip&) = delete;

    // Adds directory + name. False for a missing or unreadable file, a folder, or a name already
    // in the archive. With baseNameOnly the entry is unpacked under the base name.
    bool AddFile(const tString& directory, const tString& name, bool deleteAfter, bool baseNameOnly);
    // Writes the new members and the directory. False when the archive cannot be opened or the
    // object is in error; a failing compression raises tAssertException.
    bool Write();
    // Unpacks every entry below the directory, creating the folders on the way.
    bool ExtractAll(tString directory);
    bool Extract(tString& directory, int index);

    bool HasError() const { return m_error; }
    const tString& ErrorText() const { return m_errorText; }
    int Count() const { return m_entries.Count(); }
    const sZipFile* Entry(int i) const { return m_entries[i]; }

    // The 7-byte key that scrambles stored passwords (a setting; the default is built in). Set it
    // before archives are opened; an archive is readable only with the key it was written with.
    static void SetScrambleKey(const unsigned char* key, int length);

    enum class DirStatus { Ok, BadPassword, Invalid };
    // Parses a directory (the D bytes before the final length word); entries must lie within
    // [8, membersEnd). Fills password and entries; appendPos receives the append position.
    static DirStatus ParseDirectory(const unsigned char* data, size_t size, bool version2, uint32_t membersEnd,
                                    tString& password, tAutoArray<sZipFile>& entries, int64_t& appendPos);

private:
    bool ReadDirectory();
    bool WriteHeader();
    void WriteMember(sZipFile& entry);
    bool OpenForReading();
    void CloseArchive();
    void SetError(const char* format);
    bool NamesAreSafe();

    tString m_path;
    tString m_password;
    int m_fd = -1;
    int64_t m_appendPos = -1;
    bool m_loaded = false;
    bool m_headerWritten = false;
    bool m_error = false;
    tString m_errorText;
    bool m_lower;
    tAutoArray<sZipFile> m_entries;
};

// True when an entry name stays below the folder it is unpacked into: not empty, no drive, no
// leading separator, no ".." component.
bool zipMemberNameIsSafe(const char* name);
