// The compound fields of the memory streams: string lists, variants and their lists, file lists.
#include "lib_base/memstream.h"

#include "lib_base/assertion.h"
#include "lib_base/bounds.h"
#include "lib_base/fileinfo.h"
#include "lib_base/stringlist.h"
#include "lib_base/tvalue.h"
#include "lib_base/variant.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Runs a read; when it fails the position goes back to where the read began.
template <class F>
void atomically(uint32_t& pos, F&& read) {
    const uint32_t before = pos;
    try {
        read();
    } catch (...) {
        pos = before;
        throw;
    }
}

// C atol of a 32-bit long: out-of-range texts give the nearest limit. Sign-extended to 64 bits.
int64_t atol32(const char* text) {
    errno = 0;
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

} // namespace

// --- string lists -------------------------------------------------------------------------------

int32_t TMemoryStream::ReadListCount(int index, uint32_t entryBytes, const char* failText) {
    const uint32_t before = m_pos;
    const int32_t count = ReadZRInt(index);
    // The bytes after the count: from the position when it was read there, else from behind it.
    uint64_t left = Remaining();
    if (index >= 0) {
        const uint64_t after = static_cast<uint64_t>(index) + 4;
        left = after < m_size ? m_size - after : 0;
    }
    if (count < 0 || static_cast<uint64_t>(count) * entryBytes > left) {
        m_pos = before;
        fail(__LINE__, failText);
    }
    return count;
}

void TMemoryStream::ReadStringList(tStringList& list, int index) {
    atomically(m_pos, [&] {
        // Every text takes at least its NUL.
        const int32_t count = ReadListCount(index, 1, "Invalid ReadStringList");
        // The texts' bytes, NULs included, reserved at once: the list is one block of their size.
        const uint8_t* at = m_data + m_headerSize + m_pos;
        const uint8_t* const end = m_data + m_size;
        size_t bytes = 0;
        for (int32_t i = 0; i < count && at < end; ++i) {
            const auto* nul = static_cast<const uint8_t*>(std::memchr(at, 0, static_cast<size_t>(end - at)));
            const uint8_t* next = nul ? nul + 1 : end;
            bytes += static_cast<size_t>(next - at) + (nul ? 0 : 1);
            at = next;
        }
        if (bytes > 0) list.Reserve(bytes);
        for (int32_t i = 0; i < count; ++i) list.Add(ReadZRString(-1));
    });
}

void TMemoryStream::WriteStringList(const tStringList& list, int index) {
    WriteZRInt(list.Count(), index);
    for (const char* text : list) WriteZRCString(text, -1);
}

// --- variants -----------------------------------------------------------------------------------

void TMemoryStream::ReadZRVariant(tVariant& variant, int index) {
    atomically(m_pos, [&] { readVariant(variant, index, 0); });
}

void TMemoryStream::ReadZRVariantList(tVariantList& list) {
    atomically(m_pos, [&] { readVariantList(list, 0); });
}

void TMemoryStream::readVariant(tVariant& variant, int index, int depth) {
    static const char* const text = "Invalid ReadZRVariant";
    if (index < 0 && Remaining() == 0) fail(__LINE__, text);
    if (depth > MaxVariantDepth) fail(__LINE__, text);
    const char tag = ReadZRChar(index);
    variant.SetType(tag);
    m_objectsRead += tag == 'C' || tag == 'I' || tag == 'A' ? 2 : 1;
    switch (tag) {
    case 'A': readVariantList(variant.List(), depth + 1); break;
    case 'C': variant.String() = ReadZRString(-1); break;
    case 'D': variant.SetDate(ReadZRDatetime(-1)); break;
    case 'I': {
        // Binary text: may hold NULs, so the length comes from the field.
        const int32_t n = ReadZRBinLen(-1);
        if (n < 0 || static_cast<uint32_t>(n) > Remaining() - 4) fail(__LINE__, text);
        // Cut as a text is when a string cannot hold it; the whole field is read all the same.
        const uint8_t* from = m_data + m_headerSize + m_pos + 4;
        const auto kept = static_cast<int>(keptTextBytes(from, static_cast<uint64_t>(n), "binary text length in bytes"));
        tString& s = variant.String();
        char* bytes = s.GetBuffer(kept + 1);
        std::memcpy(bytes, from, static_cast<size_t>(kept));
        s.SetLength(kept);
        m_pos += 4 + static_cast<uint32_t>(n);
        break;
    }
    case 'L': variant.SetLogical(ReadZRBoolean(-1)); break;
    case 'N': variant.SetNumber(ReadZRDouble(-1)); break;
    default: break;
    }
}

