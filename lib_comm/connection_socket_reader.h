#pragma once
// TConnectionSocketReader: the typed field reader of a session connection. Every operation works on
// the typed encoding of TMemoryStream: reads on the inbound stream (the message being read, or the
// answer just received), writes on the outbound stream (the message being written). The reader
// owns neither stream.
#include "lib_comm/connection_reader.h"

class TConnectionSocketReader final : public TConnectionReader {
public:
    TConnectionSocketReader(TMemoryStream* inbound, TMemoryStream* outbound);

    TMemoryStream* Inbound() const { return m_in; }
    TMemoryStream* Outbound() const { return m_out; }
    void SetStreams(TMemoryStream* inbound, TMemoryStream* outbound);

    void ReadZRHandleC(uint16_t& value, int index) override;
    void WriteZRHandleC(uint16_t value, int index) override;
    void ReadZRHandleF(uint32_t& value, int index) override;
    void WriteZRHandleF(uint32_t value, int index) override;
    void ReadZRHandleT(uint32_t& value, int index) override;
    void WriteZRHandleT(uint32_t value, int index) override;
    void ReadZRHandleW(uint32_t& value, int index) override;
    void WriteZRHandleW(uint32_t value, int index) override;
    void ReadZRMsg(uint16_t& value, int index) override;
    void WriteZRMsg(uint16_t value, int index) override;
    void ReadZRInt(int32_t& value, int index) override;
    void WriteZRInt(int32_t value, int index) override;
    void ReadZRUint(uint32_t& value, int index) override;
    void WriteZRUint(uint32_t value, int index) override;
    void ReadZRUint16(uint16_t& value, int index) override;
    void WriteZRUint16(uint16_t value, int index) override;
    void ReadZRColor(uint32_t& value, int index) override;
    void WriteZRColor(uint32_t value, int index) override;
    void ReadZRChar(char& value, int index) override;
    void WriteZRChar(char value, int index) override;
    void ReadZRBoolean(bool& value, int index) override;
    void WriteZRBoolean(bool value, int index) override;
    void ReadZRDatetime(double& value, int index) override;
    void WriteZRDatetime(double value, int index) override;
    void ReadZRDouble(double& value, int index) override;
    void WriteZRDouble(double value, int index) override;
    void ReadZRDbgact(uint8_t& value, int index) override;
    void WriteZRDbgact(uint8_t value, int index) override;
    void ReadZRDbgenv(uint8_t& value, int index) override;
    void WriteZRDbgenv(uint8_t value, int index) override;
    void ReadZRCoords(int16_t& value, int index) override;
    void WriteZRCoords(int16_t value, int index) override;
    void ReadZRByte(uint8_t& value, int index) override;
    void WriteZRByte(uint8_t value, int index) override;
    void ReadZRkeyCode(uint16_t& value, int index) override;
    void WriteZRkeyCode(uint16_t value, int index) override;
    void ReadZrWord(uint16_t& value, int index) override;
    void WriteZrWord(uint16_t value, int index) override;
    void ReadZrFileTime(uint64_t& value, int index) override;
    void WriteZrFileTime(uint64_t value, int index) override;

    int32_t ReadZRBinLen(int index) override;
    int32_t ReadZRBinData(void* buffer, int32_t bufferSize, int index) override;
    void WriteZRBin(const void* data, int32_t length, int index) override;

    void ReadZRString(tString& value, int index) override;
    void WriteZRCString(const char* text, int index) override;
    void WriteZRString(const tString& value, int index) override;
    void WriteStringArray(const tStringList& list) override;
    void ReadStringList(tStringList& list) override;

    void ReadZRValue(TValue& value, int index) override;
    void WriteZRValue(const TValue& value, int index) override;

    void ReadBinaryBuffer(tBinBlock& block, int index) override;
    void WriteBinaryBuffer(const tBinBlock& block, int index) override;

    void ReadZRStream(TMemoryStream& stream, int index) override;
    void WriteZRStream(const TMemoryStream& stream, int index) override;

    void ReadBinaryBufferList(tBinaryList& list, int index) override;
    void WriteBinaryBufferList(const tBinaryList& list, int index) override;

    void ReadZRVariant(tVariant& value, int index) override;
    void WriteZRVariant(const tVariant& value, int index) override;
    void ReadZRVariantList(tVariantList& list, int index) override;
    void WriteZRVariantList(const tVariantList& list, int index) override;

private:
    TMemoryStream& in() const;
    TMemoryStream& out() const;
    // Runs a sequential write; for an index >= 0 the bytes are made apart and written at the index.
    template <class F> void writeAt(int index, F&& write);
    // Runs a sequential read; for an index >= 0 it starts at the index and the position is kept.
    template <class F> void readAt(int index, F&& read);

    TMemoryStream* m_in;
    TMemoryStream* m_out;
};
