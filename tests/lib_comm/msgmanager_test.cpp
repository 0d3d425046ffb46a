// The message manager against the test server, whose codec is written apart from the client's:
// framing and compression, batching, acknowledgements, nested exchanges, and bad input from the
// server.
#include "lib_base/assertion.h"
#include "lib_base/memstream.h"
#include "lib_comm/connerror.h"
#include "lib_comm/msgmanager.h"
#include "lib_comm/sockets.h"
#include "platform/locale.h"
#include "tests/server/server.h"
#include "tests/support/wirecodes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace lib_comm_msgmanager_test {

namespace {

using namespace std::chrono_literals;
namespace f = ts::f;

struct Delivered {
    uint16_t objectId;
    uint16_t code;
    std::string body;
};

class Manager : public tMsgManCli {
public:
    using tMsgManCli::tMsgManCli;
    std::function<void(Manager&, TMsgPack&, bool&)> onDeliver;
    std::vector<Delivered> delivered;
    int packsAnswered = 0;

    void Deliver(TMsgPack& in, bool& handled) override {
        delivered.push_back({in.ObjectId(), in.MsgCode(),
                             std::string(reinterpret_cast<const char*>(in.Data()) + 4, in.Size() - 4)});
        if (onDeliver) onDeliver(*this, in, handled);
    }
    void PackAnswered() override { ++packsAnswered; }

    // Sends a message whose fields are the given bytes.
    TMsgPack* send(uint16_t objectId, uint16_t code, bool wait, const std::string& fields = {}, uint32_t form = 0) {
        TMsgPack pack;
        if (!fields.empty()) pack.Write(fields.data(), static_cast<int>(fields.size()));
        return SendMsg(objectId, code, wait, &pack, form);
    }
};

// A test server running the script and a manager connected to it.
struct Exchange {
    ts::Server server;
    std::unique_ptr<Manager> manager;

    explicit Exchange(ts::Script script, ts::Server::Options options = {}) : server(std::move(script), options) {
        server.start();
        auto* socket = new tSocket(options.ipv6 ? "::1" : "127.0.0.1", server.port());
        EXPECT_TRUE(socket->ConnectWT(5)) << socket->GetLastErrorCode();
        manager = std::make_unique<Manager>(1, socket, "127.0.0.1", server.port());
    }
    ts::Result finish() { return server.wait(20s); }
};

std::string bytesOf(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}

std::string le32(uint32_t v) {
    return bytesOf({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF),
                    static_cast<int>(v >> 24)});
}

std::string pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
    return s;
}

// A server step that reads one whole frame raw and hands it to `check` (which throws ScriptError).
ts::Script& readFrame(ts::Script& script, std::function<void(uint32_t word, const std::string& body)> check) {
    return script.call("read a raw frame", [check](ts::Session& s) {
        std::string word = s.readBytes(4);
        uint32_t w = static_cast<uint8_t>(word[0]) | static_cast<uint8_t>(word[1]) << 8 |
                     static_cast<uint8_t>(word[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(word[3])) << 24;
        check(w, s.readBytes(w & 0x7FFFFFFF));
    });
}

void require(bool condition, const std::string& what) {
    if (!condition) throw ts::ScriptError(what);
}

// A script that reads the given frames in turn, each byte for byte.
ts::Script readFrames(const std::vector<std::string>& expected) {
    ts::Script script;
    for (size_t i = 0; i < expected.size(); ++i)
        script.call("read frame " + std::to_string(i), [i, expected](ts::Session& s) {
            const std::string frame = s.readBytes(expected[i].size());
            require(frame == expected[i], "frame " + std::to_string(i) + " differs from the codec's");
        });
    return script;
}

// --- framing -----------------------------------------------------------------------------------------

TEST(MsgManager, DataPacksUpTo124BytesGoPlainLongerOnesCompressed) {
    // data pack = 6 header + 4 entry length + 4 message header + fields
    const std::string fits = pattern(124 - 14);
    const std::string over = pattern(125 - 14);
    ts::Script script;
    readFrame(script, [&](uint32_t word, const std::string& body) {
        require(word == 124, "plain frame word " + std::to_string(word));
        require(body == ts::encodeDataPackRaw({ts::encodeMessage(7, 0xC16E, fits)}), "plain body " + ts::hex(body));
    });
    readFrame(script, [&](uint32_t word, const std::string& body) {
        require((word & 0x80000000u) != 0, "no compression mark");
        require((word & 0x7FFFFFFF) == body.size(), "frame length");
        const std::string expected = ts::encodeDataPackRaw({ts::encodeMessage(7, 0xC16E, over)});
        require(body.substr(0, 4) == le32(125), "uncompressed length " + ts::hex(body.substr(0, 4)));
        std::string inflated(125, '\0');
        uLongf n = inflated.size();
        require(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &n,
                           reinterpret_cast<const Bytef*>(body.data() + 4), body.size() - 4) == Z_OK &&
                    n == 125 && inflated == expected,
                "compressed body does not inflate to the data pack");
    });
    Exchange x(std::move(script));
    // 0xC16E carries BIT_END: flushed at once, nothing awaited.
    ASSERT_NE(x.manager->send(7, 0xC16E, false, fits), nullptr);
    ASSERT_NE(x.manager->send(7, 0xC16E, false, over), nullptr);
    auto r = x.finish();
    EXPECT_TRUE(r.ok) << r.text();
    EXPECT_EQ(x.manager->BytesSent(), 124u + 125u);
}

