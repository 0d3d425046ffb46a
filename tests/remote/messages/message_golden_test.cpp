// Golden bytes of the messages whose fields are more than a row of numbers: lists with their counts,
// tagged values and variants, binary blocks, streams and answers of several texts. Each case holds
// the bytes as literal hex written from the wire tables and is checked three ways: the server's
// independent codec encodes the case's fields to exactly these bytes and decodes them back; the
// client's class reads them to the last byte and gives the same bytes back from its members; and an
// answer written by the client is the object id, ZR_RETURN | BIT_END | BIT_COMMIT and these bytes.
#include "lib_base/assertion.h"
#include "lib_base/fileinfo.h"
#include "lib_base/memstream.h"
#include "lib_base/stringlist.h"
#include "lib_base/tvalue.h"
#include "lib_base/variant.h"
#include "lib_comm/connection_socket_reader.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message_factory.h"
#include "remote/messages/message_mirror.h"
#include "tests/remote/messages/message_test_support.h"
#include "tests/server/codec.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace messages_message_golden_test {

namespace {

using namespace msgtest;
using namespace ts::f;
namespace v = ts::v;

std::string unhex(const std::string& text)
{
    std::string out;
    int high = -1;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            continue;
        const int n = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
        if (high < 0) {
            high = n;
        } else {
            out += static_cast<char>(high << 4 | n);
            high = -1;
        }
    }
    return out;
}

std::string repeated(const std::string& hex, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += hex + " ";
    return out;
}

struct Golden {
    const char* title;
    uint16_t code;
    std::string request; // hex of the request fields
    std::vector<ts::Field> requestFields;
    std::string answer; // hex of the answer fields ("" for an empty answer or none)
    std::vector<ts::Field> answerFields;
    // What the client's members hold after the read (optional).
    std::function<void(TReceiveMessage&)> check = nullptr;
};

template <class M>
std::function<void(TReceiveMessage&)> as(std::function<void(M&)> f)
{
    return [f](TReceiveMessage& m) {
        auto* typed = dynamic_cast<M*>(&m);
        ASSERT_NE(typed, nullptr);
        f(*typed);
    };
}

std::vector<std::string> texts(const tStringList& list)
{
    std::vector<std::string> out;
    for (const char* t : list)
        out.emplace_back(t);
    return out;
}

using Texts = std::vector<std::string>;

// The graphic page stream block as the graphic-print and page-view messages carry it.
const char* const kPageBlock = "06 00 00 00  01 00 00 00 00 FF";

