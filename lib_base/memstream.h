#pragma once
// Byte streams and the typed field encoding of the protocol.
//
// TMemoryStream is a growable byte block with a reserved header area and a read/write position
// counted from the end of the header. Its typed operations are the wire format of every message
// field: fixed widths, little-endian unless the swap flag is set (then every 2-, 4- and 8-byte
// value is byte-reversed), texts NUL-terminated, binaries behind an int32 length.
//
// Addressing: every read and write takes an index last. -1 is sequential: the operation works at
// header size + position and advances the position. An index >= 0 is an absolute offset from the
// start of the stream (header included) and leaves the position alone.
//
// Failures are assertions (tAssertException, source "memstream"). A sequential typed read with
// fewer bytes left than it needs raises "Invalid <operation>" (for example "Invalid ReadZRInt") and
// consumes nothing; positioned typed reads are not checked, but never copy bytes that do not
// exist: missing bytes read as zero. Lengths and counts from the wire are checked against the bytes
// that remain before anything is allocated.
//
// TMsgPack: the pack of one message, 4-byte header (object id at 0, message code at 2).
// TDataPack: the transport pack, 6-byte header, room for 4,096 bytes reserved at construction.
#include "lib_base/stringz.h"

#include <cstdint>
#include <cstring>

class tBinaryBuffer;
class tStringList;
class tVariant;
class tVariantList;
class tFileList;
class TValue;

// The fixed-width fields every typed reader and writer has (name, type), for code that handles them
// all alike; ZRint16 and ZRBoolean are the streams' own besides.
#define LF_FIXED_WIDTH_FIELDS(X)                                                                      \
    X(ZRHandleC, uint16_t) X(ZRHandleF, uint32_t) X(ZRHandleT, uint32_t) X(ZRHandleW, uint32_t)       \
    X(ZRMsg, uint16_t) X(ZRInt, int32_t) X(ZRUint, uint32_t) X(ZRUint16, uint16_t)                    \
    X(ZRColor, uint32_t) X(ZRChar, char) X(ZRDatetime, double) X(ZRDouble, double)                    \
    X(ZRDbgact, uint8_t) X(ZRDbgenv, uint8_t) X(ZRCoords, int16_t) X(ZRByte, uint8_t)                  \
    X(ZRkeyCode, uint16_t) X(ZrWord, uint16_t) X(ZrFileTime, uint64_t)

class TMemoryStream {
public:
    // Bytes 0 .. headerSize - 1 exist from the start and are zero.
    explicit TMemoryStream(uint32_t headerSize = 0);
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;
    virtual ~TMemoryStream();

    // Raw bytes. Read copies what exists (at most len) and returns the count; Write grows the stream
    // as needed and returns len (a null buffer writes zeros).
    virtual int Read(void* buffer, int len, int index = -1);
    virtual int Write(const void* buffer, int len, int index = -1);
    // Position := min(pos, size - header size).
    virtual void Seek(uint32_t pos);
    virtual uint32_t Tell() const { return m_pos; }

    // Fixed-width fields. The common case - sequential, native byte order, within the data (reads)
    // or the block (writes) - is inline; every other case (a positioned field, swapped bytes, a
    // growth, a short read and its failure) goes to the out-of-line operation of the same field.
#define LF_FIXED_FIELD(Name, Type)                                                                   \
    Type Read##Name(int index = -1) {                                                                \
        Type value;                                                                                  \
        return readFast(value, index) ? value : slowRead##Name(index);                               \
    }                                                                                                \
    void Write##Name(Type value, int index = -1) {                                                   \
        if (!writeFast(value, index)) slowWrite##Name(value, index);                                 \
    }
    LF_FIXED_WIDTH_FIELDS(LF_FIXED_FIELD)
    LF_FIXED_FIELD(ZRint16, int16_t)
