#include "lib_comm/binblock.h"

#include "lib_base/memory.h"

#include <cstring>
#include <utility>

tBinBlock::tBinBlock(const tBinBlock& other)
{
    Assign(other.bytes, other.size);
}

tBinBlock& tBinBlock::operator=(const tBinBlock& other)
{
    if (this != &other) {
        tBinBlock copy(other);
        *this = std::move(copy);
    }
    return *this;
}

tBinBlock::tBinBlock(tBinBlock&& other) noexcept
    : bytes(std::exchange(other.bytes, nullptr)), size(std::exchange(other.size, 0))
{
}

tBinBlock& tBinBlock::operator=(tBinBlock&& other) noexcept
{
    if (this != &other) {
        Clear();
        bytes = std::exchange(other.bytes, nullptr);
        size = std::exchange(other.size, 0);
    }
    return *this;
}

tBinBlock::~tBinBlock()
{
    Clear();
}

void tBinBlock::Resize(uint32_t n)
{
    Clear();
    if (n == 0)
        return;
    bytes = static_cast<uint8_t*>(allocZeroed(static_cast<size_t>(n) + 1));
    size = n;
}

void tBinBlock::Clear()
{
    release(bytes);
    bytes = nullptr;
    size = 0;
}

void tBinBlock::Assign(const void* data, uint32_t n)
{
    Resize(n);
    if (n && data)
        std::memcpy(bytes, data, n);
}
