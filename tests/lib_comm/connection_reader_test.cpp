// The typed field reader over the memory streams, checked byte for byte against the test server's
// independent codec: every field kind written by the reader is what the server's codec encodes, and
// the reader reads the server's bytes back to the same values, consuming exactly the field.
#include "lib_base/assertion.h"
#include "lib_base/memstream.h"
#include "lib_base/stringlist.h"
#include "lib_base/tvalue.h"
#include "lib_base/variant.h"
#include "lib_comm/binaryfields.h"
#include "lib_comm/connection_socket_reader.h"
#include "tests/server/codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using R = TConnectionReader;

std::string bytesOf(const TMemoryStream& s, uint32_t from = 0)
{
    return std::string(reinterpret_cast<const char*>(s.Data()) + from, s.Size() - from);
}

// A stream holding the bytes, positioned at their start.
void fill(TMemoryStream& s, const std::string& bytes)
{
    s.Write(bytes.data(), static_cast<int>(bytes.size()), -1);
    s.Seek(0);
}

struct KindCase {
    ts::Field field;
    std::function<void(R&)> write;            // writes the field's value
    std::function<void(R&, R&)> readAndWrite; // reads it from the first reader, writes it with the second
};

// Writes through the reader and compares with the codec; then reads the codec's bytes and writes
// what was read again: the same bytes, every byte consumed.
void check(const KindCase& c)
{
    SCOPED_TRACE(ts::toString(c.field));
    const std::string expected = ts::encodeFields({c.field});
    TMemoryStream out;
    TConnectionSocketReader writer(nullptr, &out);
    c.write(writer);
    EXPECT_EQ(ts::hex(bytesOf(out)), ts::hex(expected));

    TMemoryStream in, again;
    fill(in, expected);
    TConnectionSocketReader reader(&in, &again);
    c.readAndWrite(reader, reader);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(ts::hex(bytesOf(again)), ts::hex(expected));
}

