#include "platform/dynlib.h"

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

namespace platform {

std::string applicationFolder() {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

namespace {
bool endsWithNoCase(const std::string& text, const char* tail) {
    size_t n = std::char_traits<char>::length(tail);
    return text.size() >= n && ::strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}
} // namespace

std::vector<std::string> libraryCandidates(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return {name};
    std::vector<std::string> files;
    if (endsWithNoCase(name, ".so") || name.find(".so.") != std::string::npos) {
        files.push_back(name);
    } else {
        std::string base = endsWithNoCase(name, ".dll") ? name.substr(0, name.size() - 4) : name;
        // another extension ("x.vsl"): the name as given first, then the .so forms of its stem
        const size_t dot = base.rfind('.');
        if (base.size() == name.size() && dot != std::string::npos && dot > 0) {
            files.push_back(name);
            base.resize(dot);
        }
        if (base.empty()) return {};
        files.push_back("lib" + base + ".so");
        files.push_back(base + ".so");
    }
    std::vector<std::string> candidates;
    std::string folder = applicationFolder();
    if (!folder.empty())
        for (const std::string& f : files) candidates.push_back(folder + f);
    // Bare names: the loader searches LD_LIBRARY_PATH, the run path and the system folders.
    for (const std::string& f : files) candidates.push_back(f);
    return candidates;
}

DynamicLibrary::~DynamicLibrary() { unload(); }

bool DynamicLibrary::load(const std::string& name) {
    unload();
    error_.clear();
    for (const std::string& candidate : libraryCandidates(name)) {
        // A path in the application folder that does not exist is no error worth reporting.
        if (candidate.find('/') != std::string::npos && ::access(candidate.c_str(), F_OK) != 0) continue;
        if (void* h = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            handle_ = h;
            path_ = candidate;
            error_.clear();
            return true;
        }
        const char* why = ::dlerror();
        error_ = why ? why : ("cannot load " + candidate);
    }
    if (error_.empty()) error_ = "library not found: " + name;
    return false;
}

void* DynamicLibrary::symbol(const char* name) const {
    return handle_ && name ? ::dlsym(handle_, name) : nullptr;
}

void DynamicLibrary::unload() {
    if (handle_) ::dlclose(handle_);
    handle_ = nullptr;
    path_.clear();
}

} // namespace platform
