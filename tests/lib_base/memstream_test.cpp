#include "lib_base/assertion.h"
#include "lib_base/binarybuffer.h"
#include "lib_base/bounds.h"
#include "lib_base/fileinfo.h"
#include "lib_base/memstream.h"
#include "lib_base/stringlist.h"
#include "lib_base/tvalue.h"
#include "lib_base/variant.h"
#include "test_seam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// "01 0a ff" -> bytes.
Bytes hex(const std::string& text) {
    Bytes out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

Bytes dataOf(const TMemoryStream& s) {
    return Bytes(s.Data() + s.HeaderSize(), s.Data() + s.Size());
}

// A stream holding the bytes, position at their start.
void fill(TMemoryStream& s, const Bytes& bytes) {
    s.Write(bytes.data(), static_cast<int>(bytes.size()));
    s.Seek(0);
}

// The assertion text a call raises, "" when it raises none.
std::string failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const tAssertException& e) {
        EXPECT_STREQ(e.file(), "memstream");
        return e.what();
    }
    return "";
}

tVariant number(double v) {
    tVariant x;
    x.SetNumber(v);
    return x;
}

tVariant text(const char* t, int n) {
    tVariant x;
    x.SetString(tString());
    x.String().Append(t, n);
    return x;
}

// One field: how it is written, its bytes little-endian and with the swap flag (empty: the same),
// and how it reads back (the read must consume exactly the field).
struct FieldCase {
    const char* name;
    std::function<void(TMemoryStream&)> write;
    std::string le;
    std::string be;
    std::function<void(TMemoryStream&)> read;
};

const std::string shortBin44 = [] {
    std::string s = "2c";
    for (int i = 0; i < 44; ++i) s += " 5a";
    return s;
}();

