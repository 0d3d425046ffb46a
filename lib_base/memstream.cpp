#include "lib_base/memstream.h"

#include "lib_base/appseam.h"
#include "lib_base/assertion.h"
#include "lib_base/binarybuffer.h"
#include "lib_base/bounds.h"
#include "lib_base/memory.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr const char* Src = "memstream";
// Capacities from here on would not fit the block's 32-bit fields once grown by half.
constexpr uint64_t CapacityLimit = 0xAAAAAAAAull;

// The index of a field's second part (after its length word): sequential stays sequential.
int shifted(int index, int by) {
    if (index < 0) return -1;
    if (index > 0x7FFFFFFF - by) ThrowAssert(Src, __LINE__, "Memory Unlink Error!");
    return index + by;
}

template <size_t N>
void reverseBytes(uint8_t (&b)[N]) {
    std::reverse(b, b + N);
}

} // namespace

void TMemoryStream::fail(int line, const char* text) { ThrowAssert(Src, line, text, 0); }

uint64_t TMemoryStream::keptTextBytes(const uint8_t* bytes, uint64_t length, const char* what) {
    if (length <= static_cast<uint64_t>(lfbounds::kMaxTextBytes)) return length;
    uint64_t kept = lfbounds::kMaxTextBytes;
    // In UTF-8 the cut goes before the character the first byte left out belongs to (at most three
    // bytes back: a longer run of continuation bytes is no character anyway).
    if (threadCodePage() == CodePageUtf8)
        for (int back = 0; back < 3 && kept > 0 && (bytes[kept] & 0xC0) == 0x80; ++back) --kept;
    lfbounds::logBounded("TMemoryStream", what, static_cast<int64_t>(length), static_cast<int64_t>(kept));
    return kept;
}

// --- block and sizes --------------------------------------------------------------------------

TMemoryStream::TMemoryStream(uint32_t headerSize) : m_headerSize(headerSize) {
    m_data = static_cast<uint8_t*>(allocZeroed(2));
    m_capacity = 1;
    SetSize(headerSize);
}

TMemoryStream::~TMemoryStream() { release(m_data); }

uint32_t TMemoryStream::Remaining() const {
    const uint64_t at = static_cast<uint64_t>(m_headerSize) + m_pos;
    return at < m_size ? static_cast<uint32_t>(m_size - at) : 0;
}

void TMemoryStream::SetCapacity(uint32_t n, bool exact) {
    if (!m_data) fail(__LINE__, nullptr);
    if (m_capacity >= n) return;
    if (n >= CapacityLimit) fail(__LINE__, "Memory Unlink Error!");
    uint64_t grown = n;
    if (!exact) {
        grown = (grown / 512 + 1) * 512;
        grown += grown / 2;
        // Near the limit the half added would wrap 32 bits and give a block smaller than asked.
        if (grown > 0xFFFFFFFEull) fail(__LINE__, "Memory Unlink Error!");
    }
    // Only the bytes in use move. The rest is never read before it is written: a larger size
    // zero-fills what it adds (SetSize, a write beyond the end), so the new space is left as it is.
    auto* block = static_cast<uint8_t*>(allocate(static_cast<size_t>(grown) + 1));
    adviseLargeBlock(block, static_cast<size_t>(grown) + 1);
    std::memcpy(block, m_data, m_size);
    block[grown] = 0;
    release(m_data);
    m_data = block;
    m_capacity = static_cast<uint32_t>(grown);
}

void TMemoryStream::SetSize(uint32_t n, bool exact) {
    if (exact || m_capacity < n) SetCapacity(n, exact);
    if (n > m_size) std::memset(m_data + m_size, 0, n - m_size);
    m_size = n;
    const uint32_t data = m_size > m_headerSize ? m_size - m_headerSize : 0;
    if (m_pos > data) m_pos = data;
}

void TMemoryStream::Clear() { SetSize(m_headerSize); }

