// The decoder behind lf-decode, fed with frames that the test server's codec builds.
#include "lib_comm/protocol_trace.h"
#include "remote/messages/wire_decoder.h"
#include "tests/server/codec.h"

#include <gtest/gtest.h>

#include <string>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace messages_wire_decoder_test {

namespace {

constexpr int64_t When = 1765600000123; // any fixed instant

WireDecodeOptions fixed()
{
    WireDecodeOptions o;
    o.timeMs = When;
    o.threadId = 9;
    return o;
}

std::string stamp()
{
    return "[" + TProtocolTrace::TimeText(When) + "] T 9\t";
}

std::string sample()
{
    return ts::encodeDataPack({
        {1, 0x823E,
         {ts::f::Int(0x4050214), ts::f::Int(0), ts::f::String("SIGAADV"), ts::f::HandleT(0), ts::f::Boolean(true),
          ts::f::String("PRODUCAO"), ts::f::String(""), ts::f::StringArray({"-m"}), ts::f::HandleC(1), ts::f::Int(1920),
          ts::f::Int(1080), ts::f::Int(0)}},
        {12, 0x00F2, {ts::f::String("Olá \"x\"\n")}},
        {7, 0x83DA, {ts::f::Int(2), ts::f::String("ev"), ts::f::VariantList({ts::v::N(1.5), ts::v::A({ts::v::L(true)})})}},
        {3, 0xC16E, {ts::f::Coords(1)}},
    });
}

TEST(WireDecoder, EveryFieldOfEveryMessage)
{
    const std::string expected =
        "# frame, compressed, " + std::to_string(ts::encodeFrame(sample(), ts::Framing::Compressed).size() - 4) +
        " bytes, " + std::to_string(sample().size()) + " uncompressed\n" +
        stamp() + "O    1\t[SW>] ZR_REMOTESTARTED | BIT_COMMIT\n"
        "[       00:00:00.000] T 9\tO    1\t[__R] CHRONOMETER\n"
        "    Int build = 67437076\n"
        "    Int reserved = 0\n"
        "    String program = \"SIGAADV\"\n"
        "    HandleT debugNumber = 0\n"
        "    Boolean twoTier = true\n"
        "    String environment = \"PRODUCAO\"\n"
        "    String unused = \"\"\n"
        "    StringArray arguments = [\"-m\"]\n"
        "    HandleC session = 1\n"
        "    Int screenWidth = 1920\n"
        "    Int screenHeight = 1080\n"
        "    Int errorLog = 0\n" +
        stamp() + "O   12\t[__R] ZR_SETTEXT\n"
        "    String text = \"Olá \\\"x\\\"\\x0A\"\n" +
        stamp() + "O    7\t[SW>] ZR_GUICOMMAND_EVENT_RUN | BIT_COMMIT\n"
        "[       00:00:00.000] T 9\tO    7\t[__R] CHRONOMETER\n"
        "    Int event = 2\n"
        "    String text = \"ev\"\n"
        "    VariantList values = [N 1.5, A[L true]]\n" +
        stamp() + "O    3\t[__R] ZR_RETURN | BIT_END | BIT_COMMIT\n"
        "    (answer, 2 bytes) 01 00\n";
    EXPECT_EQ(decodeWire(ts::encodeFrame(sample(), ts::Framing::Compressed), fixed()), expected);

    // The same pack framed plain, bare, and as hex text.
    const std::string plain = decodeWire(ts::encodeFrame(sample(), ts::Framing::Plain), fixed());
    EXPECT_EQ(plain.substr(plain.find('\n') + 1), expected.substr(expected.find('\n') + 1));
    EXPECT_EQ(decodeWire(sample(), fixed()), expected.substr(expected.find('\n') + 1));
    const std::string hex = ts::hex(ts::encodeFrame(sample(), ts::Framing::Plain), 100000);
    EXPECT_EQ(decodeWire(bytesFromHexOrRaw(hex + "\n"), fixed()), plain);
}

TEST(WireDecoder, FaultsAreShownAndDecodingGoesOn)
{
    // A ZR_SETTEXT without its text, then a good one, in two frames.
    const std::string frames = ts::encodeFrame(ts::encodeDataPack({{5, 0x00F2, {}}, {6, 0x00F2, {ts::f::String("ok")}}})) +
                               ts::encodeFrame(ts::encodeDataPack({{6, 0x0001, {ts::f::Int(1)}}}));
    const std::string text = decodeWire(frames, fixed());
    EXPECT_NE(text.find("    !! String text: Invalid TMemoryStream::ReadZRString\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    String text = \"ok\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[SW>] ZR_ACTION\n"), std::string::npos) << text;

    const struct {
        std::string bytes;
        const char* shown;
    } bad[] = {
        {std::string("\x10\0\0\0abc", 7), "!! frame at offset 0 announces 16 bytes, 3 present"},
        {std::string("\x08\0\0\0\x22\xAB\x08\0\0\0\0\0", 12), "!! not a data pack"},
        {ts::encodeFrame(std::string("\x21\xAB\x0A\0\0\0\x09\0\0\0", 10)), "!! entry at offset 6 announces 9 bytes"},
        {std::string("\x08\0\0\x80\xFF\0\0\0zzzz", 12), "!! compressed frame does not uncompress"},
        {std::string("\x08\0\0\x80\xFF\xFF\xFF\x7Fzzzz", 12), "!! compressed frame announces"},
        {std::string("\1\0", 2), "!! 2 bytes left, less than a frame word"},
        {ts::encodeFrame(ts::encodeDataPack({{1, 0x0005, {}}})), "ZR_AGETSCLEAR\n    (no message class, 0 bytes)"},
        {ts::encodeFrame(ts::encodeDataPack({{1, 0x7777, {}}})), "(unknown code, 0 bytes)"},
        {ts::encodeFrame(ts::encodeDataPack({{1, 0x00F2, {ts::f::String("a"), ts::f::Int(5)}}})),
         "(4 bytes after the fields) 05 00 00 00"},
    };
    for (const auto& c : bad)
        EXPECT_NE(decodeWire(c.bytes, fixed()).find(c.shown), std::string::npos) << c.shown << "\n"
                                                                                  << decodeWire(c.bytes, fixed());
}

TEST(WireDecoder, AnswersWithTheFieldsOfTheirCode)
{
    WireDecodeOptions o = fixed();
    o.answerOf = 0x8067; // ZR_GETCLIENTRECT | BIT_COMMIT
    const std::string pack = ts::encodeDataPack(
        {{12, 0xC16E, {ts::f::Coords(10), ts::f::Coords(-20), ts::f::Coords(800), ts::f::Coords(600)}}});
    EXPECT_EQ(decodeWire(pack, o), stamp() + "O   12\t[__R] ZR_RETURN | BIT_END | BIT_COMMIT\n"
                                             "    (answer of ZR_GETCLIENTRECT | BIT_COMMIT)\n"
                                             "    Coords left = 10\n"
                                             "    Coords top = -20\n"
                                             "    Coords width = 800\n"
                                             "    Coords height = 600\n");
}

TEST(WireDecoder, MenuItemsShowsItsStreamAsTheRest)
{
    const std::string text =
        decodeWire(ts::encodeDataPack({{30, 0x80B3, {ts::f::Int(2), ts::f::Stream(std::string("\1\2\3", 3))}}}), fixed());
    EXPECT_NE(text.find("    Int value = 2\n    (3 bytes after the fields) 01 02 03\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("!!"), std::string::npos) << text;
}

} // namespace

}  // namespace messages_wire_decoder_test
