#pragma once
// A unique scratch folder per test, removed afterwards; the drive table and the current folder
// are restored as well.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/serverpath.h"

struct ScratchDir {
    std::string path;
    std::filesystem::path oldCwd = std::filesystem::current_path();
    platform::DriveTable oldTable = platform::driveTable();

    ScratchDir() {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/lf-files-XXXXXX";
        char* p = ::mkdtemp(tmpl.data());
        path = p ? p : "";
    }
    ~ScratchDir() {
        std::filesystem::current_path(oldCwd);
        platform::setDriveTable(oldTable);
        std::error_code ec;
        // read-only files and folders must not stop the clean-up
        for (auto& e : std::filesystem::recursive_directory_iterator(path, ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path, ec);
    }
    // Makes this folder drive C: of the server paths.
    void useAsDriveC() const {
        platform::DriveTable t;
        t.set("c", path);
        platform::setDriveTable(t);
    }
    std::string operator/(const std::string& rel) const { return path + "/" + rel; }
    void write(const std::string& rel, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(*this / rel).parent_path());
        std::ofstream(*this / rel, std::ios::binary) << bytes;
    }
    std::string read(const std::string& rel) const {
        std::ifstream in(*this / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Sets an environment variable for the scope of the object.
struct EnvVar {
    std::string name, old;
    bool had;
    EnvVar(const char* n, const std::string& value) : name(n) {
        const char* o = std::getenv(n);
        had = o != nullptr;
        if (o) old = o;
        ::setenv(n, value.c_str(), 1);
    }
    ~EnvVar() {
        if (had) ::setenv(name.c_str(), old.c_str(), 1);
        else ::unsetenv(name.c_str());
    }
};
