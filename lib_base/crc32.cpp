#include "lib_base/crc32.h"

#include "lib_base/stringz.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

// zlib computes the same checksum (reflected 0x04C11DB7, register 0xFFFFFFFF, complemented at the
// end), many bytes at a time; it takes and gives the complemented register.
tCrc32::tCrc32() = default;

uint32_t tCrc32::Calc(const tString& text) const {
    return CalcBuffer(text.c_str(), text.Length());
}

uint32_t tCrc32::CalcBuffer(const void* bytes, int n) const {
    if (!bytes || n <= 0) return 0xFFFFFFFFu;
    return ~Update(0xFFFFFFFFu, bytes, static_cast<size_t>(n));
}

uint32_t tCrc32::Update(uint32_t reg, const void* bytes, size_t n) const {
    const auto* p = static_cast<const Bytef*>(bytes);
    uLong crc = ~reg;
    while (n > 0) {
        const auto piece = static_cast<uInt>(std::min<size_t>(n, UINT_MAX));
        crc = crc32(crc, p, piece);
        p += piece;
        n -= piece;
    }
    return ~static_cast<uint32_t>(crc);
}