std::vector<FieldCase> fieldCases() {
    return {
        {"HandleC", [](auto& s) { s.WriteZRHandleC(0x1234); }, "34 12", "12 34",
         [](auto& s) { EXPECT_EQ(s.ReadZRHandleC(), 0x1234); }},
        {"HandleF", [](auto& s) { s.WriteZRHandleF(0x01020304u); }, "04 03 02 01", "01 02 03 04",
         [](auto& s) { EXPECT_EQ(s.ReadZRHandleF(), 0x01020304u); }},
        {"HandleT", [](auto& s) { s.WriteZRHandleT(0xA0B0C0D0u); }, "d0 c0 b0 a0", "a0 b0 c0 d0",
         [](auto& s) { EXPECT_EQ(s.ReadZRHandleT(), 0xA0B0C0D0u); }},
        {"HandleW", [](auto& s) { s.WriteZRHandleW(7); }, "07 00 00 00", "00 00 00 07",
         [](auto& s) { EXPECT_EQ(s.ReadZRHandleW(), 7u); }},
        {"Msg", [](auto& s) { s.WriteZRMsg(0xC16E); }, "6e c1", "c1 6e",
         [](auto& s) { EXPECT_EQ(s.ReadZRMsg(), 0xC16E); }},
        {"Int", [](auto& s) { s.WriteZRInt(1); }, "01 00 00 00", "00 00 00 01",
         [](auto& s) { EXPECT_EQ(s.ReadZRInt(), 1); }},
        {"Int negative", [](auto& s) { s.WriteZRInt(-2); }, "fe ff ff ff", "ff ff ff fe",
         [](auto& s) { EXPECT_EQ(s.ReadZRInt(), -2); }},
        {"Int64 of 32 bits", [](auto& s) { s.WriteZRInt64(int32_t{-2}); }, "fe ff ff ff ff ff ff ff",
         "ff ff ff ff ff ff ff fe", [](auto& s) { EXPECT_EQ(s.ReadZRInt64(), -2); }},
        {"Int64", [](auto& s) { s.WriteZRInt64(int64_t{0x0102030405060708}); }, "08 07 06 05 04 03 02 01",
         "01 02 03 04 05 06 07 08", [](auto& s) { EXPECT_EQ(s.ReadZRInt64(), 0x0102030405060708); }},
        {"Uint", [](auto& s) { s.WriteZRUint(0xFFFFFFFEu); }, "fe ff ff ff", "ff ff ff fe",
         [](auto& s) { EXPECT_EQ(s.ReadZRUint(), 0xFFFFFFFEu); }},
        {"Uint64", [](auto& s) { s.WriteZRUint64(0x8000000000000001ull); }, "01 00 00 00 00 00 00 80",
         "80 00 00 00 00 00 00 01", [](auto& s) { EXPECT_EQ(s.ReadZRUint64(), 0x8000000000000001ull); }},
        {"Uint16", [](auto& s) { s.WriteZRUint16(0xFFFE); }, "fe ff", "ff fe",
         [](auto& s) { EXPECT_EQ(s.ReadZRUint16(), 0xFFFE); }},
        {"int16", [](auto& s) { s.WriteZRint16(-2); }, "fe ff", "ff fe",
         [](auto& s) { EXPECT_EQ(s.ReadZRint16(), -2); }},
        {"Color", [](auto& s) { s.WriteZRColor(0x00FF8040u); }, "40 80 ff 00", "00 ff 80 40",
         [](auto& s) { EXPECT_EQ(s.ReadZRColor(), 0x00FF8040u); }},
        {"Char", [](auto& s) { s.WriteZRChar('A'); }, "41", "", [](auto& s) { EXPECT_EQ(s.ReadZRChar(), 'A'); }},
        {"Boolean", [](auto& s) { s.WriteZRBoolean(true); }, "01", "",
         [](auto& s) { EXPECT_TRUE(s.ReadZRBoolean()); }},
        {"Datetime", [](auto& s) { s.WriteZRDatetime(1.0); }, "00 00 00 00 00 00 f0 3f", "3f f0 00 00 00 00 00 00",
         [](auto& s) { EXPECT_EQ(s.ReadZRDatetime(), 1.0); }},
        {"Double", [](auto& s) { s.WriteZRDouble(-2.5); }, "00 00 00 00 00 00 04 c0", "c0 04 00 00 00 00 00 00",
         [](auto& s) { EXPECT_EQ(s.ReadZRDouble(), -2.5); }},
        {"Dbgact", [](auto& s) { s.WriteZRDbgact(0x81); }, "81", "", [](auto& s) { EXPECT_EQ(s.ReadZRDbgact(), 0x81); }},
        {"Dbgenv", [](auto& s) { s.WriteZRDbgenv(3); }, "03", "", [](auto& s) { EXPECT_EQ(s.ReadZRDbgenv(), 3); }},
        {"Coords", [](auto& s) { s.WriteZRCoords(-1); }, "ff ff", "", [](auto& s) { EXPECT_EQ(s.ReadZRCoords(), -1); }},
        {"Byte", [](auto& s) { s.WriteZRByte(0xAB); }, "ab", "", [](auto& s) { EXPECT_EQ(s.ReadZRByte(), 0xAB); }},
        {"keyCode", [](auto& s) { s.WriteZRkeyCode(0x0170); }, "70 01", "01 70",
         [](auto& s) { EXPECT_EQ(s.ReadZRkeyCode(), 0x0170); }},
        {"Word", [](auto& s) { s.WriteZrWord(0xBEEF); }, "ef be", "be ef",
         [](auto& s) { EXPECT_EQ(s.ReadZrWord(), 0xBEEF); }},
        {"FileTime", [](auto& s) { s.WriteZrFileTime(0x01D2000000000010ull); }, "10 00 00 00 00 00 d2 01",
         "01 d2 00 00 00 00 00 10", [](auto& s) { EXPECT_EQ(s.ReadZrFileTime(), 0x01D2000000000010ull); }},
        {"CString", [](auto& s) { s.WriteZRCString("ab"); }, "61 62 00", "",
         [](auto& s) { EXPECT_EQ(s.ReadZRString(), "ab"); }},
        {"CString null", [](auto& s) { s.WriteZRCString(nullptr); }, "00", "",
         [](auto& s) { EXPECT_EQ(s.ReadZRString(), ""); }},
        {"CString empty", [](auto& s) { s.WriteZRCString(""); }, "00", "",
         [](auto& s) { EXPECT_EQ(s.ReadZRString(), ""); }},
        {"String", [](auto& s) { s.WriteZRString(tString("xy")); }, "78 79 00", "",
         [](auto& s) { EXPECT_EQ(s.ReadZRString(), "xy"); }},
        {"Text", [](auto& s) { s.WriteZRText(tString("xy")); }, "78 79", "",
         [](auto& s) { EXPECT_EQ(s.ReadZRString(), "xy"); }}, // the end of the data ends the text
        {"Bin", [](auto& s) { s.WriteZRBin("\x01\x02\x03", 3); }, "03 00 00 00 01 02 03", "00 00 00 03 01 02 03",
         [](auto& s) {
             EXPECT_EQ(s.ReadZRBinLen(), 3);
             EXPECT_EQ(s.ReadZRBinLen(), 3);
             uint8_t b[3];
             EXPECT_EQ(s.ReadZRBinData(b, 3), 3);
             EXPECT_EQ(Bytes(b, b + 3), hex("01 02 03"));
         }},
        {"ShortBin 300 bytes", [](auto& s) { s.WriteZRShortBin(std::string(300, 'Z').data(), 300); }, shortBin44, "",
         [](auto& s) {
             uint8_t b[300];
             EXPECT_EQ(s.ReadZRShortBinLen(), 44);
             EXPECT_EQ(s.ReadZRShortBinData(b, 44), 44);
         }},
        {"PString", [](auto& s) { s.WriteZRPString("abc"); }, "03 61 62 63", "",
         [](auto& s) { EXPECT_EQ(s.ReadZRPString(), "abc"); }},
        {"PString empty", [](auto& s) { s.WriteZRPString(tString()); }, "00", "",
         [](auto& s) { EXPECT_EQ(s.ReadZRPString(), ""); }},
        {"StringList",
         [](auto& s) {
             tStringList l;
             l.Add("a");
             l.Add("bc");
             s.WriteStringList(l);
         },
         "02 00 00 00 61 00 62 63 00", "00 00 00 02 61 00 62 63 00",
         [](auto& s) {
             tStringList l;
             l.Add("kept");
             s.ReadStringList(l);
             ASSERT_EQ(l.Count(), 3);
             EXPECT_STREQ(l.Get(1), "a");
             EXPECT_STREQ(l.Get(2), "bc");
         }},
        {"Variant C with NUL goes as I", [](auto& s) { s.WriteZRVariant(text("A\0B", 3)); }, "49 03 00 00 00 41 00 42",
         "49 00 00 00 03 41 00 42",
         [](auto& s) {
             tVariant v;
             s.ReadZRVariant(v);
             ASSERT_EQ(v.Type(), 'C');
             ASSERT_EQ(v.String().Length(), 3);
             EXPECT_EQ(std::memcmp(v.String().c_str(), "A\0B", 3), 0);
         }},
        {"Variant C", [](auto& s) { s.WriteZRVariant(text("hi", 2)); }, "43 68 69 00", "",
         [](auto& s) {
             tVariant v;
             s.ReadZRVariant(v);
             EXPECT_EQ(v.Type(), 'C');
             EXPECT_EQ(v.String(), "hi");
         }},
        {"Variant D",
         [](auto& s) {
             tVariant v;
             v.SetDate(2.0);
             s.WriteZRVariant(v);
         },
         "44 00 00 00 00 00 00 00 40", "44 40 00 00 00 00 00 00 00",
         [](auto& s) {
             tVariant v;
             s.ReadZRVariant(v);
             EXPECT_EQ(v.Type(), 'D');
             EXPECT_EQ(v.Double(), 2.0);
         }},
        {"Variant L",
         [](auto& s) {
             tVariant v;
             v.SetLogical(true);
             s.WriteZRVariant(v);
         },
         "4c 01", "",
         [](auto& s) {
             tVariant v;
             s.ReadZRVariant(v);
             EXPECT_EQ(v.Type(), 'L');
             EXPECT_TRUE(v.Logical());
         }},
        {"Variant U", [](auto& s) { s.WriteZRVariant(tVariant()); }, "55", "",
         [](auto& s) {
             tVariant v = number(1);
             s.ReadZRVariant(v);
             EXPECT_EQ(v.Type(), 'U');
         }},
        {"Variant A",
         [](auto& s) {
             tVariant v;
             v.SetType('A');
             v.List().Add(new tVariant(number(1.5)));
             v.List().Add(new tVariant);
             s.WriteZRVariant(v);
         },
         "41 02 00 00 00 4e 00 00 00 00 00 00 f8 3f 55", "41 00 00 00 02 4e 3f f8 00 00 00 00 00 00 55",
         [](auto& s) {
             tVariant v;
             s.ReadZRVariant(v);
             ASSERT_EQ(v.Type(), 'A');
             ASSERT_EQ(v.List().Count(), 2);
             EXPECT_EQ(v.List()[0]->Double(), 1.5);
             EXPECT_EQ(v.List()[1]->Type(), 'U');
         }},
        {"VariantList",
         [](auto& s) {
             tVariantList l;
             l.Add(new tVariant(text("x", 1)));
             s.WriteZRVariantList(l);
         },
         "01 00 00 00 43 78 00", "00 00 00 01 43 78 00",
         [](auto& s) {
             tVariantList l;
             s.ReadZRVariantList(l);
             ASSERT_EQ(l.Count(), 1);
             EXPECT_EQ(l[0]->String(), "x");
         }},
        {"Value C",
         [](auto& s) {
             TValue v;
             v.setString("ab");
             s.WriteZRValue(v);
         },
         "43 61 62 00", "",
         [](auto& s) {
             TValue v;
             s.ReadZRValue(v);
             EXPECT_STREQ(v.asString(), "ab");
         }},
        {"Value N",
         [](auto& s) {
             TValue v;
             v.setNumeric(1.5);
             s.WriteZRValue(v);
         },
         "4e 00 00 00 00 00 00 f8 3f", "4e 3f f8 00 00 00 00 00 00",
         [](auto& s) {
             TValue v;
             s.ReadZRValue(v);
             EXPECT_EQ(v.asNumeric(), 1.5);
         }},
        {"Value D",
         [](auto& s) {
             TValue v;
             v.setDate(2.0);
             s.WriteZRValue(v);
         },
         "44 00 00 00 00 00 00 00 40", "44 40 00 00 00 00 00 00 00",
         [](auto& s) {
             TValue v;
             s.ReadZRValue(v);
             EXPECT_EQ(v.asDate(), 2.0);
         }},
        {"Value L",
         [](auto& s) {
             TValue v;
             v.setBoolean(1);
             s.WriteZRValue(v);
         },
         "4c 01", "",
         [](auto& s) {
             TValue v;
             s.ReadZRValue(v);
             EXPECT_EQ(v.asBoolean(), 1);
         }},
        {"Value U", [](auto& s) { s.WriteZRValue(TValue()); }, "55", "",
         [](auto& s) {
             TValue v;
             v.setNumeric(3);
             s.ReadZRValue(v); // another letter: only the letter, the value stays
             EXPECT_EQ(v.asNumeric(), 3.0);
         }},
        {"BinaryBuffer", [](auto& s) { s.WriteBinaryBuffer(tBinaryBuffer("xyz", 3)); }, "03 00 00 00 78 79 7a",
         "00 00 00 03 78 79 7a",
         [](auto& s) {
             tBinaryBuffer b;
             s.ReadBinaryBuffer(b);
             // n + 1 bytes: the field's bytes and a zero.
             ASSERT_EQ(b.Length(), 4);
             EXPECT_EQ(Bytes(b.Data(), b.Data() + 4), hex("78 79 7a 00"));
         }},
        {"BinaryBuffer without block", [](auto& s) { s.WriteBinaryBuffer(tBinaryBuffer()); }, "00 00 00 00", "",
         [](auto& s) {
             tBinaryBuffer b;
             s.ReadBinaryBuffer(b);
             EXPECT_EQ(b.Length(), 1);
         }},
        {"FileList",
         [](auto& s) {
             tFileList l;
             auto* a = new tFileInfo;
             a->name = "a.txt";
             a->size = 10;
             a->time = 0x100000005; // only the low 32 bits travel
             a->attributes = 0x20;
             auto* b = new tFileInfo;
             b->name = "b";
             b->size = -1;
             b->time = 0xFFFFFFFF; // taken as signed: -1
             b->attributes = 0x10;
             l.Add(a);
             l.Add(b);
             s.WriteFileList(l);
         },
         "61 2e 74 78 74 00 0a 00 00 00 35 00 20 00 00 00 62 00 ff ff ff ff 2d 31 00 10 00 00 00 00",
         "61 2e 74 78 74 00 00 00 00 0a 35 00 00 00 00 20 62 00 ff ff ff ff 2d 31 00 00 00 00 10 00",
         [](auto& s) {
             tFileList l;
             l.Add(new tFileInfo); // the read clears the list first
             s.ReadFileList(l);
             ASSERT_EQ(l.Count(), 2);
             EXPECT_EQ(l[0]->name, "a.txt");
             EXPECT_EQ(l[0]->size, 10);
             EXPECT_EQ(l[0]->time, 5);
             EXPECT_EQ(l[0]->attributes, 0x20u);
             EXPECT_EQ(l[1]->time, -1);
             EXPECT_EQ(l[1]->size, -1);
         }},
        {"Stream",
         [](auto& s) {
             TMsgPack m;
             m.WriteZRByte(9);
             s.WriteStream(&m);
         },
         "05 00 00 00 00 00 00 00 09", "00 00 00 05 00 00 00 00 09",
         [](auto& s) {
             TMsgPack m;
             s.ReadStream(&m);
             EXPECT_EQ(m.Size(), 5u);
             EXPECT_EQ(m.ReadZRByte(), 9);
         }},
        {"Stream missing", [](auto& s) { s.WriteStream(nullptr); }, "00 00 00 00", "",
         [](auto& s) { s.ReadStream(nullptr); }},
    };
}

