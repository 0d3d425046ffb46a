#pragma once
// The server speaks Windows paths ("C:\Dados\A.TXT", "\temp\x", "..\y", "lpt1"). This is the one
// mapping between them and local paths; every file operation of the platform layer goes through it.
//
// - "\" and "/" both separate; local paths use "/".
// - "X:" maps to the folder set for that letter in the drive table; a letter without an entry
//   maps to "/". "\x" lies under the folder of the current drive (the drive of the current folder),
//   a path without drive or leading separator is relative to the current folder.
// - When a path does not exist as written, each component is looked up without regard to case
//   (first the exact name, else the only entry that differs in case alone, the accented letters of
//   Latin-1 included: "RELATÓRIOS" finds "Relatórios"); a component with no
//   such entry is kept as written, so a new file gets its name as given.
// - UNC paths ("\\host\share") are not mapped: they fail with "path not found".
// - "lpt1".."lpt9", "prn" and "com1".."com9" (also with a trailing ":") are devices; nothing else is.
#include <map>
#include <string>
#include <string_view>

namespace platform {

// The settings of section "drives": a single letter names a drive folder ("c=/home/user/erp"),
// "lpt1".."lpt9", "prn" and "com1".."com9" name devices ("lpt1=/dev/usb/lp0").
struct DriveTable {
    std::map<char, std::string> folders;         // lower-case letter -> local folder
    std::map<std::string, std::string> devices;  // "lpt1", "com2" -> device path

    // Takes one entry of the settings section; unknown keys are ignored. Returns whether it was used.
    bool set(std::string_view key, std::string_view value);
};

// The process-wide table (empty until set): every mapping reads it.
void setDriveTable(const DriveTable& table);
DriveTable driveTable();

struct LocalPath {
    std::string path;      // the local path (empty on error)
    bool device = false;   // a printer or serial device
    unsigned error = 0;    // Windows error number when the path cannot be mapped
};

// Maps a server path to a local one (see above).
LocalPath mapServerPath(std::string_view serverPath);

// The device name a server path names ("lpt1", "com3"; "prn" gives "lpt1"), or empty.
std::string deviceName(std::string_view serverPath);

// The local device for a device name: the drive table's entry, else the default (lptN:
// /dev/lp(N-1) when that exists, else /dev/usb/lp(N-1); comN: /dev/ttyS(N-1)).
std::string devicePath(const std::string& name);

// The Windows form of a local path for the server: the drive letter whose folder is the longest
// prefix, then the rest with "\" ("C:\..." when only "/" matches and C has no folder of its own).
// A relative path is taken from the current folder. Mapping the result back gives the same path.
std::string toServerPath(const std::string& localPath);

// The folder that "\" means: the folder of the drive that holds the current folder.
std::string currentDriveFolder();

// Resolves a local path component by component without regard to case (see above). A path
// that exists as written is returned unchanged.
std::string resolveCase(const std::string& localPath);

// Windows wildcard matching of a file name against a pattern ("*", "?"), without regard to case;
// a pattern ending in ".*" also matches names without an extension ("*.*" matches everything).
bool wildcardMatch(std::string_view pattern, std::string_view name);

} // namespace platform