const Golden kGolden[] = {
    // Combo box texts: a 32-bit count, then the texts (Latin-1).
    {"combo array, no texts", 0x00CE, "00 00 00 00", {StringList({})}, "", {},
     as<MESSAGE_ZR_SETCOMBOARRAY>([](auto& m) { EXPECT_EQ(m.items.Count(), 0); })},
    {"combo array, three texts", 0x00CE, "03 00 00 00  55 6D 00  00  54 72 EA 73 00",
     {StringList({"Um", "", "Tr\xEAs"})}, "", {},
     as<MESSAGE_ZR_SETCOMBOARRAY>([](auto& m) { EXPECT_EQ(texts(m.items), (Texts{"Um", "", "Tr\xEAs"})); })},
    // A tagged value: the letter decides what follows.
    {"client value, text", 0x0135, "43  61 62 63 00", {Value(v::C("abc"))}, "", {},
     as<MESSAGE_ZR_UPDATECLIENTVALUE>([](auto& m) {
         EXPECT_EQ(m.value.type(), 'C');
         EXPECT_STREQ(m.value.asString(), "abc");
     })},
    {"client value, number", 0x0135, "4E  00 00 00 00 00 4A 93 40", {Value(v::N(1234.5))}, "", {},
     as<MESSAGE_ZR_UPDATECLIENTVALUE>([](auto& m) {
         EXPECT_EQ(m.value.type(), 'N');
         EXPECT_EQ(m.value.asNumeric(), 1234.5);
     })},
    {"client value, date", 0x0135, "44  00 00 00 00 10 F9 E5 40", {Value(v::D(45000.5))}, "", {},
     as<MESSAGE_ZR_UPDATECLIENTVALUE>([](auto& m) {
         EXPECT_EQ(m.value.type(), 'D');
         EXPECT_EQ(m.value.asDate(), 45000.5);
     })},
    {"client value, logical", 0x0135, "4C  01", {Value(v::L(true))}, "", {},
     as<MESSAGE_ZR_UPDATECLIENTVALUE>([](auto& m) {
         EXPECT_EQ(m.value.type(), 'L');
         EXPECT_TRUE(m.value.asBoolean());
     })},
    {"client value, undefined letter alone", 0x0135, "55", {Value(v::U())}, "", {},
     as<MESSAGE_ZR_UPDATECLIENTVALUE>([](auto& m) { EXPECT_NE(m.value.type(), 'C'); })},
    {"browse line texts", 0x0111, "07 00 00 00  02 00 00 00  61 00  62 63 00", {Int(7), StringList({"a", "bc"})}, "", {},
     as<MESSAGE_ZR_TCBROWSELINETEXT>([](auto& m) {
         EXPECT_EQ(m.row, 7);
         EXPECT_EQ(texts(m.texts), (Texts{"a", "bc"}));
     })},
    // Two lists back to back: the second count follows the first list's last text.
    {"help dialog", 0x8173, "41 6A 75 64 61 00  02 00 00 00  6C 31 00  6C 32 00  01 00 00 00  78 00",
     {String("Ajuda"), StringList({"l1", "l2"}), StringList({"x"})}, "", {},
     as<MESSAGE_ZR_SHOWHELPDLG>([](auto& m) {
         EXPECT_EQ(texts(m.lines), (Texts{"l1", "l2"}));
         EXPECT_EQ(texts(m.lines2), (Texts{"x"}));
     })},
    {"tree nodes", 0x0125, "02 00 00 00  31 3B 52 00  32 3B 53 00", {StringList({"1;R", "2;S"})}, "", {}},
    // File blocks: a 32-bit length, then the bytes, zero bytes included.
    {"file read", 0x815F, "05 00 00 00  04 00 00 00", {HandleF(5), Int(4)},
     "03 00 00 00  03 00 00 00  00 FF 10", {Int(3), BinaryBuffer(std::string("\0\xFF\x10", 3))}},
    {"file write", 0x8164, "05 00 00 00  04 00 00 00  00 01 00 02", {HandleF(5), BinaryBuffer(std::string("\0\1\0\2", 4))},
     "04 00 00 00", {Int(4)}, as<MESSAGE_ZR_FILEWRITE>([](auto& m) {
         ASSERT_EQ(m.data.size, 4u);
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data.bytes), 4), std::string("\0\1\0\2", 4));
     })},
    // The directory listing: name, size, time as decimal text, attributes per entry, then an empty
    // name; no length in front.
    {"file directory", 0x815B, "2F 74 2A 00  00  00", {String("/t*"), String(""), Boolean(false)},
     "61 2E 74 78 74 00  0C 00 00 00  31 37 30 30 30 30 30 30 30 30 00  20 00 00 00  "
     "62 00  00 00 00 00  2D 31 00  10 00 00 00  00",
     {Stream(unhex("61 2E 74 78 74 00  0C 00 00 00  31 37 30 30 30 30 30 30 30 30 00  20 00 00 00  "
                   "62 00  00 00 00 00  2D 31 00  10 00 00 00  00"))}},

    // The graphic-print and page-view stream blocks, each answered with an empty answer.
    {"graphic print page", 0x80AD, kPageBlock, {BinaryBuffer(unhex(kPageBlock).substr(4))}, "", {}},
    {"graphic print fonts", 0x80DA, kPageBlock, {BinaryBuffer(unhex(kPageBlock).substr(4))}, "", {}},
    {"graphic print images", 0x8195, kPageBlock, {BinaryBuffer(unhex(kPageBlock).substr(4))}, "", {}},
    {"page view fonts", 0x80A8, kPageBlock, {BinaryBuffer(unhex(kPageBlock).substr(4))}, "", {}},
    {"page view images", 0x8193, kPageBlock, {BinaryBuffer(unhex(kPageBlock).substr(4))}, "", {}},
    {"page view page", 0x80AA, kPageBlock, {BinaryBuffer(unhex(kPageBlock).substr(4))}, "", {}},
    // A list between two strings.
    {"create session", 0x822E,
     "53 32 00  02 01  70 2E 34 67 6C 23 78 00  02 00 00 00  2D 61 00  2D 62 00  65 00",
     {String("S2"), HandleC(0x0102), String("p.4gl#x"), StringList({"-a", "-b"}), String("e")}, "", {},
     as<MESSAGE_ZR_CREATESESSION>([](auto& m) {
         EXPECT_EQ(m.hostId, 0x0102);
         EXPECT_STREQ(m.program.c_str(), "p.4gl#x");
         EXPECT_EQ(texts(m.arguments), (Texts{"-a", "-b"}));
         EXPECT_STREQ(m.extraText.c_str(), "e");
     })},
    // 4GL messages with text lists.
    {"4GL button box", 0x0361,
     "54 00  61 00  00  02 00 00 00  4F 6B 00  4E 6F 00  69 00  00 00 00 00",
     {String("T"), String("a"), String(""), StringList({"Ok", "No"}), String("i"), Int(0)},
     "4E 6F 00", {String("No")},
     as<MESSAGE_ZR_4GLWINBUTTON>([](auto& m) { EXPECT_EQ(texts(m.captions), (Texts{"Ok", "No"})); })},
    {"4GL window message", 0x02CE, "02 00 00 00  61 00  62 00  09 00", {StringList({"a", "b"}), HandleC(9)}, "", {}},
    {"4GL menu command", 0x02D1, "6E 00  63 00  01  01 00 00 00  46 31 00  00 00 00 00",
     {String("n"), String("c"), Boolean(true), StringList({"F1"}), Int(0)}, "", {}},
    {"4GL help", 0x0356, "01 00 00 00  68 00", {StringList({"h"})}, "00", {Boolean(false)}},
    {"4GL wait submit", 0x836E, "00 00", {HandleC(0)},
     "01  76 00  52 45 54 55 52 4E 00  6B 00  07 00  00", {Boolean(true), String("v"), String("RETURN"), String("k"),
                                                          HandleC(7), String("")}},
    {"report page", 0x826B, "02 00 00 00  01 00 00 00  03 00 00 00  02 00 00 00  41 0A  00",
     {Int(2), Int(1), Int(3), BinaryBuffer("A\n"), Boolean(false)}, "01", {Boolean(true)}},
    {"update file bytes", 0x8A8E, "03 00 00 00  00 01 02", {BinaryBuffer(std::string("\0\1\2", 3))}, "01", {Boolean(true)}},
    // Four values per token object: label, is a key, id length, id.
    {"token objects", 0xA1A9, "01 00 00 00  31 32 33 34 00", {Int(1), String("1234")},
     "04 00 00 00  43 4B 00  4C 01  4E 00 00 00 00 00 00 00 40  43 41 31 00",
     {VariantList({v::C("K"), v::L(true), v::N(2), v::C("A1")})}},

    // Variant lists: a 32-bit count, then each variant with its tag; a text with NUL bytes travels
    // as 'I' and a 32-bit length.
    {"gui command", 0x03D7,
     "01 00 00 00  02 00 00 00  06 00 00 00  43 78 00  4E 00 00 00 00 00 00 1E C0  4C 00  "
     "44 00 00 00 00 80 76 E6 40  41 01 00 00 00 55  55",
     {Int(1), Int(2), VariantList({v::C("x"), v::N(-7.5), v::L(false), v::D(46004.0), v::A({v::U()}), v::U()})}, "", {},
     as<MESSAGE_ZR_GUICOMMAND>([](auto& m) {
         ASSERT_EQ(m.args.Count(), 6);
         EXPECT_EQ(m.args[0]->Type(), 'C');
         EXPECT_EQ(m.args[1]->Double(), -7.5);
         EXPECT_EQ(m.args[4]->Type(), 'A');
         EXPECT_EQ(m.args[4]->List().Count(), 1);
     })},
    {"method call", 0x0429, "03 00 00 00  02 00 00 00  49 03 00 00 00 61 00 62  43 00",
     {Int(3), VariantList({v::C(std::string("a\0b", 3)), v::C("")})}, "", {},
     as<MESSAGE_ZR_METHODCALL>([](auto& m) {
         ASSERT_EQ(m.args.Count(), 2);
         EXPECT_EQ(m.args[0]->Type(), 'C');
         EXPECT_EQ(m.args[0]->String().Length(), 3);
     })},
    // Buffer lists: a 32-bit count, then each block with its length. The answer is a string array.
    {"exec in client", 0x8155, "04 00 00 00  02 00 00 00  02 00 00 00 00 01  00 00 00 00",
     {Int(4), BinaryBufferList({std::string("\0\1", 2), ""})}, "02 00 00 00  6F 6B 00  32 00", {StringArray({"ok", "2"})},
     as<MESSAGE_ZR_EXECINCLIENT>([](auto& m) {
         ASSERT_EQ(m.args.Count(), 2);
         // A read buffer keeps one spare zero byte after its block.
         EXPECT_EQ(m.args[0]->Length(), 3);
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.args[0]->Data()), 2), std::string("\0\1", 2));
     })},
    {"property, logical", 0x0406, "65 6E 00  4C 01", {String("en"), Variant(v::L(true))}, "", {},
     as<MESSAGE_ZR_SETPROPERTY>([](auto& m) {
         EXPECT_EQ(m.value.Type(), 'L');
         EXPECT_TRUE(m.value.Logical());
     })},
    {"property, number", 0x0406, "77 00  4E 00 00 00 00 00 00 10 40", {String("w"), Variant(v::N(4))}, "", {}},
    {"property, text", 0x0406, "74 00  43 4F 69 00", {String("t"), Variant(v::C("Oi"))}, "", {}},
    // 255 widths of 4 bytes: always 1020 bytes.
    {"font widths", 0x83A4, "41 00  0A 00 00 00  01  00  00", {String("A"), Int(10), Boolean(true), Boolean(false), Boolean(false)},
     "FC 03 00 00 " + repeated("07 00 00 00", 255), {BinaryBuffer(unhex(repeated("07 00 00 00", 255)))}},
    {"remote file save", 0x039F, "72 00  02 00 00 00  00 2A", {String("r"), BinaryBuffer(std::string("\0*", 2))}, "", {}},
    {"remote file load", 0x83A0, "72 00", {String("r")}, "02 00 00 00  00 2A", {BinaryBuffer(std::string("\0*", 2))}},
    {"remote file load, unknown name", 0x83A0, "78 00", {String("x")}, "00 00 00 00", {BinaryBuffer("")}},
    {"tree nodes 2", 0x0427, "01 00 00 00  6E 00", {StringList({"n"})}, "", {}},
    // Header lines travel as a string list after the time-out.
    {"http post", 0x0462, "75 00  62 00  1E 00 00 00  02 00 00 00  41 3A 31 00  42 3A 32 00",
     {String("u"), String("b"), Int(30), StringList({"A:1", "B:2"})},
     "48 00  6F 6B 00  C8 00 00 00  4F 4B 00", {String("H"), String("ok"), Int(200), String("OK")},
     as<MESSAGE_ZR_HTTPCPOST>([](auto& m) { EXPECT_EQ(texts(m.headers), (Texts{"A:1", "B:2"})); })},
    {"http get", 0x0463, "75 00  00  0A 00 00 00  01 00 00 00  41 3A 31 00",
     {String("u"), String(""), Int(10), StringList({"A:1"})},
     "00  00  94 01 00 00  4E 46 00", {String(""), String(""), Int(404), String("NF")}},
    {"grid row data", 0x04CF, "03 00 00 00  02 00 00 00  63 31 00  00", {Int(3), StringList({"c1", ""})}, "", {},
     as<MESSAGE_ZR_TGRIDSETROWDATA>([](auto& m) {
         EXPECT_EQ(m.row, 3);
         EXPECT_EQ(texts(m.cells), (Texts{"c1", ""}));
     })},
};

