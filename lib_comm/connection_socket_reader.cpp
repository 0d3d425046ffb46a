#include "lib_comm/connection_socket_reader.h"

#include "lib_base/assertion.h"
#include "lib_base/memstream.h"
#include "lib_base/stringlist.h"
#include "lib_base/variant.h"
#include "lib_comm/binaryfields.h"

#include <memory>

namespace {

constexpr const char* SourceName = "tconnectionsocket";

[[noreturn]] void fail(int line, const char* text)
{
    ThrowAssert(SourceName, line, text, 1);
}

// Bytes of the stream from the start point of a read (the position, or the absolute index) to the
// end of its data.
int64_t bytesFrom(const TMemoryStream& s, int index)
{
    if (index < 0)
        return s.Remaining();
    return static_cast<int64_t>(s.Size()) - index;
}

} // namespace

TConnectionSocketReader::TConnectionSocketReader(TMemoryStream* inbound, TMemoryStream* outbound)
    : m_in(inbound), m_out(outbound)
{
}

void TConnectionSocketReader::SetStreams(TMemoryStream* inbound, TMemoryStream* outbound)
{
    m_in = inbound;
    m_out = outbound;
}

TMemoryStream& TConnectionSocketReader::in() const
{
    if (!m_in)
        fail(__LINE__, "no inbound stream");
    return *m_in;
}

TMemoryStream& TConnectionSocketReader::out() const
{
    if (!m_out)
        fail(__LINE__, "no outbound stream");
    return *m_out;
}

template <class F>
void TConnectionSocketReader::writeAt(int index, F&& write)
{
    if (index < 0) {
        write(out());
        return;
    }
    TMemoryStream part;
    part.SetSwapBytes(out().SwapBytes());
    write(part);
    out().Write(part.Data(), static_cast<int>(part.Size()), index);
}

template <class F>
void TConnectionSocketReader::readAt(int index, F&& read)
{
    TMemoryStream& s = in();
    if (index < 0) {
        read(s);
        return;
    }
    if (static_cast<uint32_t>(index) < s.HeaderSize() || static_cast<uint32_t>(index) > s.Size())
        fail(__LINE__, "Invalid field index");
    const uint32_t saved = s.Tell();
    s.Seek(static_cast<uint32_t>(index) - s.HeaderSize());
    try {
        read(s);
    } catch (...) {
        s.Seek(saved);
        throw;
    }
    s.Seek(saved);
}

// Fixed-width fields go straight to the stream operation of the same name.
#define LF_FIXED_FIELD(Name, Type)                                                                   \
    void TConnectionSocketReader::Read##Name(Type& value, int index) { value = in().Read##Name(index); } \
    void TConnectionSocketReader::Write##Name(Type value, int index) { out().Write##Name(value, index); }

LF_FIXED_WIDTH_FIELDS(LF_FIXED_FIELD)
LF_FIXED_FIELD(ZRBoolean, bool)
#undef LF_FIXED_FIELD

int32_t TConnectionSocketReader::ReadZRBinLen(int index)
{
    return in().ReadZRBinLen(index);
}

int32_t TConnectionSocketReader::ReadZRBinData(void* buffer, int32_t bufferSize, int index)
{
    return in().ReadZRBinData(buffer, bufferSize, index);
}

void TConnectionSocketReader::WriteZRBin(const void* data, int32_t length, int index)
{
    out().WriteZRBin(data, length, index);
}

void TConnectionSocketReader::ReadZRString(tString& value, int index)
{
    value = in().ReadZRString(index);
}

void TConnectionSocketReader::WriteZRCString(const char* text, int index)
{
    out().WriteZRCString(text, index);
}

void TConnectionSocketReader::WriteZRString(const tString& value, int index)
{
    // A String field ends at its first zero byte, which is where the server's reading stops: a text
    // holding raw bytes (a key part, a signature) is sent up to that byte, so that the fields after
    // it keep their place instead of taking the rest of its bytes.
    out().WriteZRCString(value.c_str(), index);
}

