#pragma once
// The per-user private folder: log files, the error log, temporary images and the per-user
// settings copy live there. Created 0700; files created in it are 0600.
#include <string>

namespace platform {

// $XDG_RUNTIME_DIR/<brand> when that variable is set, else ($TMPDIR or /tmp)/<brand>-<uid>.
// The folder is created (0700) when missing; the result ends with '/'. An empty result means the
// folder could not be made or is not ours.
std::string privateFolder(const std::string& brand);
// The same folder's path (no trailing '/'), without making it.
std::string privateFolderPath(const std::string& brand);
// Makes the folder when missing and answers why it cannot be used ("it belongs to another user
// (uid N, not M)", "it is not a folder", ...); empty when it can.
std::string privateFolderProblem(const std::string& brand);

// Opens (creating 0600 when missing) a file in the private folder for appending. Returns a file
// descriptor, or -1 when the file cannot be opened or belongs to another user (such a file is
// ignored, never written).
int openPrivateFile(const std::string& path, bool truncate = false);

// True when the path exists and is owned by the effective user.
bool ownedByUser(const std::string& path);

} // namespace platform
