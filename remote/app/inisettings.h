#pragma once
// The client's INI settings: the INI text format (IniTextFile), the client INI chosen for the
// brand with its per-user working copy (TIniSettings), and the settings checksum.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// An INI text file held as sections of keys (names and keys in lower case, both sorted).
// Reading: lines are trimmed; "[name]" makes a section current (a repeated section adds to the
// keys read so far); "#" and ";" start comments; "key=value" is split at the first "=" only, so
// the value keeps any further "="; lines before the first section are ignored.
// Writing: sections in ascending order with a blank line between them, "key = value" lines, CRLF.
class IniTextFile {
public:
    // Reads the file at once when it exists.
    IniTextFile(const QString& fileName, bool readOnly);
    // Saves what was changed since the last save (see save) unless read-only.
    ~IniTextFile();
    IniTextFile(const IniTextFile&) = delete;
    IniTextFile& operator=(const IniTextFile&) = delete;

    // How a save reaches the disk: Durable waits until the new text is on the disk before the
    // file is replaced; Scratch replaces it as soon as the text is written (a copy that is made
    // again from its source when it is missing or stale, written at every start after a change).
    enum class Durability { Durable, Scratch };
    // Writes the whole file (a non-empty new name replaces the file name first). The file is
    // replaced only once the new text is completely written. False in read-only mode and when the
    // file cannot be written (no section is current then).
    bool save(const QString& newName = QString(), Durability durability = Durability::Durable);

    void setSection(const QString& name);
    bool hasCurrentSection() const { return m_hasCurrent; }
    QString currentSection() const { return m_current; }
    void setValue(const QString& key, const QString& value);
    void setValue(const QString& key, int value);
    QString value(const QString& key, const QString& defaultValue = QString()) const;
    int intValue(const QString& key, int defaultValue) const;
    bool boolValue(const QString& key, bool defaultValue) const;
    double floatValue(const QString& key, double defaultValue) const;
    QStringList keys() const;

    const QString& fileName() const { return m_fileName; }
    // The text that save() writes.
    QByteArray text() const;
    // Reads INI text into the map (as the constructor does with the file's content).
    void parse(const QByteArray& content);

private:
    const std::map<QString, QString>* currentKeys() const;

    std::map<QString, std::map<QString, QString>> m_sections;
    QString m_current;
    bool m_hasCurrent = false;
    QString m_fileName;
    bool m_readOnly;
    bool m_dirty = false;
};

// Reads a leading decimal integer (optionally signed) the way the profile functions do: "8080"
// gives 8080, "12ab" 12, "x" 0. Values beyond the int range are clipped.
long long leadingInteger(const QString& text);

// A switch of this client's own keys (the TLS settings, for one): "1", "yes", "true", "on" are on
// and "0", "no", "false", "off" off, in any case and with blanks around them; anything else,
// the empty text included, is no switch (nullopt), so that the caller keeps its default and says
// so. The keys the profile functions read as numbers keep that reading (IniTextFile::boolValue).
std::optional<bool> parseSwitch(const QString& text);

// CRC-16/X-25 (reflected 0x1021, initial 0xFFFF, result complemented): 0x906E for "123456789".
quint16 crc16X25(const QByteArray& data);

// Where the client's settings are: the brand's INI file name, the folders to look in and the
// per-user working folder.
struct TIniPlace {
    QString appDir;         // the program's folder (a portable install keeps its INI here)
    QString configDir;      // the user's settings folder: $XDG_CONFIG_HOME/<name>, ~/.config/<name>
    QString iniFileName;    // "lumenfront.ini", "dariveriraredid.ini" or "<prefix>rmt.ini"
    QString brandPrefix;    // the brand's file-name prefix (part of the checksum)
    QString tempDir;        // the client's private temporary folder, ending with '/'
    QString userName;       // login name (part of the per-user copy's name)