uint8_t* TMemoryStream::WritableBlock(uint32_t n) {
    if (m_capacity < n) SetCapacity(n, true);
    m_size = n;
    const uint32_t data = m_size > m_headerSize ? m_size - m_headerSize : 0;
    if (m_pos > data) m_pos = data;
    return m_data;
}

uint32_t TMemoryStream::growTo(uint64_t end) {
    if (end >= CapacityLimit) fail(__LINE__, "Memory Unlink Error!");
    const uint32_t n = static_cast<uint32_t>(end);
    if (m_capacity < n) SetCapacity(n, false);
    return n;
}

void TMemoryStream::Seek(uint32_t pos) {
    const uint32_t data = m_size > m_headerSize ? m_size - m_headerSize : 0;
    m_pos = std::min(pos, data);
}

int TMemoryStream::FindByte(uint8_t value, int index) const {
    const uint64_t start = index < 0 ? static_cast<uint64_t>(m_headerSize) + m_pos : static_cast<uint64_t>(index);
    if (start >= m_size) return -1;
    const void* hit = std::memchr(m_data + start, value, m_size - start);
    return hit ? static_cast<int>(static_cast<const uint8_t*>(hit) - (m_data + start)) : -1;
}

// --- raw bytes ----------------------------------------------------------------------------------

int TMemoryStream::Read(void* buffer, int len, int index) {
    if (len <= 0) return 0;
    if (index < 0) {
        const uint32_t n = std::min(static_cast<uint32_t>(len), Remaining());
        if (n) std::memcpy(buffer, m_data + m_headerSize + m_pos, n);
        m_pos += n;
        return static_cast<int>(n);
    }
    const uint32_t at = static_cast<uint32_t>(index);
    if (at >= m_size) return 0;
    const uint32_t n = std::min(static_cast<uint32_t>(len), m_size - at);
    std::memcpy(buffer, m_data + at, n);
    return static_cast<int>(n);
}

int TMemoryStream::Write(const void* buffer, int len, int index) {
    if (len <= 0) return 0;
    if (index < 0) {
        put(buffer, static_cast<uint32_t>(len));
        return len;
    }
    putAt(buffer, static_cast<uint32_t>(len), static_cast<uint64_t>(index));
    return len;
}

void TMemoryStream::putAt(const void* data, uint32_t len, uint64_t at) {
    const uint64_t end = at + len;
    std::unique_ptr<uint8_t[]> own;
    if (end > m_size) {
        // Bytes taken from this stream's own block must survive its growth.
        const auto* p = static_cast<const uint8_t*>(data);
        if (p && p >= m_data && p <= m_data + m_capacity) {
            own.reset(new uint8_t[len]);
            std::memcpy(own.get(), p, len);
            data = own.get();
        }
        const uint32_t n = growTo(end);
        if (at > m_size) std::memset(m_data + m_size, 0, static_cast<size_t>(at - m_size));
        m_size = n;
    }
    if (data) std::memmove(m_data + at, data, len);
    else std::memset(m_data + at, 0, len);
}

void TMemoryStream::put(const void* data, uint32_t len) {
    const uint64_t at = static_cast<uint64_t>(m_headerSize) + m_pos;
    const uint64_t end = at + len;
    // The common case: appending within the block.
    if (data && end <= m_capacity && at <= m_size) {
        std::memmove(m_data + at, data, len);
        if (end > m_size) m_size = static_cast<uint32_t>(end);
    } else {
        putAt(data, len, at);
    }
    m_pos += len;
}

// --- fixed-width fields -------------------------------------------------------------------------

