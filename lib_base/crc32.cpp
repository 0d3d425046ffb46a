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
    const auto* p = static_cast<const unsigned char*>(bytes);
    uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < n; ++i) crc = table_[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