// The objects a read makes beyond its bytes (a variant, its text or list, a binary buffer) are
// counted, so that what a message holds can be judged: an undefined variant is one byte on the wire
// and an object of its own in memory.
TEST(MemoryStream, CompoundReadsCountTheObjectsTheyMake) {
    TMemoryStream s;
    tVariantList out;
    for (char type : {'U', 'N', 'C', 'A'}) {
        auto* v = new tVariant;
        v->SetType(type);
        out.Add(v);
    }
    s.WriteZRVariantList(out);
    const char bytes[] = {1, 2, 3};
    s.WriteZRBin(bytes, 3, -1);
    s.Seek(0);
    EXPECT_EQ(s.ObjectsRead(), 0u);
    tVariantList in;
    s.ReadZRVariantList(in);
    EXPECT_EQ(s.ObjectsRead(), 1u + 1u + 2u + 2u);  // a text and a nested list are objects too
    tBinaryBuffer buffer;
    s.ReadBinaryBuffer(buffer, -1);
    EXPECT_EQ(s.ObjectsRead(), 7u);
}

TEST(MemoryStream, EveryFieldByteForByteBothWays) {
    for (const FieldCase& c : fieldCases()) {
        for (bool swap : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (swap ? " swapped" : ""));
            const Bytes want = hex(swap && !c.be.empty() ? c.be : c.le);
            TMemoryStream out;
            out.SetSwapBytes(swap);
            c.write(out);
            EXPECT_EQ(dataOf(out), want);
            EXPECT_EQ(out.Tell(), want.size());

            TMemoryStream in;
            in.SetSwapBytes(swap);
            fill(in, want);
            c.read(in);
            EXPECT_EQ(in.Remaining(), 0u);
        }
    }
}