constexpr uint16_t kObject = 0x0C0D;

std::string answerHeader()
{
    return unhex("0D 0C  6E C1");
}

TEST(GoldenBytes, IrregularMessagesAgainstBothCodecs)
{
    for (const Golden& g : kGolden) {
        SCOPED_TRACE(g.title);
        const ts::MessageSpec* spec = serverTable().find(g.code);
        ASSERT_NE(spec, nullptr);
        const std::string request = unhex(g.request), answer = unhex(g.answer);

        // The server's codec.
        EXPECT_EQ(ts::hex(ts::encodeFields(g.requestFields), 2048), ts::hex(request, 2048));
        EXPECT_EQ(fieldsText(ts::decodeFields(request, spec->request)), fieldsText(g.requestFields));
        EXPECT_EQ(ts::hex(ts::encodeFields(g.answerFields), 2048), ts::hex(answer, 2048));
        EXPECT_EQ(fieldsText(ts::decodeFields(answer, spec->answer)), fieldsText(g.answerFields));

        // The client reads the request to the last byte.
        TMsgPack in;
        fill(in, ts::encodeMessage(kObject, g.code, request));
        TConnectionSocketReader reader(&in, nullptr);
        std::unique_ptr<TReceiveMessage> m(createAndReadMessage(kObject, g.code, reader));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(in.Remaining(), 0u);
        if (g.check)
            g.check(*m);
        // ... and its members give the same bytes back (a buffer list keeps its spare bytes).
        const bool bufferList = g.code == 0x8155;
        if (!bufferList) {
            TMsgPack echo;
            TConnectionSocketReader echoWriter(nullptr, &echo);
            ASSERT_TRUE(writeReadFields(*m, echoWriter));
            EXPECT_EQ(ts::hex(bytesOf(echo).substr(4), 2048), ts::hex(request, 2048));
        }

        // The answer: the hook's values, then the answer step.
        if (!m->answers()) {
            EXPECT_EQ(g.answer, "");
            continue;
        }
        TMsgPack values;
        fill(values, ts::encodeMessage(kObject, 0xC16E, answer));
        TConnectionSocketReader valueReader(&values, nullptr);
        ASSERT_TRUE(readWrittenFields(*m, valueReader));
        EXPECT_EQ(ts::hex(answerOf(*m), 2048), ts::hex(answerHeader() + answer, 2048));
    }
}

