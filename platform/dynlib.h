#pragma once
// Libraries loaded at run time by name. The server and the settings name libraries the Windows
// way ("x" or "x.dll"); here such a name is looked up as "libx.so" and "x.so" in the application
// folder first, then by the dynamic loader's normal search.
#include <string>
#include <vector>

namespace platform {

// The folder of the running program, ending with '/'; empty when it cannot be found.
std::string applicationFolder();

// The file names tried for a library name, in order. A name with a '/' is a path and is tried
// as given; a name ending in ".so" (or with a version, "x.so.1") keeps its name (application
// folder, then the normal search); a name with another extension ("x.vsl") is tried as given,
// then as "libx.so" and "x.so".
std::vector<std::string> libraryCandidates(const std::string& name);

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the first candidate of the name that the loader accepts (unloading any earlier one).
    // False when none loads; error() then tells why.
    bool load(const std::string& name);
    bool isLoaded() const { return handle_ != nullptr; }
    // The address of an exported symbol; null when it is missing or nothing is loaded.
    void* symbol(const char* name) const;
    void unload();

    // The file that was loaded (empty when none).
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string path_;
    std::string error_;
};

} // namespace platform