// Every typed read, with its width: short data raises "Invalid <name>" and consumes nothing.
TEST(MemoryStream, ShortTypedReadFailsAndConsumesNothing) {
    struct Case {
        const char* text;
        int width;
        std::function<void(TMemoryStream&)> read;
    };
    const Case cases[] = {
        {"Invalid ReadZRHandleC", 2, [](auto& s) { s.ReadZRHandleC(); }},
        {"Invalid ReadZRHandleF", 4, [](auto& s) { s.ReadZRHandleF(); }},
        {"Invalid ReadZRHandleT", 4, [](auto& s) { s.ReadZRHandleT(); }},
        {"Invalid ReadZRHandleW", 4, [](auto& s) { s.ReadZRHandleW(); }},
        {"Invalid ReadZRMsg", 2, [](auto& s) { s.ReadZRMsg(); }},
        {"Invalid ReadZRInt", 4, [](auto& s) { s.ReadZRInt(); }},
        {"Invalid ReadZRInt", 8, [](auto& s) { s.ReadZRInt64(); }},
        {"Invalid ReadZRUint", 4, [](auto& s) { s.ReadZRUint(); }},
        {"Invalid ReadZRUint", 8, [](auto& s) { s.ReadZRUint64(); }},
        {"Invalid ReadZRUint16", 2, [](auto& s) { s.ReadZRUint16(); }},
        {"Invalid ReadZRint16", 2, [](auto& s) { s.ReadZRint16(); }},
        {"Invalid ReadZRColor", 4, [](auto& s) { s.ReadZRColor(); }},
        {"Invalid ReadZRChar", 1, [](auto& s) { s.ReadZRChar(); }},
        {"Invalid ReadZRBoolean", 1, [](auto& s) { s.ReadZRBoolean(); }},
        {"Invalid ReadZRDatetime", 8, [](auto& s) { s.ReadZRDatetime(); }},
        {"Invalid ReadZRDouble", 8, [](auto& s) { s.ReadZRDouble(); }},
        {"Invalid ReadZRDbgact", 1, [](auto& s) { s.ReadZRDbgact(); }},
        {"Invalid ReadZRDbgenv", 1, [](auto& s) { s.ReadZRDbgenv(); }},
        {"Invalid ReadZRCoords", 2, [](auto& s) { s.ReadZRCoords(); }},
        {"Invalid ReadZRByte", 1, [](auto& s) { s.ReadZRByte(); }},
        {"Invalid ReadZRkeyCode", 2, [](auto& s) { s.ReadZRkeyCode(); }},
        {"Invalid ReadZrWord", 2, [](auto& s) { s.ReadZrWord(); }},
        {"Invalid ReadZrFileTime", 8, [](auto& s) { s.ReadZrFileTime(); }},
        {"Invalid ReadZRVariant", 1,
         [](auto& s) {
             tVariant v;
             s.ReadZRVariant(v);
         }},
        {"Invalid ReadZRBinLen", 4, [](auto& s) { s.ReadZRBinLen(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TMemoryStream s(2);
        fill(s, hex("01 02 03 04 05 06 07 08 09"));
        s.Seek(9 - (c.width - 1)); // one byte short
        const uint32_t at = s.Tell();
        EXPECT_EQ(failure([&] { c.read(s); }), c.text);
        EXPECT_EQ(s.Tell(), at);
    }
}

TEST(MemoryStream, PositionedAddressingLeavesThePosition) {
    TMemoryStream s(2);
    s.WriteZRInt(0x11223344);
    s.WriteZRHandleC(0x5566, 0); // into the header
    EXPECT_EQ(s.Tell(), 4u);
    EXPECT_EQ(Bytes(s.Data(), s.Data() + s.Size()), hex("66 55 44 33 22 11"));
    EXPECT_EQ(s.ReadZRHandleC(4), 0x1122); // absolute, header included
    // Positioned reads are not checked: 3 bytes before the end they read what exists, zeros after.
    EXPECT_EQ(s.ReadZRInt(3), 0x112233);
    EXPECT_EQ(s.ReadZRInt(100), 0);
    EXPECT_EQ(s.Tell(), 4u);
    // A positioned write beyond the end grows the stream with zeros in between.
    s.WriteZRByte(0xEE, 8);
    EXPECT_EQ(dataOf(s), hex("44 33 22 11 00 00 ee"));
    s.Seek(100);
    EXPECT_EQ(s.Tell(), 7u);
    s.Seek(1);
    EXPECT_EQ(s.FindByte(0x11), 2);
    EXPECT_EQ(s.FindByte(0x44, 0), 2);
    EXPECT_EQ(s.FindByte(0x44), -1);
    uint8_t b[10];
    EXPECT_EQ(s.Read(b, 10), 6); // never more than exists
    EXPECT_EQ(s.Read(b, 10, 7), 2);
    EXPECT_EQ(s.Read(b, 10, 9), 0);
}

TEST(MemoryStream, MsgPackHeaderChangesOnHeaderWrites) {
    TMsgPack m;
    EXPECT_EQ(m.HeaderSize(), 4u);
    EXPECT_TRUE(m.headerChanged());
    m.WriteZRHandleC(0x0102, 0);
    m.WriteZRMsg(0xC16E, 2);
    EXPECT_EQ(m.ObjectId(), 0x0102);
    EXPECT_EQ(m.MsgCode(), 0xC16E);
    EXPECT_FALSE(m.headerChanged());
    m.WriteZRInt(5, 4); // after the header
    m.WriteZRInt(6);
    EXPECT_FALSE(m.headerChanged());
    m.WriteZRByte(9, 3);
    EXPECT_TRUE(m.headerChanged());
    EXPECT_EQ(m.MsgCode(), 0x096E);

    // A pack received whole through ReadStream: new header, position at its first field.
    TMemoryStream carrier;
    carrier.WriteZRUint(6);
    carrier.WriteZRHandleC(7);
    carrier.WriteZRMsg(8);
    carrier.WriteZRHandleC(9);
    carrier.Seek(0);
    carrier.ReadStream(&m);
    EXPECT_TRUE(m.headerChanged());
    EXPECT_EQ(m.ObjectId(), 7);
    EXPECT_EQ(m.MsgCode(), 8);
    EXPECT_EQ(m.Size(), 6u);
    EXPECT_EQ(m.ReadZRHandleC(), 9);

    // A pack shorter than its header leaves zeros where the header was not sent.
    TMemoryStream tiny;
    tiny.WriteZRUint(1);
    tiny.WriteZRByte(0x33);
    tiny.Seek(0);
    tiny.ReadStream(&m);
    EXPECT_EQ(m.Size(), 4u);
    EXPECT_EQ(m.ObjectId(), 0x0033);
    EXPECT_EQ(m.MsgCode(), 0);
}

TEST(MemoryStream, GrowthAndClear) {
    TMemoryStream plain;
    EXPECT_EQ(plain.Capacity(), 1u);
    EXPECT_EQ(plain.Size(), 0u);

    TMsgPack m;
    EXPECT_EQ(m.Capacity(), 768u);
    EXPECT_EQ(m.Size(), 4u);
    const std::string block(765, 'x');
    m.Write(block.data(), 764);
    EXPECT_EQ(m.Capacity(), 768u);
    m.WriteZRByte(1); // 769 bytes
    EXPECT_EQ(m.Capacity(), 1536u);
    m.SetSize(10, true); // exact, but a block never shrinks
    EXPECT_EQ(m.Capacity(), 1536u);

    TDataPack d;
    EXPECT_EQ(d.Capacity(), 6912u);
    EXPECT_EQ(d.Size(), 6u);
    d.WriteZRUint(0xAB21, 0);
    d.WriteZRInt(1);
    d.Clear();
    EXPECT_EQ(d.Size(), 6u);
    EXPECT_EQ(d.Tell(), 0u);
    EXPECT_EQ(d.Capacity(), 6912u);
    EXPECT_EQ(d.ReadZRUint(0), 0xAB21u); // the header stays
    // Bytes a later write exposes again are zero, not what was there before the Clear.
    d.WriteZRByte(1, 9);
    EXPECT_EQ(dataOf(d), hex("00 00 00 01"));

    // Growth near the 32-bit limit fails instead of wrapping to a small block.
    for (uint32_t n : {0xAAAAAAAAu, 0xAAAAAAA0u, 0xFFFFFFFFu}) {
        TMemoryStream s;
        EXPECT_EQ(failure([&] { s.SetCapacity(n); }), "Memory Unlink Error!") << n;
        EXPECT_EQ(s.Capacity(), 1u);
    }
}

TEST(MemoryStream, StringReads) {
    // A last string without terminator at the very end is accepted.
    TMemoryStream s;
    fill(s, hex("61 00 62 63"));
    EXPECT_EQ(s.ReadZRString(), "a");
    EXPECT_EQ(s.ReadZRString(), "bc");
    EXPECT_EQ(s.Remaining(), 0u);
    EXPECT_EQ(failure([&] { s.ReadZRString(); }), "Invalid TMemoryStream::ReadZRString");
    // The end-of-data check looks at the position, for positioned reads too.
    EXPECT_EQ(failure([&] { s.ReadZRString(0); }), "Invalid TMemoryStream::ReadZRString");
    s.Seek(1);
    EXPECT_EQ(s.ReadZRString(2), "bc");
    EXPECT_EQ(s.ReadZRString(0), "a");
    EXPECT_EQ(s.Tell(), 1u);
    // Longer than what remains after the position.
    TMemoryStream t;
    fill(t, hex("61 62 63 00 7a"));
    t.Seek(3);
    EXPECT_EQ(failure([&] { t.ReadZRString(0); }), "Invalid String Len TMemoryStream::ReadZRString");
    EXPECT_EQ(t.Tell(), 3u);
    EXPECT_EQ(t.ReadZRString(), "");
    EXPECT_EQ(t.ReadZRString(), "z");
}

// A text longer than a string holds (a mebibyte less its NUL) is cut to its longest start that
// fits - in a UTF-8 session before a whole character - with one line in the client log, and the
// fields after it are read as sent: a plain text, a variant's text and binary text, a value's.
TEST(MemoryStream, TextsPastWhatAStringHoldsAreCutAndTheFieldsAfterThemRead) {
    TestSeam seam;
    TLogFile& log = seam.openLog();
    constexpr size_t kHeld = size_t(lfbounds::kMaxTextBytes);
    struct Case {
        const char* what;
        int codePage;
        std::string text;
        size_t kept;
        char kind;  // 'S' text field, 'C' / 'I' variant, 'V' value
    };
    const std::string euro = "\xE2\x82\xAC";  // three bytes in UTF-8
    const Case cases[] = {
        {"at the bound", CodePageWestern, std::string(kHeld, 'a'), kHeld, 'S'},
        {"past it", CodePageWestern, std::string(kHeld + 25, 'b'), kHeld, 'S'},
        {"a character across it, one byte each", CodePageWestern, std::string(kHeld - 1, 'c') + euro, kHeld, 'S'},
        {"a character across it in UTF-8", CodePageUtf8, std::string(kHeld - 1, 'd') + euro, kHeld - 1, 'S'},
        {"a character ending at it in UTF-8", CodePageUtf8, std::string(kHeld - 3, 'e') + euro + "f", kHeld, 'S'},
        {"a variant's text", CodePageWestern, std::string(kHeld + 1, 'g'), kHeld, 'C'},
        {"a variant's binary text", CodePageWestern, std::string(kHeld + 9, 'h'), kHeld, 'I'},
        {"a value's text", CodePageWestern, std::string(kHeld + 2, 'i'), kHeld, 'V'},
    };
    int cuts = 0;
    for (const Case& c : cases) {
        setThreadCodePage(c.codePage);
        TMemoryStream s;
        if (c.kind == 'S') {
            s.WriteZRCString(c.text.c_str());
        } else if (c.kind == 'V') {
            s.WriteZRChar('C');
            s.WriteZRCString(c.text.c_str());
        } else {
            s.WriteZRChar(c.kind);
            if (c.kind == 'C') s.WriteZRCString(c.text.c_str());
            else s.WriteZRBin(c.text.data(), int32_t(c.text.size()));
        }
        s.WriteZRInt(4242);
        s.Seek(0);
        std::string got;
        if (c.kind == 'S') {
            got = s.ReadZRString().c_str();
        } else if (c.kind == 'V') {
            TValue value;
            s.ReadZRValue(value);
            got = value.asString();
        } else {
            tVariant variant;
            s.ReadZRVariant(variant);
            got.assign(variant.String().c_str(), size_t(variant.String().Length()));
        }
        EXPECT_EQ(got.size(), c.kept) << c.what;
        EXPECT_EQ(got, c.text.substr(0, c.kept)) << c.what;
        EXPECT_EQ(s.ReadZRInt(), 4242) << c.what;
        cuts += c.kept < c.text.size();
    }
    setThreadCodePage(CodePageWestern);
    log.Close();
    const std::string text = readFile(log.FilePath());
    int lines = 0;
    for (size_t at = text.find("TMemoryStream: "); at != std::string::npos; at = text.find("TMemoryStream: ", at + 1))
        ++lines;
    EXPECT_EQ(lines, cuts);
    EXPECT_NE(text.find("TMemoryStream: text length in bytes of " + std::to_string(kHeld + 25) + " bounded to " +
                        std::to_string(kHeld)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("TMemoryStream: binary text length in bytes of " + std::to_string(kHeld + 9)),
              std::string::npos)
        << text;
}

TEST(MemoryStream, PascalStrings) {
    TMemoryStream s;
    const std::string s254(254, 'p');
    const std::string s255(255, 'p');
    EXPECT_EQ(failure([&] { s.WriteZRPString(s254.c_str()); }), "");
    EXPECT_EQ(s.Size(), 255u);
    EXPECT_EQ(failure([&] { s.WriteZRPString(s255.c_str()); }), "Incompatible string size.");
    EXPECT_EQ(failure([&] { s.WriteZRPString(tString(s255.c_str())); }), "Incompatible string size.");
    EXPECT_EQ(s.Size(), 255u);
    s.Seek(0);
    EXPECT_EQ(s.ReadZRPString(), s254.c_str());
    // Positioned: the length at the index, the text after it.
    s.WriteZRPString("hi", 300);
    EXPECT_EQ(s.ReadZRPString(300), "hi");
    // A length byte promising more than remains.
    TMemoryStream t;
    fill(t, hex("05 61 62"));
    EXPECT_EQ(failure([&] { t.ReadZRPString(); }), "Invalid ReadZRPString");
    EXPECT_EQ(t.Tell(), 0u);
}

// Lengths and counts from the wire never allocate more than the data can hold and never read
// beyond it; a failed read consumes nothing.
TEST(MemoryStream, BadLengthsAndCountsFromTheWire) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;
        std::function<void(TMemoryStream&)> read;
    };
    auto readBuffer = [](TMemoryStream& s) {
        tBinaryBuffer b;
        s.ReadBinaryBuffer(b);
    };
    auto readData = [](TMemoryStream& s) {
        uint8_t b[8];
        s.ReadZRBinData(b, sizeof b);
    };
    auto readVariant = [](TMemoryStream& s) {
        tVariant v;
        s.ReadZRVariant(v);
    };
    auto readVariantList = [](TMemoryStream& s) {
        tVariantList l;
        s.ReadZRVariantList(l);
    };
    auto readStrings = [](TMemoryStream& s) {
        tStringList l;
        s.ReadStringList(l);
    };
    auto readStream = [](TMemoryStream& s) {
        TMsgPack m;
        s.ReadStream(&m);
    };
    auto readFiles = [](TMemoryStream& s) {
        tFileList l;
        s.ReadFileList(l);
    };
    const Case cases[] = {
        {"buffer length negative", "ff ff ff ff 00", "Invalid ReadBinaryBuffer", readBuffer},
        {"buffer length beyond the data", "04 00 00 00 01 02 03", "Invalid ReadBinaryBuffer", readBuffer},
        {"buffer length beyond the limit", "00 00 20 00", "Invalid ReadBinaryBuffer", readBuffer},
        {"buffer length huge", "ff ff ff 7f", "Invalid ReadBinaryBuffer", readBuffer},
        {"data length negative", "fe ff ff ff", "Invalid ReadZRBinData", readData},
        {"data length beyond the data", "03 00 00 00 01 02", "Invalid ReadZRBinData", readData},
        {"data length beyond the caller's buffer", "09 00 00 00 01 02 03 04 05 06 07 08 09", "Invalid ReadZRBinData",
         readData},
        {"binary text negative", "49 ff ff ff ff", "Invalid ReadZRVariant", readVariant},
        {"binary text beyond the data", "49 02 00 00 00 41", "Invalid ReadZRVariant", readVariant},
        {"variant value cut short", "4e 00 00 00", "Invalid ReadZRDouble", readVariant},
        {"variant list count negative", "ff ff ff ff 55", "Invalid ReadZRVariantList", readVariantList},
        {"variant list count beyond the data", "00 00 00 01 55", "Invalid ReadZRVariantList", readVariantList},
        {"variant list item missing", "02 00 00 00 41 00 00 00 00", "Invalid ReadZRVariant", readVariantList},
        {"string list count negative", "ff ff ff ff 00", "Invalid ReadStringList", readStrings},
        {"string list count beyond the data", "ff ff ff 7f 00", "Invalid ReadStringList", readStrings},
        {"string list text missing", "02 00 00 00 61 00", "Invalid TMemoryStream::ReadZRString", readStrings},
        {"stream count beyond the data", "05 00 00 00 01 02 03 04", "Invalid ReadStream", readStream},
        {"stream count huge", "ff ff ff ff 01", "Invalid ReadStream", readStream},
        {"value text missing", "43", "Invalid TMemoryStream::ReadZRString",
         [](TMemoryStream& s) {
             TValue v;
             s.ReadZRValue(v);
         }},
        {"file list without its end", "61 00 01 00 00 00 31 00 02 00 00 00", "Invalid TMemoryStream::ReadZRString",
         readFiles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream s;
        fill(s, hex(c.bytes));
        EXPECT_EQ(failure([&] { c.read(s); }), c.text);
        EXPECT_EQ(s.Tell(), 0u);
    }

    // The limit: a block of n + 1 bytes must fit 2,097,152.
    for (int32_t n : {tBinaryRef::MaxLength - 1, tBinaryRef::MaxLength}) {
        TMemoryStream s;
        s.WriteZRBin(nullptr, n);
        s.Seek(0);
        tBinaryBuffer b;
        EXPECT_EQ(failure([&] { s.ReadBinaryBuffer(b); }), n < tBinaryRef::MaxLength ? "" : "Invalid ReadBinaryBuffer");
        EXPECT_EQ(b.Length(), n < tBinaryRef::MaxLength ? n + 1 : 0);
    }

    // Lists nested deeper than the limit are refused before the stack is at risk.
    for (int depth : {TMemoryStream::MaxVariantDepth, TMemoryStream::MaxVariantDepth + 1}) {
        TMemoryStream s;
        for (int i = 0; i < depth; ++i) {
            s.WriteZRChar('A');
            s.WriteZRInt(1);
        }
        s.WriteZRChar('U');
        s.Seek(0);
        tVariant v;
        EXPECT_EQ(failure([&] { s.ReadZRVariant(v); }),
                  depth > TMemoryStream::MaxVariantDepth ? "Invalid ReadZRVariant" : "")
            << depth;
    }

    // A list's count is judged by the bytes after it, never by its size: a million and one empty
    // texts, or variants of a tag alone, are read whole; a count one beyond what the bytes hold (a
    // text takes at least its NUL, a variant its tag) is refused and consumes nothing.
    constexpr int32_t kEntries = 1000001;
    struct List {
        const char* failure;
        std::function<void(TMemoryStream&)> writeEntry;
        std::function<int(TMemoryStream&)> read;  // the entries read
    };
    const List lists[] = {
        {"Invalid ReadStringList", [](TMemoryStream& s) { s.WriteZRCString(""); },
         [](TMemoryStream& s) {
             tStringList l;
             s.ReadStringList(l);
             return l.Count();
         }},
        {"Invalid ReadZRVariantList", [](TMemoryStream& s) { s.WriteZRChar('U'); },
         [](TMemoryStream& s) {
             tVariantList l;
             s.ReadZRVariantList(l);
             return l.Count();
         }},
    };
    for (const List& list : lists)
        for (const int32_t count : {kEntries, kEntries + 1}) {
            SCOPED_TRACE(std::string(list.failure) + " " + std::to_string(count));
            const bool fits = count == kEntries;
            TMemoryStream s;
            s.WriteZRInt(count);
            for (int32_t i = 0; i < kEntries; ++i) list.writeEntry(s);
            s.Seek(0);
            int read = -1;
            EXPECT_EQ(failure([&] { read = list.read(s); }), fits ? "" : list.failure);
            EXPECT_EQ(read, fits ? kEntries : -1);
            EXPECT_EQ(s.Tell(), fits ? s.Size() : 0u);
        }
}

TEST(BinaryBuffer, SharedBlocksAndSetBuffer) {
    tBinaryBuffer a("abc", 3);
    ASSERT_EQ(a.Length(), 3);
    EXPECT_EQ(a.Ref()->RefCount(), 1);
    {
        tBinaryBuffer b(a);
        tBinaryBuffer c;
        c = b;
        EXPECT_EQ(a.Ref()->RefCount(), 3);
        EXPECT_EQ(c.Data(), a.Data());
        c.attach(nullptr);
        EXPECT_FALSE(c.HasBlock());
        EXPECT_EQ(a.Ref()->RefCount(), 2);
        b.attach(b.Ref()); // attaching its own block changes nothing
        EXPECT_EQ(a.Ref()->RefCount(), 2);
    }
    EXPECT_EQ(a.Ref()->RefCount(), 1);

    tBinaryRef& r = *a.Ref();
    // The new length is checked, not the old one.
    EXPECT_EQ(failure([&] { r.SetBuffer(nullptr, tBinaryRef::MaxLength + 1); }), "Invalid binary buffer len");
    EXPECT_EQ(failure([&] { r.SetBuffer("x", -1); }), "Invalid binary buffer len");
    EXPECT_EQ(r.Length(), 3);
    r.SetBuffer(r.Data() + 1, 2); // from its own bytes
    EXPECT_EQ(Bytes(r.Data(), r.Data() + 2), hex("62 63"));
    r.SetBuffer(nullptr, tBinaryRef::MaxLength);
    EXPECT_EQ(r.Length(), tBinaryRef::MaxLength);
    EXPECT_EQ(r.Data()[tBinaryRef::MaxLength - 1], 0);
    r.SetBuffer("x", 0);
    EXPECT_EQ(r.Data(), nullptr);
    EXPECT_EQ(failure([&] { TMemoryStream().WriteZRBin("x", -1); }),
              "Invalid negative buffer size on TMemoryStream::WriteZRBin");
}

} // namespace