// Long fields of a message that goes out at once are framed from where they lie instead of being
// copied into the pack: the frame is still, byte for byte, the test server's compress2 frame of
// the whole pack - for fields just under and over that length, after unwaited messages queued in
// the same pack, and for fields written in the manager's own outbound stream (the session's way).
TEST(MsgManager, LongFieldsFramedFromWhereTheyLieGiveTheSameFrame) {
    // Text that compresses as forms and lists do, with enough variety for deflate to cut blocks.
    auto text = [](size_t n) {
        static const char* words[] = {"CLIENTE ", "PEDIDO ", "0001234 ", "VALOR ", "12.345,67 ", "DESCRICAO "};
        std::string out;
        uint32_t x = 77;
        while (out.size() < n) {
            x = x * 1103515245 + 12345;
            out += words[(x >> 16) % 6];
            out += static_cast<char>('A' + (x >> 8) % 26);
        }
        out.resize(n);
        return out;
    };
    const std::string under = text(64 * 1024), over = text(64 * 1024 + 1), large = text((1 << 20) + 3);
    const std::string small = pattern(40);
    const std::vector<std::string> expected{
        ts::encodeFrame(ts::encodeDataPackRaw({ts::encodeMessage(7, 0xC16E, under)})),
        ts::encodeFrame(ts::encodeDataPackRaw({ts::encodeMessage(7, 0xC16E, over)})),
        ts::encodeFrame(ts::encodeDataPackRaw({ts::encodeMessage(8, 0x0272, small), ts::encodeMessage(9, 0x0272, small),
                                               ts::encodeMessage(7, 0xC16E, large)})),
        ts::encodeFrame(ts::encodeDataPackRaw({ts::encodeMessage(7, 0xC16E, large)})),
        ts::encodeFrame(ts::encodeDataPackRaw({ts::encodeMessage(7, 0xC16E, small)})),
    };
    Exchange x(readFrames(expected));
    // 0xC16E carries BIT_END: flushed at once, nothing awaited.
    ASSERT_NE(x.manager->send(7, 0xC16E, false, under), nullptr);
    ASSERT_NE(x.manager->send(7, 0xC16E, false, over), nullptr);
    ASSERT_NE(x.manager->send(8, 0x0272, false, small), nullptr);
    ASSERT_NE(x.manager->send(9, 0x0272, false, small), nullptr);
    ASSERT_NE(x.manager->send(7, 0xC16E, false, large), nullptr);
    // In the outbound stream after its header, as the session writes a message's fields.
    TMsgPack& out = x.manager->OutboundMessage();
    out.Clear();
    out.Write(large.data(), static_cast<int>(large.size()));
    ASSERT_NE(x.manager->SendMsgBytes(7, 0xC16E, false, out.Data() + TMsgPack::HeaderBytes, out.Size() - TMsgPack::HeaderBytes),
              nullptr);
    // Nothing of the long fields is left for the next pack.
    ASSERT_NE(x.manager->send(7, 0xC16E, false, small), nullptr);
    auto r = x.finish();
    EXPECT_TRUE(r.ok) << r.text();
}

// A click on a form sends the same long coordinate report before each click message. Packs whose
// bytes before their last message repeat the last pack's are still, byte for byte, the codec's
// compress2 frames: the same report with the same or another click, a report that differs in one
// byte or in length, a click of another length (the pack's header changes), a last message with
// long fields framed from where they lie, and the first report again after all of them.
TEST(MsgManager, PacksRepeatingTheLastPacksLeadingMessagesGiveTheSameFrames) {
    auto report = [](uint32_t shift) {
        std::string out;
        for (uint32_t k = 0; k < 501; ++k)
            for (uint32_t v : {1000 + k, k % 7 * 30 + shift, k * 14, 980u}) out += le32(v);
        return out;
    };
    const std::string same = report(0), moved = report(1);
    std::string oneByte = same;
    oneByte[5000] ^= 1;
    const std::string shorter = same.substr(0, same.size() - 16);
    const std::string click = le32(13), other = le32(14), longer = le32(13) + le32(1);
    const std::string direct = pattern(64 * 1024 + 7);
    // The report, unwaited, then the last message (0xC16E: it goes out at once).
    struct Pack {
        std::string report, last;
    };
    const std::vector<Pack> packs{
        {same, click},    {same, click},   {same, other},  {oneByte, click}, {same, click},  {moved, click},
        {same, longer},   {same, click},   {shorter, click}, {same, direct}, {same, direct}, {same, click},
    };
    std::vector<std::string> expected;
    for (const Pack& p : packs)
        expected.push_back(ts::encodeFrame(
            ts::encodeDataPackRaw({ts::encodeMessage(3, 0x0272, p.report), ts::encodeMessage(9, 0xC16E, p.last)})));
    Exchange x(readFrames(expected));
    for (const Pack& p : packs) {
        ASSERT_NE(x.manager->send(3, 0x0272, false, p.report), nullptr);
        ASSERT_NE(x.manager->send(9, 0xC16E, false, p.last), nullptr);
    }
    auto r = x.finish();
    EXPECT_TRUE(r.ok) << r.text();
}

TEST(MsgManager, ReceivesPlainCompressedAndSplitFrames) {
    const std::string big = pattern(70000);
    std::string split = ts::encodeFrame(ts::encodeDataPack({{9, 0x0102, {f::Int(77)}}}));
    ts::Script script;
    script.expect(0x8020, 1)
        .send({{3, 0x0101, {f::Text(big)}}}, ts::Framing::Plain)
        .expectAck(3)
        .send({{4, 0x0101, {f::Text(big)}}}, ts::Framing::Compressed)
        .expectAck(4)
        .sendRaw(split.substr(0, 2))  // a first piece shorter than the frame word
        .stall(100ms)
        .sendRaw(split.substr(2, 5))
        .stall(100ms)
        .sendRaw(split.substr(7))
        .expectAck(9)
        .answer(1, {f::Int(5)});
    Exchange x(std::move(script));
    TMsgPack* in = x.manager->send(1, 0x8020, true);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->MsgCode(), 0xC16E);
    EXPECT_EQ(in->ReadZRInt(), 5);
    auto r = x.finish();
    EXPECT_TRUE(r.ok) << r.text();
    ASSERT_EQ(x.manager->delivered.size(), 3u);
    EXPECT_EQ(x.manager->delivered[0].body, big);
    EXPECT_EQ(x.manager->delivered[1].body, big);
    EXPECT_EQ(x.manager->delivered[1].objectId, 4);
    EXPECT_EQ(x.manager->delivered[2].body, le32(77));
}

