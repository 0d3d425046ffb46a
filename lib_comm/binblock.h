#pragma once
// tBinBlock: a plain binary field record, its bytes and their count. Resizing to n allocates n + 1
// zeroed bytes (the spare last byte keeps a text read into the block terminated) and stores n as
// the size; resizing to 0 and Clear free the bytes. Copies are deep.
#include <cstdint>

class tBinBlock {
public:
    tBinBlock() = default;
    tBinBlock(const tBinBlock& other);
    tBinBlock& operator=(const tBinBlock& other);
    tBinBlock(tBinBlock&& other) noexcept;
    tBinBlock& operator=(tBinBlock&& other) noexcept;
    ~tBinBlock();

    // n bytes, all zero (the old bytes are not kept).
    void Resize(uint32_t n);
    void Clear();
    // Resize(n) and a copy of n bytes of data.
    void Assign(const void* data, uint32_t n);

    uint8_t* bytes = nullptr;
    uint32_t size = 0;
};