#undef LF_FIXED_FIELD
    int64_t ReadZRInt64(int index = -1);
    // The 32-bit value sign-extended: -2 goes out as FE FF FF FF FF FF FF FF.
    void WriteZRInt64(int32_t value, int index = -1);
    void WriteZRInt64(int64_t value, int index = -1);
    uint64_t ReadZRUint64(int index = -1);
    void WriteZRUint64(uint64_t value, int index = -1);
    bool ReadZRBoolean(int index = -1) {
        uint8_t value;
        return readFast(value, index) ? value != 0 : slowReadZRBoolean(index);
    }
    void WriteZRBoolean(bool value, int index = -1) {
        if (!writeFast<uint8_t>(value ? 1 : 0, index)) slowWriteZRBoolean(value, index);
    }

    // Lists and compound fields (variants and lists are always read sequentially after their
    // first field). A failed read puts the position back; items read before the failure stay in
    // the list.
    // The int32 count (at index) of a list whose entries each take at least `entryBytes` bytes of
    // what follows the count. The count is judged by the bytes left, never by a fixed number: one
    // those bytes cannot hold (or a negative one) raises `failText` - the stream and its writer are
    // no longer in step - and the position goes back. What a count that fits may become is the
    // reader's own bound (a control keeps the entries it can show).
    int32_t ReadListCount(int index, uint32_t entryBytes, const char* failText);
    // int32 count (at index), then the texts; the list is not cleared first.
    virtual void ReadStringList(tStringList& list, int index = -1);
    // int32 count (at index), then every text with its NUL.
    virtual void WriteStringList(const tStringList& list, int index = -1);
    // One-letter tag, then the value: 'A' list, 'C' text, 'D' date, 'I' binary text (comes back
    // as 'C'), 'L' logical, 'N' number; other letters carry nothing. Nesting of lists is limited to
    // MaxVariantDepth levels.
    virtual void ReadZRVariant(tVariant& variant, int index = -1);
    // A 'C' variant whose text holds a NUL goes out as 'I'.
    virtual void WriteZRVariant(const tVariant& variant);
    // int32 count, then the variants, appended to the list.
    virtual void ReadZRVariantList(tVariantList& list);
    virtual void WriteZRVariantList(const tVariantList& list);
    // int32 length, then the bytes; a buffer without block writes length 0.
    virtual void WriteBinaryBuffer(const tBinaryBuffer& buffer, int index = -1);
    // Gives the buffer a new block of n + 1 bytes (the last one zero) holding the field's n bytes.
    virtual void ReadBinaryBuffer(tBinaryBuffer& buffer, int index = -1);
    // Per entry: name, size (int32), time as decimal text of its low 32 bits, attributes (int32);
    // then an empty name.
    virtual void WriteFileList(const tFileList& list);
    // Clears the list, then reads entries until an empty name.
    virtual void ReadFileList(tFileList& list);

    // Typed value: its type letter, then 'C' text with NUL, 'D' date or 'N' number (8-byte
    // doubles), 'L' one byte; any other letter ('U') stands alone. A read of another letter consumes
    // only the letter and leaves the value alone.
    virtual void ReadZRValue(TValue& value, int index = -1);
    virtual void WriteZRValue(const TValue& value, int index = -1);

    // Binary fields: int32 length, then the bytes.
    // The length of the next binary field; a sequential call does not consume it.
    virtual int32_t ReadZRBinLen(int index = -1);
    // Reads the length n and n bytes into buffer, which holds bufferSize bytes; returns n. A
    // negative n, or one beyond the bytes that remain or beyond bufferSize, raises
    // "Invalid ReadZRBinData" and consumes nothing.
    virtual int32_t ReadZRBinData(void* buffer, int32_t bufferSize, int index = -1);
    virtual void WriteZRBin(const void* data, int32_t len, int index = -1);

    // Texts. The string reads fill the stream's scratch string and return it; it stays valid until
    // the next string read on this stream (copy it to keep it). A text longer than a string holds
    // (lfbounds::kMaxTextBytes) is cut to its longest start that fits - in UTF-8 before a whole
    // character - with one line in the client log; the field is read to its end all the same.
    virtual const tString& ReadZRString(int index = -1);
    // Text and NUL; a null text writes one NUL.
    virtual void WriteZRCString(const char* text, int index = -1);
    virtual void WriteZRString(const tString& text, int index = -1);
    // The bytes without NUL.
    virtual void WriteZRText(const tString& text, int index = -1);
    // Short binaries: one length byte (len mod 256), then that many bytes.
    virtual void WriteZRShortBin(const void* data, int len, int index = -1);
    virtual uint8_t ReadZRShortBinLen(int index = -1);
    // Raw Read of len mod 256 bytes; returns the count copied.
    virtual int ReadZRShortBinData(void* buffer, int len, int index = -1);
    // Pascal strings: one length byte, then up to 254 bytes ("Incompatible string size." above).
    virtual void WriteZRPString(const char* text, int index = -1);
    virtual void WriteZRPString(const tString& text, int index = -1);
    virtual const tString& ReadZRPString(int index = -1);

    // Growth: the capacity never shrinks; unless exact, a new capacity is the next multiple of 512
    // above n plus half of it (768 -> 1,536 for 769 bytes).
    void SetCapacity(uint32_t n, bool exact = false);
    // Size := n (header included), growing the block when needed; bytes a larger size adds are zero.
    void SetSize(uint32_t n, bool exact = false);
    // Back to the header: keeps the header bytes and the block.
    void Clear();
    // Size := n (header included, the block grown to exactly n when smaller) without touching the
    // bytes: the caller writes all n of them (a receive or an inflate straight into the stream).
    uint8_t* WritableBlock(uint32_t n);
    // Offset from the start point (position, or the absolute index) of the first data byte equal
    // to value; -1 when none.
    int FindByte(uint8_t value, int index = -1) const;
    // uint32 count = the other stream's whole size, then its bytes (a null stream: count 0).
    void WriteStream(const TMemoryStream* other);
    // uint32 count, then count bytes copied to offset 0 of other, whose size becomes the count (at
    // least its header size). A count beyond the bytes that remain raises "Invalid ReadStream" and
    // consumes nothing. A null other consumes only the count.
    void ReadStream(TMemoryStream* other);

    uint32_t Size() const { return m_size; }
    uint32_t Capacity() const { return m_capacity; }
    uint32_t HeaderSize() const { return m_headerSize; }
    // Bytes after the position.
    uint32_t Remaining() const;
    // The whole stream, header included (Size() bytes).
    const uint8_t* Data() const { return m_data; }
    bool SwapBytes() const { return m_swap != 0; }
    void SetSwapBytes(bool on) { m_swap = on ? 1 : 0; }

    // Most levels of nested variant lists a read accepts.
    static constexpr int MaxVariantDepth = 64;
    // The objects the reads of this stream have made so far (a variant, its text, a binary buffer):
    // each costs an allocation of its own beyond its bytes on the wire, which the owner of what was
    // read counts as ObjectBytes each.
    uint64_t ObjectsRead() const { return m_objectsRead; }
    static constexpr uint32_t ObjectBytes = 64;