void TConnectionSocketReader::WriteStringArray(const tStringList& list)
{
    out().WriteStringList(list, -1);
}

void TConnectionSocketReader::ReadStringList(tStringList& list)
{
    in().ReadStringList(list, -1);
}

// Whole field at the index, position kept: the stream itself puts only a positioned value's letter there.
void TConnectionSocketReader::ReadZRValue(TValue& value, int index)
{
    readAt(index, [&](TMemoryStream& s) { s.ReadZRValue(value, -1); });
}

void TConnectionSocketReader::WriteZRValue(const TValue& value, int index)
{
    writeAt(index, [&](TMemoryStream& s) { s.WriteZRValue(value, -1); });
}

void TConnectionSocketReader::ReadBinaryBuffer(tBinBlock& block, int index)
{
    TMemoryStream& s = in();
    const int32_t n = s.ReadZRBinLen(index);
    // The length comes from the wire: check it against the bytes that are there before sizing the
    // block to it.
    if (n < 0 || n > bytesFrom(s, index) - 4)
        fail(__LINE__, "Invalid ReadZRBinData");
    block.Resize(static_cast<uint32_t>(n));
    uint8_t none = 0;
    s.ReadZRBinData(block.bytes ? block.bytes : &none, n, index);
}

void TConnectionSocketReader::WriteBinaryBuffer(const tBinBlock& block, int index)
{
    out().WriteZRBin(block.bytes, static_cast<int32_t>(block.size), index);
}

void TConnectionSocketReader::ReadZRStream(TMemoryStream& stream, int index)
{
    TMemoryStream& s = in();
    const int64_t n = bytesFrom(s, index);
    stream.Clear();
    if (n <= 0)
        return;
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[static_cast<size_t>(n)]);
    const int got = s.Read(bytes.get(), static_cast<int>(n), index);
    stream.Write(bytes.get(), got, -1);
    stream.Seek(0);
}

void TConnectionSocketReader::WriteZRStream(const TMemoryStream& stream, int index)
{
    if (stream.Size() > 0)
        out().Write(stream.Data(), static_cast<int>(stream.Size()), index);
}

void TConnectionSocketReader::ReadBinaryBufferList(tBinaryList& list, int index)
{
    readAt(index, [&](TMemoryStream& s) {
        // Every block takes at least its length word.
        const int32_t count = s.ReadListCount(-1, 4, "Invalid ReadBinaryBufferList");
        for (int32_t i = 0; i < count; ++i) {
            auto buffer = std::make_unique<tBinaryBuffer>();
            s.ReadBinaryBuffer(*buffer, -1);
            list.Add(buffer.release());
        }
    });
}

void TConnectionSocketReader::WriteBinaryBufferList(const tBinaryList& list, int index)
{
    writeAt(index, [&](TMemoryStream& s) {
        s.WriteZRInt(list.Count(), -1);
        for (tBinaryBuffer* buffer : list) {
            if (buffer && buffer->HasBlock())
                s.WriteZRBin(buffer->Data(), buffer->Length(), -1);
            else
                s.WriteZRBin(nullptr, 0, -1);
        }
    });
}

void TConnectionSocketReader::ReadZRVariant(tVariant& value, int index)
{
    in().ReadZRVariant(value, index);
}

void TConnectionSocketReader::WriteZRVariant(const tVariant& value, int index)
{
    writeAt(index, [&](TMemoryStream& s) { s.WriteZRVariant(value); });
}

void TConnectionSocketReader::ReadZRVariantList(tVariantList& list, int index)
{
    readAt(index, [&](TMemoryStream& s) { s.ReadZRVariantList(list); });
}

void TConnectionSocketReader::WriteZRVariantList(const tVariantList& list, int index)
{
    writeAt(index, [&](TMemoryStream& s) { s.WriteZRVariantList(list); });
}