// A pack of one long message goes straight into the inbound stream; its frame may come in any
// pieces (the cut inside the pack's header and entry length, then inside the message), the stream
// may be needed by a nested exchange meanwhile, and long packs of several messages are read as
// before.
TEST(MsgManager, LongPacksOfOneOrSeveralMessagesInAnyPieces) {
    const std::string big = pattern(70000);
    const std::string other = pattern(90000).substr(17);
    const std::string half = pattern(40000);
    ts::Script script;
    script.expect(0x8020, 1);
    for (ts::Framing framing : {ts::Framing::Plain, ts::Framing::Compressed}) {
        const uint16_t id = framing == ts::Framing::Plain ? 3 : 4;
        const std::string frame = ts::encodeFrame(ts::encodeDataPack({{id, 0x0101, {f::Text(big)}}}), framing);
        // Plain: the word and 3 bytes of the pack; compressed: the word, 2 bytes of its length.
        const size_t middle = 7 + (frame.size() - 7) / 2;
        script.sendRaw(frame.substr(0, 7)).stall(50ms).sendRaw(frame.substr(7, middle - 7)).stall(50ms);
        script.sendRaw(frame.substr(middle));
        // The owner's exchange on the first one receives a long answer of its own.
        if (id == 3) script.expect(0x8030, 30).answer(30, {f::Text(other)});
        script.expectAck(id);
    }
    script.send({{5, 0x0102, {f::Text(half)}}, {6, 0x0103, {f::Text(big)}}}, ts::Framing::Plain)
        .expectAck(6)
        .send({{7, 0x0104, {f::Text(big)}}, {8, 0x0105, {f::Text(half)}}}, ts::Framing::Compressed)
        .expectAck(8)
        .answer(1, {f::Text(other)});
    Exchange x(std::move(script));
    std::string inner;
    x.manager->onDeliver = [&](Manager& m, TMsgPack& in, bool&) {
        if (in.ObjectId() != 3) return;
        TMsgPack* answer = m.send(30, 0x8030, true);
        ASSERT_EQ(answer, &in);
        inner.assign(reinterpret_cast<const char*>(answer->Data()) + 4, answer->Size() - 4);
    };
    TMsgPack* in = x.manager->send(1, 0x8020, true);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->MsgCode(), 0xC16E);
    EXPECT_EQ(in->Tell(), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(in->Data()) + 4, in->Size() - 4), other);
    EXPECT_EQ(inner, other);
    auto r = x.finish();
    EXPECT_TRUE(r.ok) << r.text();
    const Delivered expected[] = {{3, 0x0101, big},  {4, 0x0101, big}, {5, 0x0102, half},
                                  {6, 0x0103, big}, {7, 0x0104, big}, {8, 0x0105, half}};
    ASSERT_EQ(x.manager->delivered.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(x.manager->delivered[i].objectId, expected[i].objectId) << i;
        EXPECT_EQ(x.manager->delivered[i].code, expected[i].code) << i;
        EXPECT_TRUE(x.manager->delivered[i].body == expected[i].body) << i;
    }
}

// Frames the server sends in one go are read together as far as they fit one read: small frames,
// a frame word cut by the end of such a read, a long frame that began inside it (plain and
// compressed, one message or two). Every message comes out whole and in order.
TEST(MsgManager, FramesSentTogetherComeOutWholeAndInOrder) {
    std::vector<std::pair<uint16_t, std::string>> sent;  // every message's object id and text
    const auto frame = [&](std::vector<std::pair<uint16_t, std::string>> messages, ts::Framing framing) {
        std::vector<ts::Message> pack;
        for (auto& [id, text] : messages) {
            pack.push_back({id, 0x0101, {f::Text(text)}});
            sent.emplace_back(id, text);
        }
        return ts::encodeFrame(ts::encodeDataPack(pack), framing);
    };
    const auto plainSize = [](size_t length) {
        return ts::encodeFrame(ts::encodeDataPack({{6, 0x0101, {f::Text(pattern(length))}}}), ts::Framing::Plain).size();
    };
    const size_t bare = plainSize(0);
    ASSERT_EQ(plainSize(100), bare + 100);
    std::string burst;
    for (uint16_t id : {3, 4, 5}) burst += frame({{id, pattern(10 * id)}}, ts::Framing::Plain);
    // Frame 6 is sized so that frame 7's word begins two bytes before 4096, where a read ends.
    ASSERT_LT(burst.size() + bare, 4094u);
    burst += frame({{6, pattern(4094 - burst.size() - bare)}}, ts::Framing::Plain);
    ASSERT_EQ(burst.size(), 4094u);
    burst += frame({{7, pattern(5)}}, ts::Framing::Plain);
    burst += frame({{8, pattern(70000)}}, ts::Framing::Compressed);
    burst += frame({{9, pattern(40000)}, {10, pattern(70001)}}, ts::Framing::Plain);
    burst += frame({{11, pattern(3)}}, ts::Framing::Plain);
    ts::Script script;
    script.expect(0x8020, 1).sendRaw(burst);
    for (uint16_t id : {3, 4, 5, 6, 7, 8, 10, 11}) script.expectAck(id);
    script.answer(1, {f::Int(9)});
    Exchange x(std::move(script));
    TMsgPack* in = x.manager->send(1, 0x8020, true);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->ReadZRInt(), 9);
    auto r = x.finish();
    EXPECT_TRUE(r.ok) << r.text();
    ASSERT_EQ(x.manager->delivered.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        const Delivered& d = x.manager->delivered[i];
        EXPECT_EQ(d.objectId, sent[i].first) << i;
        // The text and its length word or end mark, nothing else.
        EXPECT_TRUE(d.body.find(sent[i].second) != std::string::npos && d.body.size() <= sent[i].second.size() + 4)
            << i;
    }
}

// --- batching and acknowledgements ---------------------------------------------------------------------