template <class T>
T TMemoryStream::readFixed(int index, const char* failText) {
    uint8_t b[sizeof(T)] = {};
    if (index < 0) {
        if (Remaining() < sizeof(T)) fail(__LINE__, failText);
        std::memcpy(b, m_data + m_headerSize + m_pos, sizeof(T));
        m_pos += sizeof(T);
    } else {
        // Not checked: bytes beyond the data read as zero.
        const uint64_t at = static_cast<uint64_t>(index);
        if (at < m_size) std::memcpy(b, m_data + at, std::min<uint64_t>(sizeof(T), m_size - at));
    }
    if constexpr (sizeof(T) > 1) {
        if (m_swap) reverseBytes(b);
    }
    T value;
    std::memcpy(&value, b, sizeof(T));
    return value;
}

template <class T>
void TMemoryStream::writeFixed(T value, int index) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    if constexpr (sizeof(T) > 1) {
        if (m_swap) reverseBytes(b);
    }
    if (index < 0) put(b, sizeof(T));
    else Write(b, sizeof(T), index);
}

#define LF_FIXED_FIELD(Name, Type)                                                                   \
    Type TMemoryStream::slowRead##Name(int index) { return readFixed<Type>(index, "Invalid Read" #Name); } \
    void TMemoryStream::slowWrite##Name(Type value, int index) { writeFixed<Type>(value, index); }

LF_FIXED_WIDTH_FIELDS(LF_FIXED_FIELD)
LF_FIXED_FIELD(ZRint16, int16_t)
#undef LF_FIXED_FIELD

// The 8-byte integers share the failure texts of their 4-byte siblings.
int64_t TMemoryStream::ReadZRInt64(int index) { return readFixed<int64_t>(index, "Invalid ReadZRInt"); }
uint64_t TMemoryStream::ReadZRUint64(int index) { return readFixed<uint64_t>(index, "Invalid ReadZRUint"); }
void TMemoryStream::WriteZRInt64(int32_t value, int index) { writeFixed<int64_t>(value, index); }
void TMemoryStream::WriteZRInt64(int64_t value, int index) { writeFixed<int64_t>(value, index); }
void TMemoryStream::WriteZRUint64(uint64_t value, int index) { writeFixed<uint64_t>(value, index); }

bool TMemoryStream::slowReadZRBoolean(int index) { return readFixed<uint8_t>(index, "Invalid ReadZRBoolean") != 0; }
void TMemoryStream::slowWriteZRBoolean(bool value, int index) { writeFixed<uint8_t>(value ? 1 : 0, index); }

// --- binary fields ------------------------------------------------------------------------------

int32_t TMemoryStream::ReadZRBinLen(int index) {
    const int32_t n = readFixed<int32_t>(index, "Invalid ReadZRBinLen");
    if (index < 0) m_pos -= 4;
    return n;
}

int32_t TMemoryStream::ReadZRBinData(void* buffer, int32_t bufferSize, int index) {
    const char* text = "Invalid ReadZRBinData";
    const int32_t n = readFixed<int32_t>(index, text);
    // The bytes that follow the length word.
    uint64_t after = 0;
    if (index < 0) {
        after = Remaining();
    } else if (static_cast<uint64_t>(index) + 4 < m_size) {
        after = m_size - (static_cast<uint64_t>(index) + 4);
    }
    if (n < 0 || n > bufferSize || static_cast<uint64_t>(n) > after) {
        if (index < 0) m_pos -= 4;
        fail(__LINE__, text);
    }
    if (n == 0) return 0;
    if (index < 0) {
        std::memcpy(buffer, m_data + m_headerSize + m_pos, static_cast<size_t>(n));
        m_pos += static_cast<uint32_t>(n);
    } else {
        std::memcpy(buffer, m_data + index + 4, static_cast<size_t>(n));
    }
    return n;
}

void TMemoryStream::WriteZRBin(const void* data, int32_t len, int index) {
    if (len < 0) fail(__LINE__, "Invalid negative buffer size on TMemoryStream::WriteZRBin");
    if (index < 0) {
        writeFixed<int32_t>(len, -1);
        put(data, static_cast<uint32_t>(len));
    } else {
        writeFixed<int32_t>(len, index);
        Write(data, len, shifted(index, 4));
    }
}

