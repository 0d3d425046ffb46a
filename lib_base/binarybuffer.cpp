#include "lib_base/binarybuffer.h"

#include "lib_base/assertion.h"
#include "lib_base/memory.h"

#include <cstring>

namespace {
constexpr const char* Src = "memstream";
}

tBinaryRef::~tBinaryRef() { release(m_data); }

void tBinaryRef::SetBuffer(const void* data, int32_t len) {
    // The new length is the one that must be sane; the old one always is.
    if (len < 0 || len > MaxLength) ThrowAssert(Src, __LINE__, "Invalid binary buffer len");
    uint8_t* bytes = nullptr;
    if (len > 0) {
        bytes = static_cast<uint8_t*>(allocZero(1, static_cast<size_t>(len)));
        if (!bytes) ThrowAssert(Src, __LINE__, "Invalid binary buffer");
        if (data) std::memcpy(bytes, data, static_cast<size_t>(len));
    }
    // Freed only after the copy, so that data may point into the old bytes.
    release(m_data);
    m_data = bytes;
    m_length = len;
}

tBinaryBuffer::tBinaryBuffer(const void* data, int32_t len) {
    auto* ref = new tBinaryRef;
    try {
        ref->SetBuffer(data, len);
    } catch (...) {
        delete ref;
        throw;
    }
    attach(ref);
}

tBinaryBuffer::tBinaryBuffer(const tBinaryBuffer& other) { attach(other.m_ref); }

tBinaryBuffer& tBinaryBuffer::operator=(const tBinaryBuffer& other) {
    attach(other.m_ref);
    return *this;
}

tBinaryBuffer::~tBinaryBuffer() { releaseRef(); }

void tBinaryBuffer::attach(tBinaryRef* ref) {
    if (ref == m_ref) return;
    if (ref) ref->m_refs.fetch_add(1, std::memory_order_relaxed);
    releaseRef();
    m_ref = ref;
}

void tBinaryBuffer::releaseRef() {
    if (m_ref && m_ref->m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_ref;
    m_ref = nullptr;
}
