#include "lib_base/generalfunc.h"

#include <arpa/inet.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

#include "lib_base/appseam.h"
#include "lib_base/cformat.h"
#include "lib_base/stringz.h"
#include "platform/system.h"

namespace {

inline int upperAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
}

} // namespace

double roundNumber(double x) {
    constexpr double kScale = 1e12;
    const double scaled = std::fabs(x) * kScale;
    // Beyond 2^52 a double has no fraction left to round; scaling back would only add error.
    if (!(scaled < 4503599627370496.0)) return x;
    double whole = 0.0;
    const double fraction = std::modf(scaled, &whole);
    if (fraction >= 0.5) whole += 1.0;
    const double r = whole / kScale;
    return x < 0 ? -r : r;
}

void formatDigits(double x, int decimals, int* point, int* sign, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (decimals < 0) decimals = 0;
    int pt = 1;
    const int sg = std::signbit(x) && x != 0.0 ? 1 : 0;
    std::string digits = "0";
    if (x != 0.0 && std::isfinite(x)) {
        // The 17 significant digits that identify the double (C locale), rounded half away from
        // zero at the requested place, as the Windows run-time's conversion does: 2.5 gives 3 and
        // 0.125 with two decimals gives 13.
        char e[40];
        cSnprintf(e, sizeof e, "%.16e", std::fabs(x));
        std::string sig;
        for (const char* p = e; *p && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9') sig += *p;
        const int exponent = std::atoi(std::strchr(e, 'e') + 1);
        pt = exponent + 1;
        const long wanted = static_cast<long>(pt) + decimals;
        if (wanted < 0) {
            digits.clear();
            pt = -decimals;
        } else if (wanted >= static_cast<long>(sig.size())) {
            digits = sig + std::string(static_cast<size_t>(wanted) - sig.size(), '0');
        } else {
            digits = sig.substr(0, static_cast<size_t>(wanted));
            if (sig[static_cast<size_t>(wanted)] >= '5') {
                int i = static_cast<int>(digits.size()) - 1;
                while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
                if (i >= 0) {
                    ++digits[static_cast<size_t>(i)];
                } else {
                    digits.insert(digits.begin(), '1');
                    ++pt;
                }
            }
            if (digits.empty()) pt = -decimals;
        }
    }
    std::strncpy(buffer, digits.c_str(), static_cast<size_t>(size - 1));
    if (size > 30) buffer[30] = 0;
    if (point) *point = pt;
    if (sign) *sign = sg;
}

bool wildcardMatch(const char* text, const char* pattern) {
    return wildcardMatchAt(text, 0, pattern, 0, nullptr);
}

bool wildcardMatchAt(const char* text, int pos, const char* pattern, int ppos, int* end) {
    if (!text) text = "";
    if (!pattern) pattern = "";
    int t = pos < 0 ? 0 : pos, p = ppos < 0 ? 0 : ppos;
    auto finish = [&](bool matched) {
        if (end) *end = t;
        return matched;
    };
    if (pattern[p] == 0) return finish(true);
    // Where the last '*' resumes: the pattern after it and the text position it has reached. A
    // failure after a later '*' never needs an earlier one to take more text, so only the last one
    // is retried (the same result as trying every split, without the exponential cost).
    int starP = -1, starT = -1;
    for (;;) {
        const unsigned char c = static_cast<unsigned char>(pattern[p]);
        const unsigned char ch = static_cast<unsigned char>(text[t]);
        if (c == 0 && ch == 0) return finish(true);
        if (c == '*') {
            while (pattern[p] == '*') ++p;
            if (pattern[p] == 0) return finish(true);
            starP = p;
            starT = t;
            continue;
        }
        if (c != 0 && ch != 0 && (c == '?' || upperAscii(c) == upperAscii(ch))) {
            ++p;
            ++t;
            continue;
        }
        if (starP < 0 || text[starT] == 0) return finish(false);
        ++starT;
        t = starT;
        p = starP;
    }
}

void normalizePath(tString& path, bool lower) {
    if (lower && programLanguage() != 2) path.Lower();
    path.ReplaceChar('/', '\\');
}

char* inetNtop(int family, const void* address, char* buffer, int size, int* error) {
    if (error) *error = EAI_FAMILY;
    if (!buffer || size <= 0 || !address) return nullptr;
    sockaddr_storage ss{};
    socklen_t len = 0;
    if (family == 2) {
        auto* sin = reinterpret_cast<sockaddr_in*>(&ss);
        sin->sin_family = AF_INET;
        std::memcpy(&sin->sin_addr, address, 4);
        len = sizeof(sockaddr_in);
    } else if (family == 23) {
        auto* sin6 = reinterpret_cast<sockaddr_in6*>(&ss);
        sin6->sin6_family = AF_INET6;
        std::memcpy(&sin6->sin6_addr, address, 16);
        len = sizeof(sockaddr_in6);
    } else {
        return nullptr;
    }
    buffer[0] = 0;
    const int rc = getnameinfo(reinterpret_cast<sockaddr*>(&ss), len, buffer, static_cast<socklen_t>(size), nullptr,
                               0, NI_NUMERICHOST);
    if (rc != 0) buffer[0] = 0;
    if (error) *error = rc;
    return buffer;
}

const char* osVersionName(int code) {
    static const char* const kNames[] = {
        "Unknow",     "Windows 95",   "Windows 98",          "Windows NT 4",  "Windows NT 5",
        "Linux",      "Solaris",      "HP-UX",               "ALPHA",         "AIX",
        "HP-IA64",    "AS400",        "S390",                "Windows 2000",  "PPC",
        "Windows ME", "Windows XP",   "Windows Server 2003", "Windows Vista", "Windows Server 2008",
        "Windows 7",  "Windows Server 2008 R2", "Windows 8", "Windows Server 2012", "Windows 8.1",
        "Windows Server 2012 R2"};
    if (code < 0 || code >= static_cast<int>(sizeof kNames / sizeof kNames[0])) return "";
    return kNames[code];
}

int getOSVersion() {
    static const int code = platform::osVersionCode();
    return code;
}

const char* getOSVersionName() {
    return osVersionName(getOSVersion());
}

bool isWindowsVersionAtLeast(int, int, int) {
    return false;
}

void scrambleXor(const unsigned char* key, int keyLength, unsigned char* buffer, int length) {
    if (!key || keyLength <= 0 || !buffer) return;
    int i = 0;
    while (i < length) {
        for (int k = 0; k < keyLength && i < length; ++k, ++i) buffer[i] ^= key[k];
        ++i; // one byte left as it is after each pass over the key
    }
}
