#pragma once
// CRC-32 of the archive format and of the file checks: the standard reflected polynomial
// 0x04C11DB7, register 0xFFFFFFFF at the start, complemented at the end.
#include <cstddef>
#include <cstdint>

class tString;

class tCrc32 {
public:
    tCrc32();

    // The checksum of the string's bytes.
    uint32_t Calc(const tString& text) const;
    // The checksum of n bytes. n = 0 gives 0xFFFFFFFF (the callers compare against that value for
    // an empty input), not the 0 of the usual definition.
    uint32_t CalcBuffer(const void* bytes, int n) const;
    // Piecewise: start the register at 0xFFFFFFFF, feed every piece, complement at the end; the
    // result equals CalcBuffer over the pieces together (callers keep the 0xFFFFFFFF of no bytes).
    uint32_t Update(uint32_t reg, const void* bytes, size_t n) const;
};