TEST(MsgManager, UnwaitedMessagesTravelWithTheNextWaitingOneInOrder) {
    ts::Script script;
    script.expect(2, 10, ts::parseKinds("Int"), std::vector<ts::Field>{f::Int(1)})
        .expect(3, 11, ts::parseKinds("Int"), std::vector<ts::Field>{f::Int(2)})
        .expect(0x8004, 12)  // BIT_COMMIT: flushes even without the wait flag
        .answer(12)
        .expect(5, 13)
        .expect(0x816D, 1);  // quit: flushes, nothing awaited
    Exchange x(std::move(script));
    EXPECT_NE(x.manager->send(10, 2, false, le32(1)), nullptr);
    EXPECT_NE(x.manager->send(11, 3, false, le32(2)), nullptr);
    EXPECT_EQ(x.manager->QueuedCount(), 2);
    EXPECT_EQ(x.manager->BytesSent(), 0u);  // nothing left yet
    TMsgPack* in = x.manager->send(12, 0x8004, false);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->MsgCode(), 0xC16E);
    EXPECT_EQ(x.manager->QueuedCount(), 0);
    EXPECT_NE(x.manager->send(13, 5, false), nullptr);
    EXPECT_NE(x.manager->send(1, 0x816D, false), nullptr);  // returns without an answer
    auto r = x.finish();
    ASSERT_TRUE(r.ok) << r.text();
    ASSERT_EQ(r.received.size(), 5u);
    for (int i : {0, 1, 2}) EXPECT_EQ(r.received[i].pack, 0) << i;
    EXPECT_TRUE(r.received[2].lastInPack);
    EXPECT_EQ(r.received[3].pack, 1);
    EXPECT_EQ(r.received[4].pack, 1);
    EXPECT_TRUE(x.manager->delivered.empty());
}

TEST(MsgManager, AnUnansweredLastMessageIsAcknowledgedWithExactBytes) {
    ts::Script script;
    script.expect(0x8020, 1)
        .send({{6, 0x0123, {f::Int(1)}}, {5, 0x0124, {}}})
        .call("read the acknowledgement",
              [](ts::Session& s) {
                  std::string ack = s.readBytes(18);
                  require(ack == bytesOf({0x0E, 0, 0, 0, 0x21, 0xAB, 0x0E, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0x3A, 0x41}),
                          "acknowledgement " + ts::hex(ack));
              })
        .answer(1);
    Exchange x(std::move(script));
    ASSERT_NE(x.manager->send(1, 0x8020, true), nullptr);
    auto r = x.finish();
    EXPECT_TRUE(r.ok) << r.text();
    ASSERT_EQ(x.manager->delivered.size(), 2u);
    EXPECT_EQ(x.manager->delivered[0].objectId, 6);
    EXPECT_EQ(x.manager->delivered[1].code, 0x0124);
    EXPECT_EQ(x.manager->packsAnswered, 0);
}

TEST(MsgManager, OwnersAnswersAndNestedExchanges) {
    // Pack one: on message 20 the owner runs an exchange of its own (its answer ends only that inner
    // exchange); message 21, the last, is answered by the owner. Pack two: 22 goes unanswered.
    ts::Script script;
    script.expect(0x8020, 1)
        .send({{20, 0x0200, {f::Int(1)}}, {21, 0x8201, {f::Int(2)}}})
        .expect(0x8030, 30)
        .answer(30, {f::Int(300)})
        .expectAnswer(21, ts::parseKinds("Int"), std::vector<ts::Field>{f::Int(42)})
        .send({22, 0x0202, {}})
        .expectAck(22)
        .answer(1, {f::Int(100)});
    Exchange x(std::move(script));
    int innerAnswer = 0;
    x.manager->onDeliver = [&](Manager& m, TMsgPack& in, bool& handled) {
        if (in.ObjectId() == 20) {
            TMsgPack* answer = m.send(30, 0x8030, true);
            ASSERT_NE(answer, nullptr);
            innerAnswer = answer->ReadZRInt();
        } else if (in.ObjectId() == 21) {
            handled = true;
            m.send(21, tMsgManager::ReturnCode, false, le32(42));
        }
    };
    TMsgPack* in = x.manager->send(1, 0x8020, true);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->ReadZRInt(), 100);
    EXPECT_EQ(innerAnswer, 300);
    EXPECT_EQ(x.manager->packsAnswered, 1);
    auto r = x.finish();
    EXPECT_TRUE(r.ok) << r.text();
    ASSERT_EQ(x.manager->delivered.size(), 3u);
    EXPECT_EQ(x.manager->delivered[1].objectId, 21);  // after the nested exchange, not lost in it
}

// Every entry of a pack is read, an answer's included: the server may answer an outer request in
// the pack that answers the inner one, behind it. Message 20 makes the owner send request 30 inside
// the exchange of object 1; one pack then ends a window (200), answers 30 and answers 1. Read only
// to the inner answer, the pack's rest was lost and the outer exchange waited for ever.
TEST(MsgManager, AnOuterAnswerBehindTheInnerOneInOnePackIsTheOuterExchanges) {
    ts::Script script;
    script.expect(0x8020, 1)
        .send({20, 0x0200, {}})
        .expect(0x8030, 30)
        .send({{200, 0x0063, {}}, {30, wire::ZR_RETURN, {f::Int(300)}}, {1, wire::ZR_RETURN, {f::Int(100)}}})
        .expectAck(20);
    Exchange x(std::move(script));
    int innerAnswer = 0;
    x.manager->onDeliver = [&](Manager& m, TMsgPack& in, bool&) {
        if (in.ObjectId() != 20) return;
        TMsgPack* answer = m.send(30, 0x8030, true);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->ObjectId(), 30);
        innerAnswer = answer->ReadZRInt();
    };
    TMsgPack* in = x.manager->send(1, 0x8020, true);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->ObjectId(), 1);
    EXPECT_EQ(in->ReadZRInt(), 100);
    EXPECT_EQ(innerAnswer, 300);
    EXPECT_EQ(x.manager->AwaitedDepth(), 0);
    auto r = x.finish();
    EXPECT_TRUE(r.ok) << r.text();
    ASSERT_EQ(x.manager->delivered.size(), 2u);
    EXPECT_EQ(x.manager->delivered[1].objectId, 200);
}