void TMemoryStream::WriteBinaryBuffer(const tBinaryBuffer& buffer, int index) {
    WriteZRBin(buffer.Data(), buffer.Length(), index);
}

void TMemoryStream::ReadBinaryBuffer(tBinaryBuffer& buffer, int index) {
    const char* text = "Invalid ReadBinaryBuffer";
    ++m_objectsRead;
    const uint32_t before = m_pos;
    const int32_t n = readFixed<int32_t>(index, text);
    if (index < 0) m_pos = before;
    const uint64_t start = index < 0 ? static_cast<uint64_t>(m_headerSize) + m_pos + 4 : static_cast<uint64_t>(index) + 4;
    const uint64_t after = start < m_size ? m_size - start : 0;
    // Checked before anything is allocated: the block holds n + 1 bytes.
    if (n < 0 || static_cast<uint64_t>(n) > after || n >= tBinaryRef::MaxLength) fail(__LINE__, text);
    auto ref = std::make_unique<tBinaryRef>();
    ref->SetBuffer(nullptr, n + 1);
    ReadZRBinData(ref->Data(), n + 1, index);
    buffer.attach(ref.release());
}

void TMemoryStream::WriteZRShortBin(const void* data, int len, int index) {
    if (len < 0) fail(__LINE__, "Invalid negative buffer size on TMemoryStream::WriteZRShortBin");
    const uint8_t n = static_cast<uint8_t>(len % 256);
    WriteZRByte(n, index);
    if (n == 0) return;
    if (index < 0) put(data, n);
    else Write(data, n, shifted(index, 1));
}

uint8_t TMemoryStream::ReadZRShortBinLen(int index) { return ReadZRByte(index); }

int TMemoryStream::ReadZRShortBinData(void* buffer, int len, int index) {
    if (len <= 0) return 0;
    return Read(buffer, len % 256, index);
}

// --- texts --------------------------------------------------------------------------------------

void TMemoryStream::emptyScratch() {
    // Keeps the scratch block for the next text unless a caller still shares it.
    if (m_scratch.RefCount() == 1) m_scratch.SetLength(0);
    else m_scratch = tString();
}

const tString& TMemoryStream::ReadZRString(int index) {
    if (Remaining() == 0) fail(__LINE__, "Invalid TMemoryStream::ReadZRString");
    emptyScratch();
    const uint64_t start = index < 0 ? static_cast<uint64_t>(m_headerSize) + m_pos : static_cast<uint64_t>(index);
    const uint64_t avail = start < m_size ? m_size - start : 0;
    const void* nul = avail ? std::memchr(m_data + start, 0, static_cast<size_t>(avail)) : nullptr;
    const uint64_t e = nul ? static_cast<uint64_t>(static_cast<const uint8_t*>(nul) - (m_data + start)) : avail;
    if (e > Remaining()) fail(__LINE__, "Invalid String Len TMemoryStream::ReadZRString");
    if (e > 0) {
        // A text longer than a string holds keeps its longest start that fits; the field is still
        // read to its end, so the fields after it stay in place.
        const uint64_t kept = keptTextBytes(m_data + start, e, "text length in bytes");
        char* text = m_scratch.GetBuffer(static_cast<int>(kept) + 1);
        std::memcpy(text, m_data + start, static_cast<size_t>(kept));
        m_scratch.SetLength(static_cast<int>(kept));
    }
    if (index < 0) m_pos += static_cast<uint32_t>(std::min<uint64_t>(e + 1, Remaining()));
    return m_scratch;
}

void TMemoryStream::WriteZRCString(const char* text, int index) {
    static const char nul = 0;
    if (!text) text = &nul;
    const size_t n = std::strlen(text) + 1;
    if (n > 0x7FFFFFFF) fail(__LINE__, "Memory Unlink Error!");
    if (index < 0) put(text, static_cast<uint32_t>(n));
    else Write(text, static_cast<int>(n), index);
}