    // The INI file name for the brand: brand words give "lumenfront.ini" (brand B) or
    // "dariveriraredid.ini", otherwise the prefix followed by "rmt.ini".
    static QString iniFileNameFor(bool brandWords, bool brandB, const QString& prefix);
    // The user's settings folder for an INI file name ($XDG_CONFIG_HOME or ~/.config, then the
    // file's base name).
    static QString userConfigDir(const QString& iniFileName);
    // The client INI: beside the program when it is there, else in the user's settings folder.
    QString clientIniPath() const;
};

class TIniSettings {
public:
    explicit TIniSettings(const TIniPlace& place);
    // Stamps the per-user copy with the checksum (unless the copy was deleted), then frees.
    ~TIniSettings();
    TIniSettings(const TIniSettings&) = delete;
    TIniSettings& operator=(const TIniSettings&) = delete;

    // Chooses the client INI; true when it exists (the per-user path is then set too).
    bool findIniFile();
    // Opens the reading file: the per-user copy when its checksum is current, else the client INI
    // (and the copy is made anew). False when the client INI does not exist.
    bool load(bool reload = false);

    QString readString(const QString& section, const QString& key, const QString& defaultValue = QString());
    int readInt(const QString& section, const QString& key, int defaultValue);
    double readFloat(const QString& section, const QString& key, double defaultValue);
    bool readBool(const QString& section, const QString& key, bool defaultValue);
    // A switch of the TLS settings (parseSwitch): a value that is no switch gives the default.
    bool readSwitch(const QString& section, const QString& key, bool defaultValue);
    // True when the key is present in the section (with any value).
    bool hasKey(const QString& section, const QString& key);
    QStringList sectionKeys(const QString& section);

    // Writes one value into the per-user copy and saves it; false when it cannot be saved.
    bool writeUserValue(const QString& section, const QString& key, const QString& value);
    // The server's profile write: without a file name like writeUserValue, else into that INI file
    // (rewritten whole). False when the file cannot be saved.
    bool writeProfileString(const QString& file, const QString& section, const QString& key, const QString& value);
    // What runs between two reads of a profile read: a pause of about `ms` milliseconds; false ends
    // the reads (the last one stands). Without one the thread sleeps.
    using ReadPause = std::function<bool(int ms)>;
    // The server's profile reads: the key is read again every 5 ms until the wait (ms) has run out;
    // the last read is the result. The wait is bounded (lfbounds::kMaxProfileWaitMs, one log line
    // beyond it), and the reads end once that much time has passed however long each pause took;
    // a wait of 0 or less reads once.
    void getProfileString(const QString& file, const QString& section, const QString& key,
                          const QString& defaultValue, int waitMs, QString& result, const ReadPause& pause = {});
    void getProfileInt(const QString& file, const QString& section, const QString& key, int defaultValue,
                       int waitMs, int& result, const ReadPause& pause = {});
    // The section names of an INI file in file order, as written there (each once).
    static QStringList getSections(const QString& file);

    // Deletes the per-user copy (and keeps the destructor from writing it again).
    void deleteUserFile();
    // Saves the per-user copy and drops both files, so that the next read loads again. False when
    // the copy could not be saved.
    bool closeUserFile();
    quint16 settingsChecksum();

    const QString& clientIniPath() const { return m_clientIniPath; }
    const QString& userFilePath() const { return m_userPath; }

private:
    // Whether a file at the copy's name belongs to someone else.
    bool userFileIsForeign() const;
    IniTextFile* openUserFile();
    // Removes the user's copies of this client INI in the per-user folder, whatever their
    // checksum (the current one included), before the copy is made anew.
    void removeOtherCopies();

    TIniPlace m_place;
    std::unique_ptr<IniTextFile> m_reading;
    std::unique_ptr<IniTextFile> m_user;
    QString m_clientIniPath;
    QString m_userPath;
    quint16 m_checksum = 0;
    bool m_checksumDone = false;
    bool m_writeChecksumOnExit = true;
};
