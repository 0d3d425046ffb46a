#include "lib_base/localefunc.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <string>

#include "lib_base/assertion.h"
#include "lib_base/logging.h"
#include "lib_base/stringz.h"

namespace {

constexpr size_t kMaxResult = 1048576;

int pageIndex(int id) {
    return id == 1 ? 0 : id == 2 ? 1 : 2;
}

// One conversion descriptor per (from, to) pair and thread: iconv_t keeps shift state and must not
// be shared between threads.
class tIconvCache {
public:
    ~tIconvCache() {
        for (auto& row : cd_)
            for (iconv_t& cd : row)
                if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    iconv_t get(int from, int to) {
        iconv_t& cd = cd_[pageIndex(from)][pageIndex(to)];
        if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open(codePageName(to), codePageName(from));
        else iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return cd;
    }

private:
    iconv_t cd_[3][3] = {{reinterpret_cast<iconv_t>(-1), reinterpret_cast<iconv_t>(-1), reinterpret_cast<iconv_t>(-1)},
                         {reinterpret_cast<iconv_t>(-1), reinterpret_cast<iconv_t>(-1), reinterpret_cast<iconv_t>(-1)},
                         {reinterpret_cast<iconv_t>(-1), reinterpret_cast<iconv_t>(-1), reinterpret_cast<iconv_t>(-1)}};
};

thread_local tIconvCache t_iconv;

} // namespace

const char* codePageName(int id) {
    switch (id) {
    case 1: return "cp1251";
    case 2: return "utf-8";
    default: return "cp1252";
    }
}

bool convertCodePage(int from, int to, const tString& source, tString& target) {
    return convertCodePage(from, to, source.c_str(), source.Length(), target);
}

bool convertCodePage(int from, int to, const char* source, int length, tString& target) {
    if (!source || length <= 0) return true;
    iconv_t cd = t_iconv.get(from, to);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        logPrintf("logmsg", 16, 4, -1, nullptr, nullptr,
                  "\n[WARN ][SERVER] Error: %d. Invalid conversion string (%s) from %s to %s.\n", errno, "",
                  codePageName(from), codePageName(to));
        return false;
    }
    std::string out(2 * static_cast<size_t>(length) + 1, '\0');
    char* in = const_cast<char*>(source);
    size_t inLeft = static_cast<size_t>(length);
    size_t used = 0;
    for (;;) {
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        used = static_cast<size_t>(outPtr - out.data());
        if (rc != static_cast<size_t>(-1) || inLeft == 0) {
            // Flush any shift state.
            outLeft = out.size() - used;
            if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1)) {
                used = static_cast<size_t>(outPtr - out.data());
                break;
            }
        }
        if (errno == E2BIG && used < kMaxResult) {
            out.resize(out.size() * 2);
            continue;
        }
        if (errno == E2BIG) break;
        const int err = errno;
        // Log at most a readable piece of what was left.
        std::string rest(in, inLeft < 256 ? inLeft : 256);
        logPrintf("logmsg", 16, 4, -1, nullptr, nullptr,
                  "\n[WARN ][SERVER] Error: %d. Invalid conversion string (%s) from %s to %s.\n", err, rest.c_str(),
                  codePageName(from), codePageName(to));
        return false;
    }
    if (used >= kMaxResult) ThrowAssert("localefunc", __LINE__, "String size overflow in conversion from utf-8!", 0);
    if (used > 0) target.Append(out.data(), static_cast<int>(used));
    return true;
}

bool codePageByteToUtf8(int page, unsigned char byte, tString& target) {
    iconv_t cd = t_iconv.get(page, 2);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char in[1] = {static_cast<char>(byte)};
    char out[8];
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return false;
    target.Append(out, static_cast<int>(outPtr - out));
    return true;
}