void TMemoryStream::WriteZRString(const tString& text, int index) {
    // The text's own terminator goes with it.
    if (index < 0) put(text.c_str(), static_cast<uint32_t>(text.Length()) + 1);
    else Write(text.c_str(), text.Length() + 1, index);
}

void TMemoryStream::WriteZRText(const tString& text, int index) {
    if (index < 0) put(text.c_str(), static_cast<uint32_t>(text.Length()));
    else Write(text.c_str(), text.Length(), index);
}

void TMemoryStream::WriteZRPString(const char* text, int index) {
    const size_t n = text ? std::strlen(text) : 0;
    if (n > 254) fail(__LINE__, "Incompatible string size.");
    WriteZRByte(static_cast<uint8_t>(n), index);
    if (n == 0) return;
    if (index < 0) put(text, static_cast<uint32_t>(n));
    else Write(text, static_cast<int>(n), shifted(index, 1));
}

void TMemoryStream::WriteZRPString(const tString& text, int index) { WriteZRPString(text.c_str(), index); }

const tString& TMemoryStream::ReadZRPString(int index) {
    emptyScratch();
    if (index < 0) {
        const uint32_t left = Remaining();
        if (left == 0 || left - 1 < m_data[m_headerSize + m_pos]) fail(__LINE__, "Invalid ReadZRPString");
    }
    const uint8_t n = ReadZRByte(index);
    if (n > 0) {
        char* text = m_scratch.GetBuffer(n + 1);
        const int got = Read(text, n, shifted(index, 1));
        m_scratch.SetLength(got);
    }
    return m_scratch;
}

// --- whole streams ------------------------------------------------------------------------------

void TMemoryStream::WriteStream(const TMemoryStream* other) {
    const uint32_t count = other ? other->Size() : 0;
    writeFixed<uint32_t>(count, -1);
    if (count) put(other->Data(), count);
}

void TMemoryStream::ReadStream(TMemoryStream* other) {
    const uint32_t count = readFixed<uint32_t>(-1, "Invalid ReadZRUint");
    if (!other) return;
    if (other == this || count > Remaining()) {
        m_pos -= 4;
        fail(__LINE__, "Invalid ReadStream");
    }
    const uint8_t* from = m_data + m_headerSize + m_pos;
    const uint32_t header = other->HeaderSize();
    if (count) other->Write(from, static_cast<int>(count), 0);
    // A pack shorter than its header keeps a header of zeros.
    if (count < header) other->Write(nullptr, static_cast<int>(header - count), static_cast<int>(count));
    other->SetSize(std::max(count, header));
    other->Seek(0);
    m_pos += count;
}

// --- packs ----------------------------------------------------------------------------------------

TMsgPack::TMsgPack() : TMemoryStream(HeaderBytes) {}

int TMsgPack::Write(const void* buffer, int len, int index) {
    if (index >= 0 && static_cast<uint32_t>(index) < HeaderBytes) m_headerChanged = 1;
    return TMemoryStream::Write(buffer, len, index);
}

void TMsgPack::SwapBlocks(TMsgPack& other) {
    std::swap(m_data, other.m_data);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_size, other.m_size);
    m_pos = other.m_pos = 0;
    m_headerChanged = other.m_headerChanged = 1;
}

void TMsgPack::refreshHeader() {
    if (!m_headerChanged) return;
    m_objectId = ReadZRHandleC(0);
    m_msgCode = ReadZRMsg(2);
    m_headerChanged = 0;
}

uint16_t TMsgPack::ObjectId() {
    refreshHeader();
    return m_objectId;
}

uint16_t TMsgPack::MsgCode() {
    refreshHeader();
    return m_msgCode;
}

TDataPack::TDataPack() : TMemoryStream(HeaderBytes) {
    SetSize(4096);
    Clear();
}