// The directory listing as the file manager writes it: the entries, then the empty name that ends
// the server's reading; the stream travels without a length.
TEST(GoldenBytes, FileDirectoryListingEndsInAnEmptyName)
{
    MESSAGE_ZR_FILEDIR m(kObject);
    tFileList list;
    auto entry = [&list](const char* name, int32_t size, int64_t time, uint32_t attributes) {
        auto* info = new tFileInfo;
        info->name = name;
        info->size = size;
        info->time = time;
        info->attributes = attributes;
        list.Add(info);
    };
    entry("a.txt", 12, 1700000000, fattr::A);
    entry("b", 0, -1, fattr::D);
    m.listing.WriteFileList(list);
    const std::string golden = unhex("61 2E 74 78 74 00  0C 00 00 00  31 37 30 30 30 30 30 30 30 30 00  20 00 00 00  "
                                     "62 00  00 00 00 00  2D 31 00  10 00 00 00  00");
    EXPECT_EQ(ts::hex(answerOf(m)), ts::hex(answerHeader() + golden));

    ts::Reader server(golden);
    EXPECT_EQ(ts::toString(server.field(ts::Kind::FileList)),
              ts::toString(FileList({{"a.txt", 12, "1700000000", 0x20}, {"b", 0, "-1", 0x10}})));
    EXPECT_EQ(server.left(), 0u);

    // An empty directory is the empty name alone.
    MESSAGE_ZR_FILEDIR empty(kObject);
    empty.listing.WriteFileList(tFileList());
    EXPECT_EQ(ts::hex(answerOf(empty)), ts::hex(answerHeader() + unhex("00")));
}