void TMemoryStream::readVariantList(tVariantList& list, int depth) {
    // Every variant takes at least its tag byte.
    const int32_t count = ReadListCount(-1, 1, "Invalid ReadZRVariantList");
    for (int32_t i = 0; i < count; ++i) {
        auto item = std::make_unique<tVariant>();
        readVariant(*item, -1, depth);
        list.Add(item.release());
    }
}

void TMemoryStream::WriteZRVariant(const tVariant& variant) {
    char tag = variant.Type();
    if (tag == 'C' && std::memchr(variant.String().c_str(), 0, static_cast<size_t>(variant.String().Length())))
        tag = 'I';
    WriteZRChar(tag, -1);
    switch (tag) {
    case 'A': WriteZRVariantList(variant.List()); break;
    case 'C': WriteZRString(variant.String(), -1); break;
    case 'D': WriteZRDatetime(variant.Double(), -1); break;
    case 'I': WriteZRBin(variant.String().c_str(), variant.String().Length(), -1); break;
    case 'L': WriteZRBoolean(variant.Logical(), -1); break;
    case 'N': WriteZRDouble(variant.Double(), -1); break;
    default: break;
    }
}

void TMemoryStream::WriteZRVariantList(const tVariantList& list) {
    WriteZRInt(list.Count(), -1);
    for (const tVariant* v : list) WriteZRVariant(*v);
}

// --- typed values -------------------------------------------------------------------------------

void TMemoryStream::ReadZRValue(TValue& value, int index) {
    atomically(m_pos, [&] {
        switch (ReadZRChar(index)) {
        case 'C': value.setString(ReadZRString(-1).c_str()); break;
        case 'D': value.setDate(ReadZRDatetime(-1)); break;
        case 'L': value.setBoolean(ReadZRBoolean(-1)); break;
        case 'N': value.setNumeric(ReadZRDouble(-1)); break;
        default: break;
        }
    });
}

void TMemoryStream::WriteZRValue(const TValue& value, int index) {
    const char type = value.type();
    WriteZRChar(type, index);
    switch (type) {
    case 'C': WriteZRCString(value.asString(), -1); break;
    case 'D': WriteZRDatetime(value.asDate(), -1); break;
    case 'L': WriteZRBoolean(value.asBoolean() != 0, -1); break;
    case 'N': WriteZRDouble(value.asNumeric(), -1); break;
    default: break;
    }
}

// --- file lists ---------------------------------------------------------------------------------

void TMemoryStream::WriteFileList(const tFileList& list) {
    char number[16];
    for (const tFileInfo* info : list) {
        WriteZRString(info->name, -1);
        WriteZRInt(info->size, -1);
        // The time travels as the decimal text of its low 32 bits, taken as signed.
        std::snprintf(number, sizeof number, "%ld", static_cast<long>(static_cast<int32_t>(info->time & 0xFFFFFFFF)));
        WriteZRCString(number, -1);
        WriteZRInt(static_cast<int32_t>(info->attributes), -1);
    }
    WriteZRCString("", -1);
}

void TMemoryStream::ReadFileList(tFileList& list) {
    list.Clear();
    atomically(m_pos, [&] {
        for (;;) {
            auto info = std::make_unique<tFileInfo>();
            info->name = ReadZRString(-1);
            if (info->name.IsEmpty()) break;
            info->size = ReadZRInt(-1);
            info->time = atol32(ReadZRString(-1).c_str());
            info->attributes = static_cast<uint32_t>(ReadZRInt(-1));
            list.Add(info.release());
        }
    });
}
