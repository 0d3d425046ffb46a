#pragma once
// TConnectionReader: the one interface through which every message class reads and writes its
// fields. Each field type has a read operation (from the message being received, or from the
// answer of a message just sent) and a write operation (into the message being sent). Message
// classes call them in wire order with the index -1 (the next field); any other index is an
// absolute byte offset in the message pack (header included) and leaves the position alone.
//
// Failures (a field beyond the end of the message, a length that cannot be right) raise
// tAssertException; the message being read is then abandoned by its caller.
#include <cstdint>

class tBinBlock;
class tBinaryList;
class tString;
class tStringList;
class tVariant;
class tVariantList;
class TMemoryStream;
class TValue;

class TConnectionReader {
public:
    virtual ~TConnectionReader() = default;

    // Fixed-width fields: 16-bit handle (object id); 32-bit handles.
    virtual void ReadZRHandleC(uint16_t& value, int index) = 0;
    virtual void WriteZRHandleC(uint16_t value, int index) = 0;
    virtual void ReadZRHandleF(uint32_t& value, int index) = 0;
    virtual void WriteZRHandleF(uint32_t value, int index) = 0;
    virtual void ReadZRHandleT(uint32_t& value, int index) = 0;
    virtual void WriteZRHandleT(uint32_t value, int index) = 0;
    virtual void ReadZRHandleW(uint32_t& value, int index) = 0;
    virtual void WriteZRHandleW(uint32_t value, int index) = 0;
    // 16-bit message code.
    virtual void ReadZRMsg(uint16_t& value, int index) = 0;
    virtual void WriteZRMsg(uint16_t value, int index) = 0;
    virtual void ReadZRInt(int32_t& value, int index) = 0;
    virtual void WriteZRInt(int32_t value, int index) = 0;
    virtual void ReadZRUint(uint32_t& value, int index) = 0;
    virtual void WriteZRUint(uint32_t value, int index) = 0;
    virtual void ReadZRUint16(uint16_t& value, int index) = 0;
    virtual void WriteZRUint16(uint16_t value, int index) = 0;
    virtual void ReadZRColor(uint32_t& value, int index) = 0;
    virtual void WriteZRColor(uint32_t value, int index) = 0;
    virtual void ReadZRChar(char& value, int index) = 0;
    virtual void WriteZRChar(char value, int index) = 0;
    virtual void ReadZRBoolean(bool& value, int index) = 0;
    virtual void WriteZRBoolean(bool value, int index) = 0;
    // 64-bit IEEE doubles (a date serial for the date-time).
    virtual void ReadZRDatetime(double& value, int index) = 0;
    virtual void WriteZRDatetime(double value, int index) = 0;
    virtual void ReadZRDouble(double& value, int index) = 0;
    virtual void WriteZRDouble(double value, int index) = 0;
    // 8-bit debugger fields.
    virtual void ReadZRDbgact(uint8_t& value, int index) = 0;
    virtual void WriteZRDbgact(uint8_t value, int index) = 0;
    virtual void ReadZRDbgenv(uint8_t& value, int index) = 0;
    virtual void WriteZRDbgenv(uint8_t value, int index) = 0;
    virtual void ReadZRCoords(int16_t& value, int index) = 0;
    virtual void WriteZRCoords(int16_t value, int index) = 0;
    virtual void ReadZRByte(uint8_t& value, int index) = 0;
    virtual void WriteZRByte(uint8_t value, int index) = 0;
    virtual void ReadZRkeyCode(uint16_t& value, int index) = 0;
    virtual void WriteZRkeyCode(uint16_t value, int index) = 0;
    virtual void ReadZrWord(uint16_t& value, int index) = 0;
    virtual void WriteZrWord(uint16_t value, int index) = 0;
    virtual void ReadZrFileTime(uint64_t& value, int index) = 0;
    virtual void WriteZrFileTime(uint64_t value, int index) = 0;

    // Binary blocks: int32 length, then the bytes. ReadZRBinLen gives the length of the next block
    // without consuming it; ReadZRBinData copies the block into buffer (which holds bufferSize bytes)
    // and returns its length.
    virtual int32_t ReadZRBinLen(int index) = 0;
    virtual int32_t ReadZRBinData(void* buffer, int32_t bufferSize, int index) = 0;
    virtual void WriteZRBin(const void* data, int32_t length, int index) = 0;

    // Texts: the bytes and a zero byte. A null C text is written as one zero byte.
    virtual void ReadZRString(tString& value, int index) = 0;
    virtual void WriteZRCString(const char* text, int index) = 0;
    // A text field: the bytes up to the first zero byte, then one zero byte.
    virtual void WriteZRString(const tString& value, int index) = 0;
    // int32 count, then the texts. The read appends to the list (it is not cleared first).
    virtual void WriteStringArray(const tStringList& list) = 0;
    virtual void ReadStringList(tStringList& list) = 0;

    // Typed value: its type letter, then 'C' text, 'D' date-time, 'L' boolean or 'N' double; any
    // other letter travels alone.
    virtual void ReadZRValue(TValue& value, int index) = 0;
    virtual void WriteZRValue(const TValue& value, int index) = 0;

    // A binary block into a tBinBlock sized to it.
    virtual void ReadBinaryBuffer(tBinBlock& block, int index) = 0;
    virtual void WriteBinaryBuffer(const tBinBlock& block, int index) = 0;

    // A stream field is the raw content of another stream, without a length word, so it can only
    // be the last field of its message: the read takes every byte left in the message.
    virtual void ReadZRStream(TMemoryStream& stream, int index) = 0;
    virtual void WriteZRStream(const TMemoryStream& stream, int index) = 0;

    // int32 count, then the binary blocks. The read appends new buffers to the list.
    virtual void ReadBinaryBufferList(tBinaryList& list, int index) = 0;
    virtual void WriteBinaryBufferList(const tBinaryList& list, int index) = 0;

    // Variants with their one-letter type tag; lists: int32 count, then the variants (appended).
    virtual void ReadZRVariant(tVariant& value, int index) = 0;
    virtual void WriteZRVariant(const tVariant& value, int index) = 0;
    virtual void ReadZRVariantList(tVariantList& list, int index) = 0;
    virtual void WriteZRVariantList(const tVariantList& list, int index) = 0;
};