#define FIXED(Kind, Name, Type, value)                                                                 \
    KindCase { ts::f::Kind(value), [](R& w) { w.Write##Name(static_cast<Type>(value), -1); },          \
               [](R& r, R& w) { Type v{}; r.Read##Name(v, -1); w.Write##Name(v, -1); } }

TEST(ConnectionReader, FixedWidthFieldsMatchTheServerCodec)
{
    const KindCase cases[] = {
        FIXED(HandleC, ZRHandleC, uint16_t, 0xBEEF),
        FIXED(HandleF, ZRHandleF, uint32_t, 0x89ABCDEF),
        FIXED(HandleT, ZRHandleT, uint32_t, 7),
        FIXED(HandleW, ZRHandleW, uint32_t, 0xFFFFFFFF),
        FIXED(Msg, ZRMsg, uint16_t, 0xC16E),
        FIXED(Int, ZRInt, int32_t, -2),
        FIXED(Uint, ZRUint, uint32_t, 4000000000u),
        FIXED(Uint16, ZRUint16, uint16_t, 65535),
        FIXED(Coords, ZRCoords, int16_t, -320),
        FIXED(Color, ZRColor, uint32_t, 0x00FF8040),
        FIXED(Char, ZRChar, char, 'Z'),
        FIXED(Byte, ZRByte, uint8_t, 0xFE),
        FIXED(keyCode, ZRkeyCode, uint16_t, 0x0172),
        FIXED(Word, ZrWord, uint16_t, 0x1234),
        FIXED(FileTime, ZrFileTime, uint64_t, 0x01D9A1B2C3D4E5F6ull),
        FIXED(Datetime, ZRDatetime, double, 46004.75),
        FIXED(Double, ZRDouble, double, -1234.5678),
        FIXED(Byte, ZRDbgact, uint8_t, 3),
        FIXED(Byte, ZRDbgenv, uint8_t, 200),
        KindCase{ts::f::Boolean(true), [](R& w) { w.WriteZRBoolean(true, -1); },
                 [](R& r, R& w) { bool v = false; r.ReadZRBoolean(v, -1); w.WriteZRBoolean(v, -1); }},
    };
    for (const KindCase& c : cases)
        check(c);
}

TEST(ConnectionReader, TextsListsAndBlocksMatchTheServerCodec)
{
    const KindCase cases[] = {
        {ts::f::String("Olá, mundo"), [](R& w) { w.WriteZRString(tString("Olá, mundo"), -1); },
         [](R& r, R& w) { tString v; r.ReadZRString(v, -1); w.WriteZRString(v, -1); }},
        // A text holding a zero byte goes up to it: the server's reading stops there.
        {ts::f::String("ab"),
         [](R& w) {
             tString t;
             std::memcpy(t.GetBuffer(6), "ab\0cd", 5);
             t.SetLength(5);
             w.WriteZRString(t, -1);
         },
         [](R& r, R& w) { tString v; r.ReadZRString(v, -1); w.WriteZRString(v, -1); }},
        {ts::f::String(""), [](R& w) { w.WriteZRCString(nullptr, -1); }, // a null text is one zero byte
         [](R& r, R& w) { tString v("x"); r.ReadZRString(v, -1); EXPECT_TRUE(v.IsEmpty()); w.WriteZRCString("", -1); }},
        {ts::f::StringList({"a", "", "ccc"}),
         [](R& w) { tStringList l; l.Add("a"); l.Add(""); l.Add("ccc"); w.WriteStringArray(l); },
         [](R& r, R& w) { tStringList l; r.ReadStringList(l); w.WriteStringArray(l); }},
        {ts::f::BinaryBuffer(std::string("\0\1\2\3", 4)),
         [](R& w) { tBinBlock b; b.Assign("\0\1\2\3", 4); w.WriteBinaryBuffer(b, -1); },
         [](R& r, R& w) {
             tBinBlock b;
             r.ReadBinaryBuffer(b, -1);
             EXPECT_EQ(b.size, 4u);
             EXPECT_EQ(b.bytes[4], 0); // the spare byte
             w.WriteBinaryBuffer(b, -1);
         }},
        {ts::f::BinaryBuffer(""), [](R& w) { w.WriteBinaryBuffer(tBinBlock(), -1); },
         [](R& r, R& w) { tBinBlock b; r.ReadBinaryBuffer(b, -1); EXPECT_EQ(b.bytes, nullptr); w.WriteBinaryBuffer(b, -1); }},
        {ts::f::Stream(std::string("raw\0bytes", 9)), // no length word: the rest of the message
         [](R& w) { TMemoryStream s; s.Write("raw\0bytes", 9, -1); w.WriteZRStream(s, -1); },
         [](R& r, R& w) { TMemoryStream s; r.ReadZRStream(s, -1); w.WriteZRStream(s, -1); }},
    };
    for (const KindCase& c : cases)
        check(c);
}

TEST(ConnectionReader, ValuesAndVariantsMatchTheServerCodec)
{
    auto tvalue = [](char type) {
        TValue v;
        switch (type) {
        case 'C': v.setString("texto"); break;
        case 'D': v.setDate(46004.0); break;
        case 'L': v.setBoolean(1); break;
        case 'N': v.setNumeric(-12.25); break;
        }
        return v;
    };
    const ts::Variant values[] = {ts::v::C("texto"), ts::v::D(46004.0), ts::v::L(true), ts::v::N(-12.25), ts::v::U()};
    for (const ts::Variant& value : values) {
        const char type = value.type;
        check({ts::f::Value(value), [&](R& w) { w.WriteZRValue(tvalue(type), -1); },
               [](R& r, R& w) { TValue v; r.ReadZRValue(v, -1); w.WriteZRValue(v, -1); }});
    }

    // A list holding every variant type, a nested list and a text with a NUL (sent as 'I').
    const std::vector<ts::Variant> list = {ts::v::C("abc"), ts::v::N(2.5), ts::v::D(45000.5), ts::v::L(false),
                                           ts::v::U(), ts::v::A({ts::v::C("x"), ts::v::N(1)})};
    auto build = [] {
        tVariantList l;
        auto add = [&l](auto&& set) {
            auto* v = new tVariant;
            set(*v);
            l.Add(v);
        };
        add([](tVariant& v) { v.SetString("abc"); });
        add([](tVariant& v) { v.SetNumber(2.5); });
        add([](tVariant& v) { v.SetDate(45000.5); });
        add([](tVariant& v) { v.SetLogical(false); });
        add([](tVariant&) {});
        add([](tVariant& v) {
            v.SetType('A');
            auto* x = new tVariant;
            x->SetString("x");
            v.List().Add(x);
            auto* one = new tVariant;
            one->SetNumber(1);
            v.List().Add(one);
        });
        return l;
    };
    check({ts::f::VariantList(list), [&](R& w) { w.WriteZRVariantList(build(), -1); },
           [](R& r, R& w) { tVariantList l; r.ReadZRVariantList(l, -1); w.WriteZRVariantList(l, -1); }});
    check({ts::f::Variant(ts::v::N(7)), [](R& w) { tVariant v; v.SetNumber(7); w.WriteZRVariant(v, -1); },
           [](R& r, R& w) { tVariant v; r.ReadZRVariant(v, -1); w.WriteZRVariant(v, -1); }});

    // A text with a NUL goes out as a binary text ('I') and comes back as a text of length 3.
    TMemoryStream out;
    TConnectionSocketReader writer(nullptr, &out);
    tVariant nul;
    tString text;
    text.Append("A\0B", 3);
    nul.SetString(text);
    ASSERT_EQ(nul.String().Length(), 3);
    writer.WriteZRVariant(nul, -1);
    EXPECT_EQ(ts::hex(bytesOf(out)), ts::hex(std::string("I\3\0\0\0A\0B", 8)));
}

TEST(ConnectionReader, BinaryBufferLists)
{
    // Two blocks of 3 and 0 bytes: count 2, length 3 and three bytes, length 0.
    tBinaryList list;
    list.Add(new tBinaryBuffer("abc", 3));
    list.Add(new tBinaryBuffer());
    TMemoryStream out;
    TConnectionSocketReader writer(nullptr, &out);
    writer.WriteBinaryBufferList(list, -1);
    const std::string expected = ts::encodeFields({ts::f::BinaryBufferList({"abc", ""})});
    EXPECT_EQ(ts::hex(bytesOf(out)), ts::hex(expected));
    EXPECT_EQ(ts::hex(bytesOf(out)), ts::hex(std::string("\2\0\0\0\3\0\0\0abc\0\0\0\0", 15)));

    // Read back: each buffer holds the block's bytes and a zero after them; the list is appended to.
    TMemoryStream in;
    fill(in, expected);
    TConnectionSocketReader reader(&in, nullptr);
    tBinaryList got;
    got.Add(new tBinaryBuffer("old", 3));
    reader.ReadBinaryBufferList(got, -1);
    ASSERT_EQ(got.Count(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got[1]->Data()), 3), "abc");
    EXPECT_EQ(got[1]->Data()[3], 0);
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ConnectionReader, ValueEdgeCases)
{
    TMemoryStream out;
    TConnectionSocketReader writer(nullptr, &out);
    writer.WriteZRValue(TValue(), -1); // undefined: the letter alone
    EXPECT_EQ(bytesOf(out), "U");

    TMemoryStream in;
    fill(in, std::string("X\1\2", 3));
    TConnectionSocketReader reader(&in, nullptr);
    TValue v;
    v.setNumeric(5);
    reader.ReadZRValue(v, -1); // an unknown letter: only the letter is consumed
    EXPECT_EQ(in.Tell(), 1u);
    EXPECT_EQ(v.type(), 'N');
}

TEST(ConnectionReader, PositionedFieldsLeaveThePositionAlone)
{
    TMsgPack pack;
    TConnectionSocketReader rw(&pack, &pack);
    rw.WriteZRInt(11, -1);
    TValue value;
    value.setString("abc");
    rw.WriteZRValue(value, -1);
    rw.WriteZRHandleC(0x0105, 0); // object id
    rw.WriteZRMsg(0x8021, 2);     // code
    rw.WriteZRInt(12, 4);         // overwrite the first field
    EXPECT_EQ(pack.ObjectId(), 0x0105);
    EXPECT_EQ(pack.MsgCode(), 0x8021);
    EXPECT_EQ(ts::hex(bytesOf(pack)),
              ts::hex(ts::encodeMessage({0x0105, 0x8021, {ts::f::Int(12), ts::f::Value(ts::v::C("abc"))}})));

    pack.Seek(0);
    int32_t i = 0;
    TValue again;
    rw.ReadZRValue(again, 8); // positioned
    EXPECT_EQ(pack.Tell(), 0u);
    EXPECT_STREQ(again.asString(), "abc");
    rw.ReadZRInt(i, -1);
    EXPECT_EQ(i, 12);
}

TEST(ConnectionReader, BadInputRaisesAndAllocatesNothingHuge)
{
    const std::string cases[] = {
        std::string("\xFF\xFF\xFF\x7F", 4) + "abc", // a binary block longer than the message
        std::string("\xFF\xFF\xFF\xFF", 4),         // a negative length
    };
    for (const std::string& bytes : cases) {
        TMemoryStream in;
        fill(in, bytes);
        TConnectionSocketReader reader(&in, nullptr);
        tBinBlock block;
        EXPECT_THROW(reader.ReadBinaryBuffer(block, -1), tAssertException);
        EXPECT_EQ(block.size, 0u);
        tBinaryList list;
        in.Seek(0);
        EXPECT_THROW(reader.ReadBinaryBufferList(list, -1), tAssertException); // count beyond the bytes
        EXPECT_EQ(list.Count(), 0);
    }
    TMemoryStream shortInt;
    fill(shortInt, "ab");
    TConnectionSocketReader reader(&shortInt, nullptr);
    int32_t v = 0;
    EXPECT_THROW(reader.ReadZRInt(v, -1), tAssertException);
    tString text;
    shortInt.Seek(2);
    EXPECT_THROW(reader.ReadZRString(text, -1), tAssertException);
    TConnectionSocketReader none(nullptr, nullptr);
    EXPECT_THROW(none.ReadZRInt(v, -1), tAssertException);
    EXPECT_THROW(none.WriteZRInt(v, -1), tAssertException);
}

} // namespace