// What the server sends behind an exchange's answer in the same pack is delivered before the
// answer is given back (and the last message, unanswered by the owner, acknowledged).
TEST(MsgManager, MessagesBehindTheAnswerInItsPackAreDelivered) {
    ts::Script script;
    script.expect(0x8020, 1)
        .send({{1, wire::ZR_RETURN, {f::Int(7)}}, {6, 0x0123, {f::Int(1)}}, {5, 0x0124, {}}})
        .expectAck(5)
        .expect(0x8020, 1)
        .answer(1, {f::Int(8)});
    Exchange x(std::move(script));
    TMsgPack* in = x.manager->send(1, 0x8020, true);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->MsgCode(), tMsgManager::ReturnCode);
    EXPECT_EQ(in->ReadZRInt(), 7);
    ASSERT_EQ(x.manager->delivered.size(), 2u);
    EXPECT_EQ(x.manager->delivered[0].objectId, 6);
    EXPECT_EQ(x.manager->delivered[1].objectId, 5);
    // the next exchange takes its own answer
    in = x.manager->send(1, 0x8020, true);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->ReadZRInt(), 8);
    auto r = x.finish();
    EXPECT_TRUE(r.ok) << r.text();
}

TEST(MsgManager, HandlingAMessageThatIsNotTheLastOfItsPackIsAnAssertion) {
    ts::Script script;
    script.expect(0x8020, 1).send({{20, 0x0200, {}}, {21, 0x0201, {}}}).stall(200ms);
    Exchange x(std::move(script));
    x.manager->onDeliver = [](Manager&, TMsgPack&, bool& handled) { handled = true; };
    try {
        x.manager->send(1, 0x8020, true);
        ADD_FAILURE() << "no assertion";
    } catch (const tAssertException& e) {
        EXPECT_STREQ(e.file(), "msgmanager");
        EXPECT_EQ(e.line(), 545);
    }
    x.finish();
}