// The token answers carry key parts and signatures as raw bytes in NUL-terminated texts, which the
// server reads up to the first zero byte. A zero byte inside the data cuts the text there: the
// client sends the bytes before it and one terminator, so the fields after it keep their place and
// the server reads every field of the answer (the value itself arrives cut, as the server would
// read it anyway).
// Raw bytes in a text, as the token layer hands over a key part or a signature.
tString rawText(const std::string& bytes)
{
    tString out;
    char* buffer = out.GetBuffer(static_cast<int>(bytes.size()) + 1);
    std::memcpy(buffer, bytes.data(), bytes.size());
    out.SetLength(static_cast<int>(bytes.size()));
    return out;
}

TEST(GoldenBytes, TokenAnswerBytesStopAtTheFirstZeroByte)
{
    const std::string withZero("\x9F\x00\x01", 3);

    MESSAGE_ZR_HSMMODULUS modulus(kObject);
    modulus.found = true;
    modulus.modulus = rawText(withZero);
    ASSERT_EQ(modulus.modulus.Length(), 3);
    const std::string modulusAnswer = answerOf(modulus);
    EXPECT_EQ(ts::hex(modulusAnswer), ts::hex(answerHeader() + unhex("01  9F 00")));
    EXPECT_EQ(fieldsText(ts::decodeFields(modulusAnswer.substr(4), ts::parseKinds("Boolean String"))),
              fieldsText({Boolean(true), String("\x9F")}));

    MESSAGE_ZR_HSMPRIVSIGN sign(kObject);
    sign.signature = rawText(withZero);
    sign.error = "falha";
    const std::string signAnswer = answerOf(sign);
    EXPECT_EQ(ts::hex(signAnswer), ts::hex(answerHeader() + unhex("9F 00  66 61 6C 68 61 00")));
    // The error text is still the second field.
    EXPECT_EQ(fieldsText(ts::decodeFields(signAnswer.substr(4), ts::parseKinds("String String"))),
              fieldsText({String("\x9F"), String("falha")}));

    // The usual public exponent 65537 is 01 00 01: the server gets 01.
    MESSAGE_ZR_HSMEXPONENT exponent(kObject);
    exponent.found = true;
    exponent.exponent = rawText(std::string("\x01\x00\x01", 3));
    EXPECT_EQ(ts::hex(answerOf(exponent)), ts::hex(answerHeader() + unhex("01  01 00")));
    // Without a zero byte every byte travels.
    exponent.exponent = rawText("\x03");
    EXPECT_EQ(ts::hex(answerOf(exponent)), ts::hex(answerHeader() + unhex("01  03 00")));
}

} // namespace

}  // namespace messages_message_golden_test
