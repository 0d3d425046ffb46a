#pragma once
// Binary fields: tBinaryBuffer is a handle on a shared, reference-counted tBinaryRef block.
// Copies of a buffer share the block; the last release deletes it. Counts are atomic, so buffers
// may travel between threads (one buffer object is still used by one thread at a time).
#include "lib_base/list.h"

#include <atomic>
#include <cstdint>

class tBinaryRef {
public:
    // The largest block a binary field may carry.
    static constexpr int32_t MaxLength = 2097152;

    tBinaryRef() = default;
    tBinaryRef(const tBinaryRef&) = delete;
    tBinaryRef& operator=(const tBinaryRef&) = delete;
    virtual ~tBinaryRef();

    // Replaces the bytes: len must lie in 0..MaxLength ("Invalid binary buffer len"); len 0 leaves
    // no bytes; otherwise len zeroed bytes ("Invalid binary buffer" when the allocation fails) with
    // a copy of data when given. data may point into the current bytes.
    void SetBuffer(const void* data, int32_t len);

    uint8_t* Data() { return m_data; }
    const uint8_t* Data() const { return m_data; }
    int32_t Length() const { return m_length; }
    int32_t RefCount() const { return m_refs.load(std::memory_order_relaxed); }

private:
    friend class tBinaryBuffer;
    uint8_t* m_data = nullptr;
    int32_t m_length = 0;
    std::atomic<int32_t> m_refs{0};
};

class tBinaryBuffer {
public:
    // No block.
    tBinaryBuffer() = default;
    // A new block holding a copy of len bytes of data (zeros when data is null).
    tBinaryBuffer(const void* data, int32_t len);
    tBinaryBuffer(const tBinaryBuffer& other);
    tBinaryBuffer& operator=(const tBinaryBuffer& other);
    virtual ~tBinaryBuffer();

    // Releases the current block (deleted when this was its last holder) and shares ref (may be
    // null).
    void attach(tBinaryRef* ref);

    tBinaryRef* Ref() const { return m_ref; }
    bool HasBlock() const { return m_ref != nullptr; }
    // The block's bytes and length; null and 0 without a block.
    const uint8_t* Data() const { return m_ref ? m_ref->Data() : nullptr; }
    int32_t Length() const { return m_ref ? m_ref->Length() : 0; }

private:
    void releaseRef();

    tBinaryRef* m_ref = nullptr;
};

// A list of binary fields that owns its buffers.
class tBinaryList : public tAutoArray<tBinaryBuffer> {};
