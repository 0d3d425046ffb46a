#include "lib_base/crc32.h"

#include "lib_base/stringz.h"

tCrc32::tCrc32() {
    BuildTable();
}

void tCrc32::BuildTable() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table_[i] = c;
    }
}

uint32_t tCrc32::Calc(const tString& text) const {
    return CalcBuffer(text.c_str(), text.Length());
}

uint32_t tCrc32::CalcBuffer(const void* bytes, int n) const {
    if (!bytes || n <= 0) return 0xFFFFFFFFu;
    return ~Update(0xFFFFFFFFu, bytes, static_cast<size_t>(n));
}

uint32_t tCrc32::Update(uint32_t reg, const void* bytes, size_t n) const {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < n; ++i) reg = table_[(reg ^ p[i]) & 0xFF] ^ (reg >> 8);
    return reg;
}
