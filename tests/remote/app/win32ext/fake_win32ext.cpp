// Stand-in for the maker's extension library: the registration entry points note each call in the
// file named by LF_WIN32EXT_LOG; DllRegisterServer answers LF_WIN32EXT_RESULT (default 0).
#include <cstdio>
#include <cstdlib>

namespace {
void note(const char* what) {
    const char* path = std::getenv("LF_WIN32EXT_LOG");
    if (!path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fputs(what, f);
        std::fclose(f);
    }
}
} // namespace

extern "C" __attribute__((visibility("default"))) int DllRegisterServer() {
    note("register\n");
    const char* result = std::getenv("LF_WIN32EXT_RESULT");
    return result ? std::atoi(result) : 0;
}

extern "C" __attribute__((visibility("default"))) int DllUnregisterServer() {
    note("unregister\n");
    return 0;
}