protected:
    // How many of a text's `length` bytes a string holds (the longest start within
    // lfbounds::kMaxTextBytes, a UTF-8 character never split); a cut is logged once, naming `what`.
    static uint64_t keptTextBytes(const uint8_t* bytes, uint64_t length, const char* what);
    template <class T> bool readFast(T& value, int index) {
        if (index >= 0 || (sizeof(T) > 1 && m_swap)) return false;
        const uint64_t at = static_cast<uint64_t>(m_headerSize) + m_pos;
        if (at + sizeof(T) > m_size) return false;
        std::memcpy(&value, m_data + at, sizeof(T));
        m_pos += static_cast<uint32_t>(sizeof(T));
        return true;
    }
    template <class T> bool writeFast(T value, int index) {
        if (index >= 0 || (sizeof(T) > 1 && m_swap)) return false;
        const uint64_t at = static_cast<uint64_t>(m_headerSize) + m_pos;
        const uint64_t end = at + sizeof(T);
        if (at > m_size || end > m_capacity) return false;
        std::memcpy(m_data + at, &value, sizeof(T));
        if (end > m_size) m_size = static_cast<uint32_t>(end);
        m_pos += static_cast<uint32_t>(sizeof(T));
        return true;
    }
#define LF_SLOW_FIELD(Name, Type)                                                                    \
    Type slowRead##Name(int index);                                                                  \
    void slowWrite##Name(Type value, int index);
    LF_FIXED_WIDTH_FIELDS(LF_SLOW_FIELD)
    LF_SLOW_FIELD(ZRint16, int16_t)
#undef LF_SLOW_FIELD
    bool slowReadZRBoolean(int index);
    void slowWriteZRBoolean(bool value, int index);
    template <class T> T readFixed(int index, const char* failText);
    template <class T> void writeFixed(T value, int index);
    // Sequential append without the virtual call; positioned writes go through Write.
    void put(const void* data, uint32_t len);
    void putAt(const void* data, uint32_t len, uint64_t at);
    uint32_t growTo(uint64_t end);
    void readVariant(tVariant& variant, int index, int depth);
    void readVariantList(tVariantList& list, int depth);
    void emptyScratch();
    [[noreturn]] static void fail(int line, const char* text);

    uint32_t m_pos = 0;
    uint32_t m_headerSize;
    tString m_scratch;
    uint8_t* m_data = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_size = 0;
    uint8_t m_swap = 0;
    uint64_t m_objectsRead = 0;
};

class TMsgPack : public TMemoryStream {
public:
    static constexpr uint32_t HeaderBytes = 4;
    TMsgPack();

    // A positioned write that starts inside the header marks the header changed.
    int Write(const void* buffer, int len, int index = -1) override;

    // True after construction and after any write into the header until the owner reads the id
    // and code again.
    bool headerChanged() const { return m_headerChanged != 0; }
    // The object id (offset 0) and message code (offset 2), re-read from the header when it changed.
    uint16_t ObjectId();
    uint16_t MsgCode();
    // Trades bytes (block and size) with the other pack, without copying them; both are read from
    // their first field again.
    void SwapBlocks(TMsgPack& other);

private:
    void refreshHeader();

    uint16_t m_objectId = 0;
    uint16_t m_msgCode = 0;
    uint8_t m_headerChanged = 1;
};

class TDataPack : public TMemoryStream {
public:
    static constexpr uint32_t HeaderBytes = 6;
    TDataPack();
};
