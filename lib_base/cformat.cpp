#include "lib_base/cformat.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace {
locale_t cLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}
} // namespace

int cVsnprintf(char* buffer, size_t size, const char* format, va_list args) {
    locale_t old = uselocale(cLocale());
    int n = std::vsnprintf(buffer, size, format, args);
    uselocale(old);
    return n;
}

int cSnprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = cVsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}