// An answer that no waiting exchange asked for ends the exchange with the out-of-step failure and a
// closed socket; taken as the innermost's answer, the session would run one answer apart from then
// on. Message 20 makes the owner send request 30 inside the announcement-like exchange of object 1.
TEST(MsgManager, AnAnswerThatNoWaitingExchangeAskedForIsOutOfStep) {
    struct Case {
        const char* what;
        std::function<void(ts::Script&)> server;
        int answeredInside;  // answers to request 30 the owner saw
    };
    const std::vector<Case> cases = {
        {"an answer naming another object", [](ts::Script& s) { s.answer(9); }, 0},
        {"a second answer to a request already answered",
         [](ts::Script& s) {
             s.send({20, 0x0200, {}}).expect(0x8030, 30).answer(30).answer(30);
         },
         1},
        {"an answer to an outer exchange answered already",
         [](ts::Script& s) {
             s.send({20, 0x0200, {}}).expect(0x8030, 30).answer(1).answer(1);
         },
         0},
        // in one pack: the rest of a pack behind an answer was never read
        {"a stray answer behind a nested answer in its pack",
         [](ts::Script& s) {
             s.send({20, 0x0200, {}})
                 .expect(0x8030, 30)
                 .send({{30, wire::ZR_RETURN, {}}, {9, wire::ZR_RETURN, {}}});
         },
         0},
        {"a second answer behind the nested and the outer answers in their pack",
         [](ts::Script& s) {
             s.send({20, 0x0200, {}})
                 .expect(0x8030, 30)
                 .send({{30, wire::ZR_RETURN, {}}, {1, wire::ZR_RETURN, {}}, {1, wire::ZR_RETURN, {}}});
         },
         0},
        {"a second answer behind the answer in its pack",
         [](ts::Script& s) {
             s.send({{1, wire::ZR_RETURN, {}}, {1, wire::ZR_RETURN, {}}});
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ts::Script script;
        script.expect(0x8020, 1);
        c.server(script);
        script.call("until closed", [](ts::Session& s) {
            while (s.nextOrClose()) {
            }
        });
        Exchange x(std::move(script));
        int answered = 0;
        x.manager->onDeliver = [&](Manager& m, TMsgPack& in, bool&) {
            if (in.ObjectId() == 20 && m.send(30, 0x8030, true)) ++answered;
        };
        try {
            x.manager->send(1, 0x8020, true);
            ADD_FAILURE() << "taken as an answer";
        } catch (const tAssertException& e) {
            EXPECT_STREQ(e.file(), "msgmanager");
            EXPECT_NE(std::string(e.text()).find("answers no request that waits for one"), std::string::npos) << e.text();
        }
        EXPECT_EQ(answered, c.answeredInside);
        EXPECT_EQ(x.manager->RefreshStatus(), tMsgManager::Failed);
        // The server sees the close at once.
        auto r = x.finish();
        EXPECT_TRUE(r.ok) << r.text();
    }
}

// A form's end as it is read (here: ZR_FORMEND of window 200, the owner's form 7): nothing of the
// form is written afterwards, and its requests on their way are no longer waited for. Request 30
// (of form 7) and request 1 (of no form) follow one another; the server is strict - it answers no
// request of a form it has ended - unless the case says otherwise.
TEST(MsgManager, NothingOfAnEndedFormIsWrittenAndItsRequestsOnTheirWayAreDetached) {
    constexpr uint32_t kForm7 = 7;
    const ts::Message end{200, 0x0063, {}};
    struct Case {
        const char* what;
        std::function<void(ts::Script&)> server;  // after the server has read request 30
        bool endFirst;  // the end is read in an exchange of request 1 before request 30 is sent
        bool strictAtEnd = false;  // request 30 is left unanswered
    };
    const std::vector<Case> cases = {
        {"the end read before: request 30 and a message of the form without wait are not written",
         [](ts::Script&) {}, true},
        {"the end alone, crossing request 30", [&](ts::Script& s) { s.send(end).expectAck(200); }, false, true},
        {"the end and the answer to request 30 in one pack",
         [&](ts::Script& s) { s.send({end, {30, wire::ZR_RETURN, {f::Int(5)}}}); }, false},
        {"the end alone, then the answer to request 30 read in request 1's exchange",
         [&](ts::Script& s) { s.send(end).expectAck(200).expect(0x8020, 1).answer(30, {f::Int(5)}); }, false},
        {"the end, then the answer to request 30 in a pack of its own",
         [&](ts::Script& s) { s.send(end).expectAck(200).answer(30, {f::Int(5)}); }, false},
        // Sent before the server read request 30 (its timer's dialog): the end is read in an
        // exchange nested inside its handling, and request 30 is given up once that has ended.
        {"a request of the server's crossing request 30, the end read in an exchange nested inside it",
         [&](ts::Script& s) {
             s.send({21, 0x8201, {}})
                 .expect(0x8040, 40)
                 .send({end, {40, wire::ZR_RETURN, {}}})
                 .expectAnswer(21, ts::parseKinds("Int"), std::vector<ts::Field>{f::Int(42)});
         },
         false, true},
        {"a message of the server's crossing request 30, the end read in an exchange nested inside it, "
         "then the answer to request 30 read in request 1's exchange",
         [&](ts::Script& s) {
             s.send({20, 0x0200, {}})
                 .expect(0x8040, 40)
                 .send({end, {40, wire::ZR_RETURN, {}}})
                 .expectAck(20)
                 .expect(0x8020, 1)
                 .answer(30, {f::Int(5)});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ts::Script script;
        if (c.endFirst) script.expect(0x8020, 1).send(end).expectAck(200).answer(1, {f::Int(1)});
        else script.expect(0x8030, 30);
        c.server(script);
        // (Request 1 of the fourth case was read above.)
        if (std::string(c.what).find("read in request 1") == std::string::npos) script.expect(0x8020, 1);
        script.answer(1, {f::Int(100)});
        Exchange x(std::move(script));
        x.manager->onDeliver = [&](Manager& m, TMsgPack& in, bool& handled) {
            if (in.MsgCode() == 0x0063 && in.ObjectId() == 200) m.EndForm(kForm7);
            // Their handling sends request 40 (of no form); request 21 is answered.
            const uint16_t id = in.ObjectId();
            if (id == 20 || id == 21) m.send(40, 0x8040, true);
            if (id == 21) {
                handled = true;
                m.send(21, tMsgManager::ReturnCode, false, le32(42));
            }
        };
        if (c.endFirst) {
            ASSERT_NE(x.manager->send(1, 0x8020, true), nullptr);
            EXPECT_FALSE(x.manager->LastExchangeDetached());
            EXPECT_TRUE(x.manager->FormEnded(kForm7));
        }
        TMsgPack* in = x.manager->send(30, 0x8030, true, {}, kForm7);
        ASSERT_NE(in, nullptr);
        EXPECT_TRUE(x.manager->LastExchangeDetached());
        EXPECT_EQ(in->Size(), TMsgPack::HeaderBytes) << "no answer is given back";
        if (c.endFirst) x.manager->send(31, 0x0031, false, le32(3), kForm7);
        in = x.manager->send(1, 0x8020, true);
        ASSERT_NE(in, nullptr);
        EXPECT_FALSE(x.manager->LastExchangeDetached());
        EXPECT_EQ(in->ReadZRInt(), 100);
        EXPECT_EQ(x.manager->AwaitedDepth(), 0);
        // A strict server's leaves request 30 waiting for an answer that is taken should it come.
        EXPECT_EQ(x.manager->DetachedUnanswered(), c.strictAtEnd ? 1u : 0u);
        auto r = x.finish();
        EXPECT_TRUE(r.ok) << r.text();
    }
}

// A request of the form the server is at work inside is answered after the form's end, and is
// waited for: a request of the server's (21, which the owner answers) is read in its loop after the
// end - behind the end in the pack, or behind a message (20) inside whose handling an exchange
// nested inside it (request 40, of no form) read the end.
TEST(MsgManager, ARequestOfAnEndedFormTheServerWorksInsideIsWaitedFor) {
    const ts::Message end{200, 0x0063, {}};
    const std::vector<std::pair<const char*, std::function<void(ts::Script&)>>> cases = {
        {"a request of the server's behind a message inside which a nested exchange read the end",
         [&](ts::Script& s) {
             s.send({{20, 0x0200, {}}, {21, 0x8201, {}}})
                 .expect(0x8040, 40)
                 .send({end, {40, wire::ZR_RETURN, {}}})
                 .expectAnswer(21, ts::parseKinds("Int"), std::vector<ts::Field>{f::Int(42)});
         }},
        {"a request of the server's behind the end",
         [&](ts::Script& s) {
             s.send({end, {21, 0x8201, {}}}).expectAnswer(21, ts::parseKinds("Int"), std::vector<ts::Field>{f::Int(42)});
         }},
    };
    for (const auto& [what, server] : cases) {
        SCOPED_TRACE(what);
        ts::Script script;
        script.expect(0x8030, 30);
        server(script);
        script.answer(30, {f::Int(5)});
        Exchange x(std::move(script));
        x.manager->onDeliver = [](Manager& m, TMsgPack& in, bool& handled) {
            if (in.MsgCode() == 0x0063) m.EndForm(7);
            if (in.ObjectId() == 20) m.send(40, 0x8040, true);
            if (in.ObjectId() == 21) {
                handled = true;
                m.send(21, tMsgManager::ReturnCode, false, le32(42));
            }
        };
        TMsgPack* in = x.manager->send(30, 0x8030, true, {}, 7);
        ASSERT_NE(in, nullptr);
        EXPECT_FALSE(x.manager->LastExchangeDetached());
        EXPECT_EQ(in->ReadZRInt(), 5);
        EXPECT_EQ(x.manager->DetachedUnanswered(), 0u);
        auto r = x.finish();
        EXPECT_TRUE(r.ok) << r.text();
    }
}

// A detached request's answer is taken once: a second one is a stray as ever.
TEST(MsgManager, ASecondAnswerToADetachedRequestIsOutOfStep) {
    ts::Script script;
    script.expect(0x8030, 30)
        .send({200, 0x0063, {}})
        .expectAck(200)
        .expect(0x8020, 1)
        .send({{30, wire::ZR_RETURN, {}}, {30, wire::ZR_RETURN, {}}})
        .call("until closed", [](ts::Session& s) {
            while (s.nextOrClose()) {
            }
        });
    Exchange x(std::move(script));
    x.manager->onDeliver = [](Manager& m, TMsgPack& in, bool&) {
        if (in.MsgCode() == 0x0063) m.EndForm(7);
    };
    ASSERT_NE(x.manager->send(30, 0x8030, true, {}, 7), nullptr);
    EXPECT_TRUE(x.manager->LastExchangeDetached());
    try {
        x.manager->send(1, 0x8020, true);
        ADD_FAILURE() << "taken as an answer";
    } catch (const tAssertException& e) {
        EXPECT_NE(std::string(e.text()).find("answers no request that waits for one"), std::string::npos) << e.text();
    }
    auto r = x.finish();
    EXPECT_TRUE(r.ok) << r.text();
}

TEST(MsgManager, OverIPv6) {
    ts::Script script;
    script.expect(0x8020, 1).answer(1, {f::Int(6)});
    Exchange x(std::move(script), ts::Server::Options{true, true});
    TMsgPack* in = x.manager->send(1, 0x8020, true);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->ReadZRInt(), 6);
    EXPECT_TRUE(x.finish().ok);
}

// --- failures ----------------------------------------------------------------------------------------

struct BadInput {
    const char* name;
    std::string bytes;      // sent by the server after the client's message
    bool inflateFault;      // tAssertException instead of the sync error
    uint32_t maxFrame;      // 0: the default
    bool closeAfter;        // the server closes after sending (else it keeps the connection)
};

std::string rawPack(uint16_t magic, uint32_t lengthField, const std::string& entries) {
    return bytesOf({magic & 0xFF, magic >> 8}) + le32(lengthField) + entries;
}

std::string compressedFrame(const std::string& pack, uint32_t announced) {
    std::string out(compressBound(pack.size()), '\0');
    uLongf n = out.size();
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(pack.data()), pack.size(), -1);
    out.resize(n);
    return le32(static_cast<uint32_t>(n + 4) | 0x80000000u) + le32(announced) + out;
}

std::vector<BadInput> badInputs() {
    const std::string entry = le32(4) + bytesOf({5, 0, 1, 0});
    const std::string good = rawPack(0xAB21, 14, entry);
    const std::string trailer = pattern(40);  // bytes after the bad frame, which nothing executes
    // Packs long enough for a single message to go straight into the inbound stream.
    const uint32_t n = 70000;
    const std::string message = bytesOf({5, 0, 1, 0}) + pattern(n - 14);
    const std::string long1 = rawPack(0xAB21, n, le32(n - 10) + message);
    const std::string longFrame = le32(n) + long1;
    std::string cutZlib = compressedFrame(long1, n);
    cutZlib = le32(static_cast<uint32_t>(cutZlib.size() / 2 - 4) | 0x80000000u) + cutZlib.substr(4, cutZlib.size() / 2 - 4);
    return {
        {"LongWrongMagic", le32(n) + rawPack(0x1234, n, le32(n - 10) + message) + trailer, false, 0, false},
        {"LongLengthFieldDiffers", le32(n) + rawPack(0xAB21, n + 1, le32(n - 10) + message) + trailer, false, 0, false},
        {"LongEntryShorterThanHeader", le32(n) + rawPack(0xAB21, n, le32(2) + message), false, 0, false},
        {"LongEntryLongerThanPack", le32(n) + rawPack(0xAB21, n, le32(n - 9) + message) + trailer, false, 0, false},
        {"LongClosedInLead", longFrame.substr(0, 9), false, 0, true},
        {"LongClosedInMessage", longFrame.substr(0, 30000), false, 0, true},
        {"LongCompressedWrongMagic", compressedFrame(rawPack(0x1234, n, le32(n - 10) + message), n) + trailer, false, 0,
         false},
        {"LongInflatesShort", compressedFrame(long1, n + 20), true, 0, false},
        {"LongInflatesLong", compressedFrame(long1, n - 20), true, 0, false},
        {"LongZlibDataCut", cutZlib, true, 0, false},
        {"LongStreamEndsInLead", compressedFrame(long1.substr(0, 8), n), true, 0, false},
        {"LongNotZlibData", le32(12 | 0x80000000u) + le32(n) + pattern(8), true, 0, false},
        {"WrongMagic", le32(14) + rawPack(0x1234, 14, entry) + trailer, false, 0, false},
        {"LengthFieldDiffers", le32(14) + rawPack(0xAB21, 13, entry) + trailer, false, 0, false},
        {"EntryLongerThanPack", le32(14) + rawPack(0xAB21, 14, le32(5) + bytesOf({5, 0, 1, 0})) + trailer, false, 0,
         false},
        {"EntryShorterThanHeader", le32(12) + rawPack(0xAB21, 12, le32(2) + bytesOf({5, 0})), false, 0, false},
        {"TrailingBytesAfterEntry", le32(16) + rawPack(0xAB21, 16, entry + bytesOf({1, 2})), false, 0, false},
        {"EmptyFrame", le32(0) + trailer, false, 0, false},
        {"FrameAboveCap", le32(2u << 20) + pattern(1000), false, 1u << 20, false},
        {"InflatedLengthAboveCap", compressedFrame(good, 2u << 20), false, 1u << 20, false},
        {"InflatesShort", compressedFrame(good, 20), true, 0, false},
        {"InflatesLong", compressedFrame(good, 10), true, 0, false},
        {"NotZlibData", le32(12 | 0x80000000u) + le32(14) + pattern(8), true, 0, false},
        {"ClosedMidFrame", le32(14) + good.substr(0, 7), false, 0, true},
        {"ClosedMidWord", le32(14).substr(0, 2), false, 0, true},
        {"ClosedBetweenPacks", "", false, 0, true},
    };
}

class BadServerInput : public ::testing::TestWithParam<BadInput> {};

INSTANTIATE_TEST_SUITE_P(MsgManager, BadServerInput, ::testing::ValuesIn(badInputs()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(BadServerInput, EndsWithOneErrorAndAClosedSocket) {
    const BadInput& bad = GetParam();
    ts::Script script;
    script.expect(0x8020, 1);
    if (!bad.bytes.empty()) script.sendRaw(bad.bytes);
    if (bad.closeAfter) script.close();
    else script.expectClosed();  // the client gives up and closes; it does not wait for more
    Exchange x(std::move(script));
    if (bad.maxFrame) x.manager->SetMaxFrame(bad.maxFrame);
    tSocket* socket = x.manager->Socket();

    int errors = 0;
    try {
        x.manager->send(1, 0x8020, true);
    } catch (const tConnnErrorException& e) {
        ++errors;
        EXPECT_FALSE(bad.inflateFault);
        EXPECT_EQ(e.code(), 8);
        EXPECT_STREQ(e.file(), "msgmanager");
    } catch (const tAssertException& e) {
        ++errors;
        EXPECT_TRUE(bad.inflateFault);
        EXPECT_STREQ(e.text(), "[tMsgManager::ReceiveDataPack] Uncompress protocol buffer error.");
    }
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(x.manager->GetStatus(), tMsgManager::Failed);
    EXPECT_EQ(x.manager->LastErrorCode(), 8);
    EXPECT_EQ(socket->GetHandle(), -1);
    // Afterwards every call fails quietly.
    EXPECT_EQ(x.manager->send(1, 0x8020, true), nullptr);
    EXPECT_EQ(x.manager->send(1, 0x0001, false), nullptr);

    // Past the frame the client reads at most one read-ahead (kept for a next frame, which a bad
    // frame never gets to); the body of a frame above the cap is not waited for.
    uint32_t ios, bytes, largest;
    socket->GetReceiveStats(&ios, &bytes, &largest);
    const std::string& sent = bad.bytes;
    uint32_t word = sent.size() >= 4 ? static_cast<uint8_t>(sent[0]) | static_cast<uint8_t>(sent[1]) << 8 |
                                           static_cast<uint8_t>(sent[2]) << 16 |
                                           static_cast<uint32_t>(static_cast<uint8_t>(sent[3])) << 24
                                     : 0;
    const uint32_t frame = 4 + (word & 0x7FFFFFFF);
    constexpr uint32_t ReadAhead = 4096;
    EXPECT_LE(bytes, std::min<uint64_t>(uint64_t(frame) + ReadAhead, sent.size()));
    if (bad.maxFrame && !(word & 0x80000000u)) EXPECT_LE(bytes, ReadAhead);

    auto r = x.finish();
    EXPECT_TRUE(r.ok) << r.text();
}

TEST(MsgManager, ASocketThatNeverConnectedFailsInsteadOfSucceeding) {
    for (uint16_t code : {uint16_t(0x8020), tMsgManager::ReturnCode}) {
        Manager m(1, new tSocket("127.0.0.1", 9), "127.0.0.1", 9);  // created, never connected
        EXPECT_THROW(m.send(1, code, false), tConnnErrorException) << code;
        EXPECT_EQ(m.GetStatus(), tMsgManager::Failed);
    }
}

// --- the exception's texts --------------------------------------------------------------------------

struct LocaleGuard {
    std::string saved[3];
    bool had[3];
    static constexpr const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    explicit LocaleGuard(const char* lang) {
        for (int i = 0; i < 3; ++i) {
            const char* v = std::getenv(names[i]);
            had[i] = v != nullptr;
            if (v) saved[i] = v;
            unsetenv(names[i]);
        }
        if (lang) setenv("LANG", lang, 1);
    }
    ~LocaleGuard() {
        for (int i = 0; i < 3; ++i) {
            if (had[i]) setenv(names[i], saved[i].c_str(), 1);
            else unsetenv(names[i]);
        }
    }
};

TEST(ConnError, TextFollowsTheInterfaceLanguage) {
    struct Case {
        const char* lang;
        int code;
        const char* text;  // in cp1252, the default code page of a thread
    } cases[] = {
        {"en_US.UTF-8", 8, "Communication error: Sync error"},
        {"en_US.UTF-8", 10, "Communication error: Error connecting"},
        {"pt_BR.UTF-8", 8, "Erro de comunicacao: Erro de sincronismo"},
        {"pt_BR.UTF-8", 9, "Erro de comunicacao: Protocolo de mem\xF3ria n\xE3o mais suportado"},
        {"es_ES.UTF-8", 16, "Desconexi\xF3n por inactividad"},
        {"es_ES.UTF-8", 13, "Error de comunicacion: Indefinido"},
        // Other locales (and "C") get the built-in Portuguese texts, as the forms do; the Cyrillic
        // translation has none of its own for these, so they are English there.
        {"de_DE.UTF-8", 18, "Interrompida pelo administrador"},
        {"C", 8, "Erro de comunicacao: Erro de sincronismo"},
        {"ru_RU.UTF-8", 18, "Interrupted by the administrator"},
        {"en_US.UTF-8", -1, "Communication error: Undefined"},
        {"en_US.UTF-8", 19, "Communication error: Undefined"},
        {"en_US.UTF-8", 17, "Communication error: Velmoran Server didn't return valid data within the minimum wait "
                            "time (TIMEOUT)."},
    };
    for (const Case& c : cases) {
        LocaleGuard guard(c.lang);
        tConnnErrorException e(static_cast<int8_t>(c.code), "here", 12);
        EXPECT_STREQ(e.text(), c.text) << c.lang << " " << c.code;
        EXPECT_EQ(e.code(), c.code);
        EXPECT_STREQ(e.file(), "here");
        EXPECT_EQ(e.line(), 12);
    }
    // The application's choice (its language letter) wins over the locale.
    LocaleGuard guard("pt_BR.UTF-8");
    platform::setUiLanguage(platform::UiLanguage::English);
    EXPECT_STREQ(tConnnErrorException(8, "here", 1).text(), "Communication error: Sync error");
    platform::setUiLanguage(platform::UiLanguage::Spanish);
    EXPECT_STREQ(tConnnErrorException(8, "here", 1).text(), "Error de comunicacion: Error de sincronizacion");
    platform::clearUiLanguage();
    EXPECT_STREQ(tConnnErrorException(8, "here", 1).text(), "Erro de comunicacao: Erro de sincronismo");
}

} // namespace

}  // namespace lib_comm_msgmanager_test
