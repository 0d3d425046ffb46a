#include "lib_base/list.h"

#include <cstdio>
#include <cstring>

#include "lib_base/assertion.h"
#include "lib_base/logging.h"
#include "lib_base/stringz.h"

namespace listdetail {

void fail(int line) {
    ThrowAssert("list", line, nullptr, 0);
}

void allocationFailure(unsigned long bytes) {
    char text[80];
    std::snprintf(text, sizeof text, "Memory Allocation Failure ( %lu bytes )", bytes);
    ThrowAssert("list", __LINE__, text, 0);
}

void logDoubleDelete() {
    logPrintf("logmsg", 16, 4, -1, nullptr, nullptr, "\n[WARN ][SERVER] Double delete on tAutoArray - Ignored\n");
}

} // namespace listdetail

tTokList::tTokList(const char* text, const char* delimiters) {
    if (!text || !*text) return;
    const size_t n = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (!copy) listdetail::allocationFailure(static_cast<unsigned long>(n + 1));
    std::memcpy(copy, text, n + 1);
    const char* delims = delimiters ? delimiters : "";
    try {
        for (char* tok = strtok_r(copy, delims, &context_); tok; tok = strtok_r(nullptr, delims, &context_))
            Add(new tString(tok), true);
    } catch (...) {
        std::free(copy);
        context_ = nullptr;
        throw;
    }
    std::free(copy);
    context_ = nullptr; // pointed into the freed copy
}

tTokList::~tTokList() = default;
