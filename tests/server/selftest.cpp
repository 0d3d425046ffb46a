// The test server's own checks: its codec against the byte examples of the protocol, and the
// server against a raw socket client written here.
#include "tests/server/browsepages.h"
#include "tests/server/demo.h"
#include "tests/server/server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <zlib.h>

#include <filesystem>
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

using namespace std::chrono_literals;

namespace {

std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int x : b)
        s.push_back(static_cast<char>(x));
    return s;
}

// ---- codec ----

TEST(Codec, AcknowledgementFrameIsTheGoldenEighteenBytes) {
    std::string frame = ts::encodeFrame(ts::encodeDataPack({{5, wire::ZR_ACKL, {}}}));
    EXPECT_EQ(ts::hex(frame), "0E 00 00 00 21 AB 0E 00 00 00 04 00 00 00 05 00 3A 41");
}

TEST(Codec, FieldBytes) {
    struct Case {
        ts::Field field;
        bool swap;
        std::string hex;
    };
    const Case cases[] = {
        {ts::f::Int(1), false, "01 00 00 00"},
        {ts::f::Int(1), true, "00 00 00 01"},
        {ts::f::Int64(-2), false, "FE FF FF FF FF FF FF FF"},
        {ts::f::Int64(-2), true, "FF FF FF FF FF FF FF FE"},
        {ts::f::HandleC(0x1234), false, "34 12"},
        {ts::f::HandleC(0x1234), true, "12 34"},
        {ts::f::Coords(-1), false, "FF FF"},
        {ts::f::Color(0xFF102030), false, "30 20 10 FF"},
        {ts::f::Boolean(true), false, "01"},
        {ts::f::Double(1.0), false, "00 00 00 00 00 00 F0 3F"},
        {ts::f::Datetime(1.0), true, "3F F0 00 00 00 00 00 00"},
        {ts::f::String(""), false, "00"},
        {ts::f::String("ab"), false, "61 62 00"},
        {ts::f::StringArray({"a", "b"}), false, "02 00 00 00 61 00 62 00"},
        {ts::f::BinaryBuffer("xy"), false, "02 00 00 00 78 79"},
        {ts::f::BinaryBufferList({"abc", ""}), false, "02 00 00 00 03 00 00 00 61 62 63 00 00 00 00"},
        {ts::f::Stream("ab"), false, "61 62"},
        {ts::f::CountedStream("ab"), false, "02 00 00 00 61 62"},
        {ts::f::PString(""), false, "00"},
        {ts::f::PString("ab"), false, "02 61 62"},
        {ts::f::Value(ts::v::U()), false, "55"},
        {ts::f::Value(ts::v::C("a")), false, "43 61 00"},
        {ts::f::Value(ts::v::L(true)), false, "4C 01"},
        {ts::f::Variant(ts::v::C(bytes({0x41, 0, 0x42}))), false, "49 03 00 00 00 41 00 42"},
        {ts::f::Variant(ts::v::C("A")), false, "43 41 00"},
        {ts::f::Variant(ts::v::N(2.0)), false, "4E 00 00 00 00 00 00 00 40"},
        {ts::f::Variant(ts::v::A({ts::v::L(false), ts::v::U()})), false, "41 02 00 00 00 4C 00 55"},
        {ts::f::VariantList({ts::v::U()}), false, "01 00 00 00 55"},
        {ts::f::FileList({{"a", 1, "-1", 2}}), false, "61 00 01 00 00 00 2D 31 00 02 00 00 00 00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ts::hex(ts::encodeFields({c.field}, c.swap)), c.hex) << ts::toString(c.field);
}

TEST(Codec, ShortAndPascalLengthLimits) {
    std::string longText(300, 'x');
    std::string out = ts::encodeFields({ts::f::ShortBin(longText)});
    ASSERT_EQ(out.size(), 45u);
    EXPECT_EQ(static_cast<uint8_t>(out[0]), 44);
    EXPECT_EQ(ts::encodeFields({ts::f::PString(std::string(254, 'x'))}).size(), 255u);
    EXPECT_THROW(ts::encodeFields({ts::f::PString(std::string(255, 'x'))}), ts::CodecError);
}

TEST(Codec, EveryKindRoundTrips) {
    std::vector<ts::Field> fields = {
        ts::f::HandleC(65535), ts::f::HandleF(7), ts::f::HandleT(0xFFFFFFFF), ts::f::HandleW(9), ts::f::Int(-5),
        ts::f::Uint(0xFFFFFFFF), ts::f::Uint16(65535), ts::f::Coords(-300), ts::f::Color(0x00FF00), ts::f::Char('z'),
        ts::f::Boolean(true), ts::f::Byte(255), ts::f::keyCode(0x1B), ts::f::Word(4), ts::f::Datetime(45000.25),
        ts::f::Double(-0.5), ts::f::FileTime(0x01D0000000000001), ts::f::String("texto"),
        ts::f::StringList({"a", "", "c"}), ts::f::StringArray({}), ts::f::BinaryBuffer(bytes({0, 1, 0})),
        ts::f::BinaryBufferList({"x", ""}), ts::f::Value(ts::v::D(2.5)),
        ts::f::Variant(ts::v::A({ts::v::C("q"), ts::v::A({ts::v::N(1)})})),
        ts::f::VariantList({ts::v::L(true), ts::v::C(bytes({0x41, 0, 0x42}))}), ts::f::Msg(0xC16E),
        ts::f::Int16(-2), ts::f::Int64(-1), ts::f::Uint64(-1), ts::f::ShortBin("s"), ts::f::PString("p"),
        ts::f::CountedStream("cs"), ts::f::FileList({{"f.txt", 3, "123", 4}, {"g", 0, "", -1}}),
        ts::f::Stream("rest of the message"),
    };
    for (bool swap : {false, true}) {
        std::vector<ts::Kind> kinds;
        for (const ts::Field& f : fields)
            kinds.push_back(f.kind);
        std::vector<ts::Field> back = ts::decodeFields(ts::encodeFields(fields, swap), kinds, swap);
        ASSERT_EQ(back.size(), fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(back[i], fields[i]) << ts::toString(fields[i]) << " came back as " << ts::toString(back[i]);
    }
    // The 'C' variant with a NUL goes out as 'I' and comes back as 'C' of length 3.
    ts::Field v = ts::decodeFields(bytes({'I', 3, 0, 0, 0, 0x41, 0, 0x42}), {ts::Kind::Variant})[0];
    EXPECT_EQ(v.variant.type, 'C');
    EXPECT_EQ(v.variant.text.size(), 3u);
}

TEST(Codec, MalformedFieldsAreErrors) {
    struct Case {
        std::string data;
        std::vector<ts::Kind> kinds;
    };
    const Case cases[] = {
        {bytes({1, 0, 0}), {ts::Kind::Int}},                           // 3 bytes for an int
        {"abc", {ts::Kind::String}},                                   // no terminator
        {bytes({5, 0, 0, 0, 1, 2}), {ts::Kind::BinaryBuffer}},         // length beyond the data
        {bytes({0xFF, 0xFF, 0xFF, 0xFF}), {ts::Kind::BinaryBuffer}},  // negative length
        {bytes({9, 0, 0, 0, 0}), {ts::Kind::StringList}},              // count beyond the data
        {bytes({1, 0, 0, 0, 0}), {ts::Kind::Int}},                     // a byte left over
        {bytes({'A', 2, 0, 0, 0, 'U'}), {ts::Kind::Variant}},          // list cut short
        {"a", {ts::Kind::FileList}},                                   // list without end
    };
    for (const Case& c : cases)
        EXPECT_THROW(ts::decodeFields(c.data, c.kinds), ts::CodecError) << ts::hex(c.data);
    EXPECT_THROW(ts::parseKinds("Int Nonsense"), ts::CodecError);
}

TEST(Codec, FramesCompressAbove124Bytes) {
    // 6 header + 4 length + 4 message header = 14; the body makes the pack 124 or 125 bytes.
    for (std::size_t size : {124u, 125u, 5000u}) {
        std::string pack = ts::encodeDataPackRaw({ts::encodeMessage(1, 0x0001, std::string(size - 14, 'a'))});
        ASSERT_EQ(pack.size(), size);
        std::string frame = ts::encodeFrame(pack);
        uint32_t word = static_cast<uint8_t>(frame[0]) | static_cast<uint8_t>(frame[1]) << 8 |
                        static_cast<uint8_t>(frame[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(frame[3])) << 24;
        if (size <= 124) {
            EXPECT_EQ(word, size);
        } else {
            EXPECT_EQ(word, (frame.size() - 4) | 0x80000000u);  // C + 4 with bit 31
            EXPECT_EQ(ts::hex(frame.substr(4, 4)), ts::hex(bytes({int(size & 0xFF), int(size >> 8), 0, 0})));
            std::string out(size, '\0');
            uLongf outLen = size;
            ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &outLen,
                                 reinterpret_cast<const Bytef*>(frame.data() + 8), frame.size() - 8), Z_OK);
            EXPECT_EQ(out, pack);
        }
        std::size_t used = 0;
        bool compressed = false;
        EXPECT_EQ(ts::decodeFrame(frame, &used, &compressed), pack);
        EXPECT_EQ(used, frame.size());
        EXPECT_EQ(compressed, size > 124);
    }
}

TEST(Codec, MalformedPacksAndFramesAreErrors) {
    std::string good = ts::encodeDataPack({{5, 0x0010, {ts::f::Int(1)}}, {6, 0x0011, {}}});
    auto patched = [&](std::size_t at, int value) {
        std::string s = good;
        s[at] = static_cast<char>(value);
        return s;
    };
    EXPECT_EQ(ts::decodeDataPack(good).size(), 2u);
    EXPECT_THROW(ts::decodeDataPack(patched(0, 0x22)), ts::CodecError);               // magic
    EXPECT_THROW(ts::decodeDataPack(patched(2, good.size() + 1)), ts::CodecError);    // length field
    EXPECT_THROW(ts::decodeDataPack(patched(6, 0x7F)), ts::CodecError);               // entry too long
    EXPECT_THROW(ts::decodeDataPack(patched(6, 2)), ts::CodecError);                  // entry without header
    EXPECT_THROW(ts::decodeFrame(bytes({0x10, 0, 0, 0x80, 0x10, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})),
                 ts::CodecError);  // compressed frame with garbage instead of zlib data
    EXPECT_THROW(ts::decodeFrame(bytes({9, 0, 0, 0, 1})), ts::CodecError);  // cut short
}

TEST(Codec, MessageTableReadsCatalogueLines) {
    char tmpl[] = "/tmp/lf-testserver-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    FILE* f = std::fopen((dir + "/a.msg").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("message 0x8062 ZR_FORMACTIVATE recv answers  # comment\n  req HandleC id\n  ans Int result\n"
               "name 0x0001 ZR_X\n",
               f);
    std::fclose(f);
    ts::MessageTable table;
    std::string error;
    ASSERT_TRUE(table.loadCatalogue(dir, &error)) << error;
    const ts::MessageSpec* spec = table.find(0x8062);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->name, "ZR_FORMACTIVATE");
    EXPECT_EQ(spec->request, ts::parseKinds("HandleC"));
    EXPECT_EQ(spec->answer, ts::parseKinds("Int"));
    f = std::fopen((dir + "/b.msg").c_str(), "w");
    std::fputs("message 0x0002 ZR_Y send\n  req Bogus x\n", f);
    std::fclose(f);
    EXPECT_FALSE(table.loadCatalogue(dir, &error));
    EXPECT_NE(error.find("b.msg:2"), std::string::npos) << error;
    std::remove((dir + "/a.msg").c_str());
    std::remove((dir + "/b.msg").c_str());
    rmdir(dir.c_str());
}

TEST(Codec, MessageTableReadsTheRealCatalogue) {
    // The source folder: LF_SOURCE_DIR, else the first folder above the working one that holds it.
    namespace fs = std::filesystem;
    const char* env = std::getenv("LF_SOURCE_DIR");
    fs::path dir = env ? fs::path(env) : fs::current_path();
    while (!fs::exists(dir / "remote/messages/catalogue") && dir.has_relative_path())
        dir = dir.parent_path();
    if (!fs::exists(dir / "remote/messages/catalogue"))
        LF_UNAVAILABLE("no catalogue found");
    ts::MessageTable table;
    std::string error;
    ASSERT_TRUE(table.loadCatalogue((dir / "remote/messages/catalogue").string(), &error)) << error;
    EXPECT_GT(table.size(), 0u);
}

TEST(Broker, HelloAndReplyLayout) {
    std::string hello = ts::makeHello(12, std::string(40, 'u'), "HOST", 6, true);
    ASSERT_EQ(hello.size(), 134u);
    ts::BrokerHello h = ts::parseHello(hello, ts::makeExtraBlock("one", "two"));
    EXPECT_TRUE(h.faults.empty());
    EXPECT_EQ(h.user, std::string(32, 'u'));  // cut to 32 bytes, zero up to offset 49
    EXPECT_EQ(h.computer, "HOST");
    EXPECT_EQ(h.build, "20131227104539");
    EXPECT_EQ(h.kind, 12);
    EXPECT_EQ(h.windowsKind, 6);
    EXPECT_EQ(h.firstAttempt, 1);
    EXPECT_EQ(h.secondText, "two");

    hello[50] = 'x';
    hello[16 + 32] = 'y';  // the user name loses its terminator
    EXPECT_EQ(ts::parseHello(hello).faults.size(), 2u);

    std::string r = ts::BrokerReply::redirect("other", 7890).encode();
    ASSERT_EQ(r.size(), 539u);
    EXPECT_EQ(r[17], 0);
    EXPECT_EQ(r.substr(18, 6), bytes({'o', 't', 'h', 'e', 'r', 0}));
    EXPECT_EQ(r.substr(273, 5), bytes({'7', '8', '9', '0', 0}));
    EXPECT_EQ(r[538], 0);
    std::string t = ts::BrokerReply::switchToTls(443).encode();
    EXPECT_EQ(t[538], 1);
    EXPECT_EQ(t[18], 0);
    EXPECT_EQ(ts::BrokerReply::error(12).encode()[17], 12);
}

// ---- server, driven by a raw socket client ----

class RawClient {
public:
    explicit RawClient(uint16_t port, bool ipv6 = false) {
        fd_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        timeval tv{5, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        int rc;
        if (ipv6) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_loopback;
            a.sin6_port = htons(port);
            rc = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(port);
            rc = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        ok_ = rc == 0;
    }
    ~RawClient() { ::close(fd_); }
    bool ok() const { return ok_; }
    void send(const std::string& s) { ASSERT_EQ(::send(fd_, s.data(), s.size(), MSG_NOSIGNAL), ssize_t(s.size())); }
    // One message in a data pack of its own.
    void sendOne(uint16_t id, uint16_t code, std::vector<ts::Field> fields = {}) {
        send(ts::encodeFrame(ts::encodeDataPack({ts::Message{id, code, std::move(fields)}})));
    }
    // Reads up to n bytes (fewer when the peer closes or after the 5 s receive time-out).
    std::string read(std::size_t n) {
        std::string out;
        char buf[4096];
        while (out.size() < n) {
            ssize_t got = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
            if (got <= 0)
                break;
            out.append(buf, static_cast<std::size_t>(got));
        }
        return out;
    }
    std::vector<ts::RawMessage> readPack() {
        std::string word = read(4);
        if (word.size() != 4)
            return {};
        uint32_t w = static_cast<uint8_t>(word[0]) | static_cast<uint8_t>(word[1]) << 8 |
                     static_cast<uint8_t>(word[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(word[3])) << 24;
        return ts::decodeDataPack(ts::decodeFrame(word + read(w & 0x7FFFFFFF)));
    }
    void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }

private:
    int fd_;
    bool ok_ = false;
};

TEST(Server, HandshakeThenExchange) {
    ts::Script script;
    script.expectHello([](const ts::BrokerHello& h) {
              if (h.user != "ana" || h.secondText != "two")
                  throw ts::ScriptError("hello fields differ");
          })
        .reply(ts::BrokerReply::accept())
        // two queued messages and one that waits travel in one compressed pack
        .expect(0x0010, 7, ts::parseKinds("Int String"), std::vector<ts::Field>{ts::f::Int(-1), ts::f::String("x")})
        .expect(0x0011, 7, ts::parseKinds("BinaryBuffer"))
        .expect(0x8012, 1, ts::parseKinds("VariantList"))
        .send({ts::Message{9, 0x8100, {ts::f::HandleC(9)}}})
        .expectAnswer(9, ts::parseKinds("Int"), std::vector<ts::Field>{ts::f::Int(42)})
        .send({ts::Message{9, 0x0101, {}}})
        .expectAck(9)
        .answer(1, {ts::f::Boolean(true)})
        .expectClosed();
    ts::Server server(std::move(script));
    server.start();

    RawClient c(server.port());
    ASSERT_TRUE(c.ok());
    c.send(ts::makeHello(12, "ana", "pc", 6, true) + ts::makeExtraBlock("one", "two"));
    std::string reply = c.read(539);
    ASSERT_EQ(reply.size(), 539u);
    EXPECT_EQ(reply[17], 0);
    c.send(ts::encodeFrame(ts::encodeDataPack({
        {7, 0x0010, {ts::f::Int(-1), ts::f::String("x")}},
        {7, 0x0011, {ts::f::BinaryBuffer(std::string(200, 'b'))}},
        {1, 0x8012, {ts::f::VariantList({ts::v::C("v")})}},
    })));
    auto request = c.readPack();
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(request[0].code, 0x8100);
    c.send(ts::encodeFrame(ts::encodeDataPack({{9, wire::ZR_RETURN, {ts::f::Int(42)}}})));
    auto event = c.readPack();
    ASSERT_EQ(event.size(), 1u);
    c.send(ts::encodeFrame(ts::encodeDataPack({{9, wire::ZR_ACKL, {}}})));
    auto end = c.readPack();
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].code, wire::ZR_RETURN);
    EXPECT_EQ(end[0].objectId, 1);
    EXPECT_EQ(ts::hex(end[0].body), "01");
    c.shutdownWrite();

    ts::Result r = server.wait(10s);
    ASSERT_TRUE(r.ok) << r.text();
    ASSERT_EQ(r.received.size(), 5u);
    EXPECT_EQ(r.received[0].pack, 0);
    EXPECT_EQ(r.received[2].pack, 0);
    EXPECT_TRUE(r.received[2].lastInPack);
    EXPECT_TRUE(r.received[0].compressed);
    EXPECT_EQ(r.received[1].message.fields[0].bytes.size(), 200u);
    ASSERT_EQ(r.hellos.size(), 1u);
    EXPECT_EQ(r.hellos[0].firstText, "one");
}

TEST(Server, FailuresAreReportedNotHung) {
    {  // a different message than expected
        ts::Script script;
        script.expect(0x0010, 7, ts::parseKinds("Int"));
        ts::Server server(std::move(script));
        server.start();
        RawClient c(server.port());
        c.send(ts::encodeFrame(ts::encodeDataPack({{8, 0x0010, {ts::f::Int(1)}}})));
        ts::Result r = server.wait(10s);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("got O 8 code 0x0010"), std::string::npos) << r.text();
    }
    {  // a field that does not match, and one byte too many
        ts::Script script;
        script.expect(0x0010, 7, ts::parseKinds("Int"), std::vector<ts::Field>{ts::f::Int(2)})
            .expect(0x0010, 7, ts::parseKinds("Int"));
        ts::Server server(std::move(script));
        server.start();
        RawClient c(server.port());
        c.send(ts::encodeFrame(ts::encodeDataPack({{7, 0x0010, {ts::f::Int(1)}}})));
        ts::Result r = server.wait(10s);
        EXPECT_NE(r.error.find("field 1 is Int(1), expected Int(2)"), std::string::npos) << r.text();
    }
    {  // a silent client: the step's time-out ends the script
        ts::Script script;
        script.timeout(200ms).expect(0x0010, 7);
        ts::Server server(std::move(script));
        server.start();
        RawClient c(server.port());
        ts::Result r = server.wait(10s);
        EXPECT_NE(r.error.find("time-out"), std::string::npos) << r.text();
    }
    {  // a bad magic
        ts::Script script;
        script.expect(0x0010, 7);
        ts::Server server(std::move(script));
        server.start();
        RawClient c(server.port());
        std::string pack = ts::encodeDataPack({{7, 0x0010, {}}});
        pack[0] = 0x22;
        c.send(ts::encodeFrame(pack));
        ts::Result r = server.wait(10s);
        EXPECT_NE(r.error.find("magic"), std::string::npos) << r.text();
    }
    {  // a watched client that has ended: the wait for its connection fails at once, not at its bound
        ts::Script script;
        script.expect(0x0010, 7);
        ts::Server server(std::move(script));
        server.watchClient([] { return false; });
        server.start();
        ts::Result r = server.wait();
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("the client ended while the server waited for it"), std::string::npos) << r.text();
    }
    {  // no client at all, and the overall limit of wait()
        ts::Script script;
        script.stall(60s);
        ts::Server server(std::move(script), {.ipv6 = false, .acceptFirst = false});
        server.start();
        ts::Result r = server.wait(300ms);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("did not finish"), std::string::npos) << r.text();
    }
}

TEST(Server, RawBytesMidFrameCloseAndSequentialClients) {
    ts::Script script;
    script.sendRaw("garbage")
        .closeMidFrame({ts::Message{1, 0x0001, {ts::f::String(std::string(50, 's'))}}}, 10)
        .accept()
        .expectHello()
        .reply(ts::BrokerReply::redirect("localhost", 4321))
        .expectByte(1)
        .call("no message before the close", [](ts::Session& s) {
            if (s.nextOrClose())
                throw ts::ScriptError("a message arrived");
        });
    ts::Server server(std::move(script));
    server.start();
    {
        RawClient c(server.port());
        std::string got = c.read(100);  // ends when the server closes
        EXPECT_EQ(got.size(), 17u);
        EXPECT_EQ(got.substr(0, 7), "garbage");
    }
    RawClient c(server.port());
    c.send(ts::makeHello(1, "u", "h", 6, false));
    std::string reply = c.read(539);
    ASSERT_EQ(reply.size(), 539u);
    EXPECT_EQ(reply.substr(18, 9), "localhost");
    c.send(std::string(1, '\1'));
    c.shutdownWrite();
    ts::Result r = server.wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
    ASSERT_EQ(r.hellos.size(), 1u);
    EXPECT_EQ(r.hellos[0].firstAttempt, 0);
}

TEST(Server, ListensOnIpv6Loopback) {
    ts::Script script;
    script.expectAck(3);
    ts::Server server(std::move(script), {.ipv6 = true});
    try {
        server.start();
    } catch (const std::exception& e) {
        LF_UNAVAILABLE(e.what());
    }
    RawClient c(server.port(), true);
    ASSERT_TRUE(c.ok());
    c.send(ts::encodeFrame(ts::encodeDataPack({{3, wire::ZR_ACKL, {}}})));
    ts::Result r = server.wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}

}  // namespace

// ---- the demonstration form, driven by a raw client ----

// A form's close request: the form ends, then the request is answered; the activation's answer
// frees it, and the pack that does so comes back.
static std::vector<ts::RawMessage> closeDemoForm(RawClient& c, uint16_t form) {
    c.sendOne(form, wire::ZR_SYSCLOSE);
    std::vector<ts::RawMessage> p = c.readPack();
    EXPECT_EQ(p.size(), 1u);
    EXPECT_EQ(p.at(0).code, wire::ZR_FORMEND);
    p = c.readPack();
    EXPECT_EQ(p.size(), 1u);
    EXPECT_EQ(p.at(0).code, wire::ZR_RETURN);
    EXPECT_EQ(p.at(0).objectId, form);
    c.sendOne(form, wire::ZR_RETURN);
    p = c.readPack();
    EXPECT_EQ(p.size(), 2u);
    EXPECT_EQ(p.at(0).code, wire::ZR_FREE);
    return p;
}

// The main form's close: the form ends before the request is answered, the activation's answer
// ends the session, and the script ran through.
static void endDemoSession(RawClient& c, ts::Server& server) {
    const std::vector<ts::RawMessage> pack = closeDemoForm(c, ts::demo::kFormId);
    ASSERT_EQ(pack.size(), 2u);
    EXPECT_EQ(pack[1].code, wire::ZR_QUIT);
    c.shutdownWrite();
    ts::Result r = server.wait(std::chrono::seconds(10));
    EXPECT_TRUE(r.ok) << r.text();
}

TEST(Demo, FormClicksAndTheEndOfTheSession) {
    ts::demo::Options options;
    ts::Script script;
    ts::demo::addDemo(script, options);
    ts::Server server(std::move(script));
    server.start();
    RawClient c(server.port());
    ASSERT_TRUE(c.ok());
    auto sendOne = [&](uint16_t id, uint16_t code, std::vector<ts::Field> fields = {}) { c.sendOne(id, code, std::move(fields)); };
    // the form arrives in one pack inside the announcement's exchange
    sendOne(1, wire::ZR_REMOTESTARTED,
            {ts::f::Int(0x4050214), ts::f::Int(0), ts::f::String("DEMO"), ts::f::HandleT(0)});
    std::vector<ts::RawMessage> pack = c.readPack();
    ASSERT_GE(pack.size(), 8u);
    // the workspace folder first, the form as a dialog of its workspace
    EXPECT_EQ(pack.front().code, wire::ZR_CREATEWORKSPACEFOLDER);
    EXPECT_EQ(pack.front().objectId, 1);
    int forms = 0, pages = 0;
    for (const ts::RawMessage& m : pack) {
        if (m.code == wire::ZR_CREATEFOLDERPAGE) ++pages;
        if (m.code != wire::ZR_CREATEDIALOG) continue;
        ++forms;
        EXPECT_EQ(ts::decodeFields(m.body, ts::parseKinds("HandleC HandleC")),
                  (std::vector<ts::Field>{ts::f::HandleC(ts::demo::kFormId), ts::f::HandleC(ts::demo::kWorkspace)}));
    }
    EXPECT_EQ(forms, 1);
    EXPECT_EQ(pages, 4);  // with the scheduling grid's and the panels' pages
    EXPECT_EQ(pack.back().code, wire::ZR_FORMACTIVATE);
    EXPECT_EQ(pack.back().objectId, ts::demo::kFormId);
    int buttons = 0, aligns = 0, fields = 0, memos = 0, choices = 0, browses = 0, labelsAndRadios = 0, standardButtons = 0,
        trees = 0, openSaves = 0;
    for (const ts::RawMessage& m : pack) {
        if (m.code == wire::ZR_CREATEOPENSAVE) ++openSaves;
        if (m.code == wire::ZR_CREATETCBROWSE) ++browses;
        if (m.code == wire::ZR_CREATETREE) ++trees;
        if (m.code == wire::ZR_CREATEPUSHBUTTON) ++buttons;
        if (m.code == wire::ZR_CREATEGET) ++fields;
        if (m.code == wire::ZR_CREATECHECKBOX || m.code == wire::ZR_CREATECOMBOBOX ||
            m.code == wire::ZR_CREATELISTBOX)
            ++choices;
        if (m.code == wire::ZR_CREATEMULTIGET) ++memos;
        if (m.code == wire::ZR_SETALIGN) ++aligns;
        if (m.code == wire::ZR_CREATESAY || m.code == wire::ZR_CREATERADIOBUTTON) ++labelsAndRadios;
        if (m.code == wire::ZR_CREATEBUTTON) ++standardButtons;
        if (m.code == wire::ZR_SETTEXT && m.objectId == ts::demo::kFormId)
            EXPECT_EQ(ts::decodeFields(m.body, ts::parseKinds("String")), std::vector<ts::Field>{ts::f::String(options.title)});
    }
    EXPECT_EQ(buttons, 7 + int(std::size(ts::demo::kToolbarButtons)));  // and the server tool bar's, "Arquivo..." and "Visualizar..."
    EXPECT_EQ(openSaves, 1);
    EXPECT_EQ(fields, 4);
    EXPECT_EQ(choices, 3);
    EXPECT_EQ(browses, 1);
    EXPECT_EQ(memos, 1);
    EXPECT_EQ(labelsAndRadios, 2);
    EXPECT_EQ(standardButtons, 2);
    EXPECT_EQ(trees, 1);
    EXPECT_EQ(aligns, 33);  // with the calendar, the work-time control, the scheduling grid, the tree, the server tool
                            // bar, the meter, the panels page's splitter, tab strip and main dock, and the three
                            // panels of the band below "Título"

    // a radio option comes back in the label, then the value (which waits) is answered
    sendOne(ts::demo::kRadioGroup, wire::ZR_UPDATESERVERVALUE, {ts::f::Value(ts::v::N(2))});
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(pack[0].objectId, ts::demo::kSayLabel);
    EXPECT_EQ(pack[0].code, wire::ZR_SETTEXT);
    EXPECT_EQ(ts::decodeFields(pack[0].body, ts::parseKinds("String")),
              std::vector<ts::Field>{ts::f::String("Regi\xE3o escolhida: Sul")});
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(pack[0].code, wire::ZR_RETURN);
    EXPECT_EQ(pack[0].objectId, ts::demo::kRadioGroup);

    // a combo box's choice comes back in the title, then the value (which waits) is answered
    sendOne(ts::demo::kComboBox, wire::ZR_UPDATESERVERVALUE, {ts::f::Value(ts::v::N(1))});
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(ts::decodeFields(pack[0].body, ts::parseKinds("String")),
              std::vector<ts::Field>{ts::f::String(options.title + " - Regi\xE3o: Sul")});
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(pack[0].code, wire::ZR_RETURN);
    EXPECT_EQ(pack[0].objectId, ts::demo::kComboBox);

    // the browse's page down: the next page of five records, then the answer
    sendOne(ts::demo::kBrowse, wire::ZR_TCBROWSEPAGEDOWN, {ts::f::Int(5)});
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u + 5u + 3u);  // cleared rows, five lines, end of text, end of paint, position
    EXPECT_EQ(pack[0].code, wire::ZR_TCBROWSECLEARDATA);
    EXPECT_EQ(pack[1].code, wire::ZR_TCBROWSELINETEXT);
    const auto first = ts::decodeFields(pack[1].body, ts::parseKinds("Int StringList"));
    EXPECT_EQ(first.at(0).integer, 2);
    EXPECT_EQ(first.at(1).items.at(0), "C" + ts::browse::Pager::text(6, 1));
    EXPECT_EQ(ts::decodeFields(pack[6].body, ts::parseKinds("Int")).at(0).integer, 1);  // the sixth record is current
    EXPECT_EQ(ts::decodeFields(pack[8].body, ts::parseKinds("Int Int")),
              (std::vector<ts::Field>{ts::f::Int(6), ts::f::Int(ts::demo::kBrowseRecords)}));
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(pack[0].code, wire::ZR_RETURN);

    // a field's value comes back in the title (the value message waits for no answer)
    sendOne(ts::demo::kNameField, wire::ZR_UPDATEGETSERVERVALUE, {ts::f::Value(ts::v::C("JOSE    "))});
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(pack[0].code, wire::ZR_SETTEXT);
    EXPECT_EQ(ts::decodeFields(pack[0].body, ts::parseKinds("String")),
              std::vector<ts::Field>{ts::f::String(options.title + " - Nome: JOSE")});
    sendOne(ts::demo::kDateField, wire::ZR_UPDATEGETSERVERVALUE, {ts::f::Value(ts::v::D(45657))});
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(ts::decodeFields(pack[0].body, ts::parseKinds("String")),
              std::vector<ts::Field>{ts::f::String(options.title + " - Data: 31/12/2024")});
    sendOne(ts::demo::kYesNoField, wire::ZR_UPDATEGETSERVERVALUE, {ts::f::Value(ts::v::L(false))});
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(ts::decodeFields(pack[0].body, ts::parseKinds("String")),
              std::vector<ts::Field>{ts::f::String(options.title + " - Ativo: N\xE3o")});
    // the memo's keep-alive waits for its answer; its lines come back joined
    sendOne(ts::demo::kMemoField, wire::ZR_UPDATESERVERVALUE, {ts::f::Value(ts::v::C("um\r\ndois"))});
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(pack[0].code, wire::ZR_RETURN);
    EXPECT_EQ(pack[0].objectId, ts::demo::kMemoField);
    sendOne(ts::demo::kMemoField, wire::ZR_UPDATEGETSERVERVALUE, {ts::f::Value(ts::v::C("um\r\ndois"))});
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(ts::decodeFields(pack[0].body, ts::parseKinds("String")),
              std::vector<ts::Field>{ts::f::String(options.title + " - Notas: um / dois")});

    // a change of page is consented
    sendOne(ts::demo::kPages, wire::ZR_FOLDERCHANGE, {ts::f::Int(2)});
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(pack[0].code, wire::ZR_RETURN);
    EXPECT_EQ(ts::decodeFields(pack[0].body, ts::parseKinds("Boolean")), std::vector<ts::Field>{ts::f::Boolean(true)});

    // a click changes the title, then the click is answered
    sendOne(ts::demo::kLeftButton, wire::ZR_CLICK);
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(pack[0].code, wire::ZR_SETTEXT);
    EXPECT_EQ(ts::decodeFields(pack[0].body, ts::parseKinds("String")),
              std::vector<ts::Field>{ts::f::String(ts::demo::titleAfterClick(options, "Contar", 1))});
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(pack[0].code, wire::ZR_RETURN);
    EXPECT_EQ(pack[0].objectId, ts::demo::kLeftButton);

    // a multi-button's number is answered the same way (it waits without the commit bit)
    sendOne(ts::demo::kShortcuts, wire::ZR_MULTIBTNCLICKED, {ts::f::Int(2)});
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(ts::decodeFields(pack[0].body, ts::parseKinds("String")),
              std::vector<ts::Field>{ts::f::String(ts::demo::titleAfterClick(options, "Produtos", 2))});
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(pack[0].code, wire::ZR_RETURN);
    EXPECT_EQ(pack[0].objectId, ts::demo::kShortcuts);

    // "Visualizar...": the previews' dialog in packs, each page view question answered before the
    // next; the dialog ends on its close request, and its activation's answer frees it and answers
    // the click
    sendOne(ts::demo::kPreviewButton, wire::ZR_CLICK);
    const std::vector<std::vector<ts::Message>> previews = ts::demo::previewFormPacks();
    ASSERT_EQ(previews.size(), 6u);
    int spools = 0, views = 0;
    for (size_t i = 0; i < previews.size(); ++i) {
        pack = c.readPack();
        ASSERT_EQ(pack.size(), previews[i].size());
        for (const ts::RawMessage& m : pack) {
            spools += m.code == wire::ZR_CREATEPRINTERSPOOL;
            views += m.code == wire::ZR_CREATEPAGEVIEW;
        }
        if (i + 1 < previews.size()) {
            EXPECT_EQ(pack.back().objectId, ts::demo::kPreviewPage);
            EXPECT_NE(pack.back().code & wire::BIT_COMMIT, 0);
            sendOne(ts::demo::kPreviewPage, wire::ZR_RETURN);
        }
    }
    EXPECT_EQ(spools, 1);
    EXPECT_EQ(views, 1);
    EXPECT_EQ(pack.back().code, wire::ZR_FORMACTIVATE);
    EXPECT_EQ(pack.back().objectId, ts::demo::kPreviewForm);
    pack = closeDemoForm(c, ts::demo::kPreviewForm);
    ASSERT_EQ(pack.size(), 2u);
    EXPECT_EQ(pack[1].code, wire::ZR_RETURN);
    EXPECT_EQ(pack[1].objectId, ts::demo::kPreviewButton);

    endDemoSession(c, server);
}

// The browse's first request in a fresh session is a row selected on the page the form brought
// (a click): the answer is that page again with the row current, not a page of one row.
TEST(Demo, ARowSelectedBeforeAnyScrollKeepsTheFirstPage) {
    for (int row : {1, 2, ts::demo::kBrowsePageRows}) {
        SCOPED_TRACE(row);
        ts::Script script;
        ts::demo::addDemo(script, {});
        ts::Server server(std::move(script));
        server.start();
        RawClient c(server.port());
        ASSERT_TRUE(c.ok());
        c.sendOne(1, wire::ZR_REMOTESTARTED,
                  {ts::f::Int(0x4050214), ts::f::Int(0), ts::f::String("DEMO"), ts::f::HandleT(0)});
        std::vector<ts::RawMessage> pack = c.readPack();
        ASSERT_FALSE(pack.empty());
        int firstPageRows = 0;
        for (const ts::RawMessage& m : pack)
            firstPageRows += m.objectId == ts::demo::kBrowse && m.code == wire::ZR_TCBROWSELINETEXT;
        EXPECT_EQ(firstPageRows, ts::demo::kBrowsePageRows);
        c.sendOne(ts::demo::kBrowse, wire::ZR_TCBROWSEROWSELECTED, {ts::f::Int(row)});
        pack = c.readPack();
        ASSERT_EQ(pack.size(), 1u + size_t(ts::demo::kBrowsePageRows) + 3u);  // cleared rows, the lines, end of text, end of paint, position
        EXPECT_EQ(pack[0].code, wire::ZR_TCBROWSECLEARDATA);
        for (int i = 0; i < ts::demo::kBrowsePageRows; ++i) {
            const ts::RawMessage& m = pack[size_t(i) + 1];
            ASSERT_EQ(m.code, wire::ZR_TCBROWSELINETEXT) << i;
            const auto line = ts::decodeFields(m.body, ts::parseKinds("Int StringList"));
            EXPECT_EQ(line.at(0).integer, i + 2);
            EXPECT_EQ(line.at(1).items.at(0), "C" + ts::browse::Pager::text(1 + i, 1));
        }
        const size_t end = size_t(ts::demo::kBrowsePageRows) + 1;
        EXPECT_EQ(pack[end].code, wire::ZR_TCBROWSEENDTEXT);
        EXPECT_EQ(ts::decodeFields(pack[end].body, ts::parseKinds("Int")).at(0).integer, row);  // the row is current
        EXPECT_EQ(ts::decodeFields(pack[end + 2].body, ts::parseKinds("Int Int")),
                  (std::vector<ts::Field>{ts::f::Int(row), ts::f::Int(ts::demo::kBrowseRecords)}));
        pack = c.readPack();
        ASSERT_EQ(pack.size(), 1u);
        EXPECT_EQ(pack[0].code, wire::ZR_RETURN);
        EXPECT_EQ(pack[0].objectId, ts::demo::kBrowse);
        endDemoSession(c, server);
    }
}

// A client that says nothing gets its form once the server's wait for its first message runs
// out; its announcement, coming after the form, is answered by the end of the session only, as
// when it comes first (an answer would end the client's exchange before the session's end).
TEST(Demo, AnAnnouncementAfterTheFormIsNotAnswered) {
    ts::Script script;
    script.timeout(300ms);
    ts::demo::addDemo(script, {});
    ts::Server server(std::move(script));
    server.start();
    RawClient c(server.port());
    ASSERT_TRUE(c.ok());
    std::vector<ts::RawMessage> pack = c.readPack();
    ASSERT_FALSE(pack.empty());
    EXPECT_EQ(pack.back().code, wire::ZR_FORMACTIVATE);
    c.sendOne(1, wire::ZR_REMOTESTARTED,
              {ts::f::Int(0x4050214), ts::f::Int(0), ts::f::String("DEMO"), ts::f::HandleT(0)});
    // the next pack is the radio option's label, not an answer to the announcement
    c.sendOne(ts::demo::kRadioGroup, wire::ZR_UPDATESERVERVALUE, {ts::f::Value(ts::v::N(2))});
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(pack[0].objectId, ts::demo::kSayLabel);
    EXPECT_EQ(pack[0].code, wire::ZR_SETTEXT);
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(pack[0].objectId, ts::demo::kRadioGroup);
    EXPECT_EQ(pack[0].code, wire::ZR_RETURN);
    endDemoSession(c, server);
}

// ---- the demonstration's 4GL screen, driven by a raw client ----

TEST(Demo, AFourGLProgramGetsTheFourGLScreen) {
    namespace d = ts::demo;
    EXPECT_TRUE(d::isFourGLProgram("DEMO.4GL"));
    EXPECT_TRUE(d::isFourGLProgram("menu.4gl"));
    EXPECT_FALSE(d::isFourGLProgram("DEMO"));
    EXPECT_FALSE(d::isFourGLProgram("4gl"));
    d::Options options;
    ts::Script script;
    d::addDemo(script, options);
    ts::Server server(std::move(script));
    server.start();
    RawClient c(server.port());
    ASSERT_TRUE(c.ok());
    auto answer = [&](uint16_t id, const std::string& value, const std::string& key) {
        c.sendOne(id, wire::ZR_RETURN,
                  {ts::f::Boolean(true), ts::f::String(value), ts::f::String(key), ts::f::String(key),
                   ts::f::HandleC(id), ts::f::String("")});
    };
    c.sendOne(1, wire::ZR_REMOTESTARTED,
              {ts::f::Int(0x4050214), ts::f::Int(0), ts::f::String("DEMO.4GL"), ts::f::HandleT(0)});
    std::vector<ts::RawMessage> pack = c.readPack();
    ASSERT_FALSE(pack.empty());
    EXPECT_EQ(pack.front().code, wire::ZR_4GLCREATEMAINWINDOW);
    int fields = 0, options4gl = 0, forms = 0;
    for (const ts::RawMessage& m : pack) {
        fields += m.code == wire::ZR_4GLCREATEEDITALIAS;
        options4gl += m.code == wire::ZR_4GLMENUCOMMAND;
        forms += m.code == wire::ZR_4GLINITFORM;
    }
    // The form's text fields, then the check box, the radio group and the orders' array lines.
    EXPECT_EQ(fields, int(std::size(d::kFourGLFields)) + 2 + 2 * d::kFourGLOrderLines);
    EXPECT_EQ(options4gl, int(std::size(d::kFourGLMenu)));
    EXPECT_EQ(forms, 1);
    EXPECT_EQ(pack.back().code, wire::ZR_4GLWAITSUBMIT);
    EXPECT_EQ(pack.back().objectId, d::kFourGLMain);

    // "Incluir": each field in turn (its value, then its wait), then the menu with the values.
    answer(d::kFourGLMain, "Incluir", "INCLUIR");
    std::map<uint16_t, std::string> values;
    for (const d::Field4GL& fld : d::kFourGLFields) {
        if (!fld.input) continue;
        pack = c.readPack();
        ASSERT_EQ(pack.size(), 2u);
        EXPECT_EQ(pack[0].code, wire::ZR_4GLINPUT);
        EXPECT_EQ(pack[1].code, wire::ZR_4GLWAITSUBMIT);
        EXPECT_EQ(pack[1].objectId, fld.id);
        values[fld.id] = std::string(fld.name) + "1";
        answer(fld.id, values[fld.id], "RETURN");
    }
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 3u);
    EXPECT_EQ(pack[0].code, wire::ZR_4GLSETWINMESSAGE);
    EXPECT_EQ(ts::decodeFields(pack[0].body, ts::parseKinds("StringList HandleC")).at(0).items,
              std::vector<std::string>{d::fourGLMessageAfterInput(values)});
    EXPECT_EQ(pack[2].code, wire::ZR_4GLWAITSUBMIT);

    answer(d::kFourGLMain, "Fim", "FIM");
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(pack[0].code, wire::ZR_QUIT);
    c.shutdownWrite();
    ts::Result r = server.wait(std::chrono::seconds(10));
    EXPECT_TRUE(r.ok) << r.text();
}

// The 4GL screen's question box, prompt and ON KEY (ESCAPE): "P" asks with the box and shows the
// caption answered, "A" opens a prompt (its creation and start answered, then its wait) and shows
// the note, Escape in a field of "Incluir" ends the INPUT there.
TEST(Demo, TheFourGLScreenAsksWithABoxAPromptAndHearsEscape) {
    namespace d = ts::demo;
    ts::Script script;
    d::addDemo(script, d::Options{});
    ts::Server server(std::move(script));
    server.start();
    RawClient c(server.port());
    ASSERT_TRUE(c.ok());
    auto answer = [&](uint16_t id, const std::string& value, const std::string& key) {
        c.sendOne(id, wire::ZR_RETURN,
                  {ts::f::Boolean(true), ts::f::String(value), ts::f::String(key), ts::f::String(key),
                   ts::f::HandleC(id), ts::f::String("")});
    };
    // The menu again, with this text on the message line.
    auto expectMenu = [&](const std::string& message) {
        const std::vector<ts::RawMessage> pack = c.readPack();
        ASSERT_EQ(pack.size(), 3u);
        EXPECT_EQ(ts::decodeFields(pack[0].body, ts::parseKinds("StringList HandleC")).at(0).items,
                  std::vector<std::string>{message});
        EXPECT_EQ(pack[2].code, wire::ZR_4GLWAITSUBMIT);
    };
    c.sendOne(1, wire::ZR_REMOTESTARTED,
              {ts::f::Int(0x4050214), ts::f::Int(0), ts::f::String("DEMO.4GL"), ts::f::HandleT(0)});
    std::vector<ts::RawMessage> pack = c.readPack();
    EXPECT_EQ(std::count_if(pack.begin(), pack.end(),
                            [](const ts::RawMessage& m) { return m.code == wire::ZR_4GLREGISTERKEY; }),
              1);

    answer(d::kFourGLMain, "Perguntar", "P");
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    ASSERT_EQ(pack[0].code, wire::ZR_4GLWINBUTTON);
    const auto box = ts::decodeFields(pack[0].body, ts::parseKinds("String String String StringList String Int"));
    EXPECT_EQ(box.at(1).bytes, d::kFourGLQuestion);
    EXPECT_EQ(box.at(3).items, (std::vector<std::string>{"Sim", "N\xE3o", "Cancelar"}));
    c.sendOne(d::kFourGLMain, wire::ZR_RETURN, {ts::f::String("N\xE3o")});
    expectMenu("Resposta: N\xE3o");

    answer(d::kFourGLMain, "Anotar", "A");
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    ASSERT_EQ(pack[0].code, wire::ZR_4GLCREATEPROMPT);
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    ASSERT_EQ(pack[0].code, wire::ZR_4GLENDPROMPT);
    const uint16_t prompt = pack[0].objectId;
    EXPECT_EQ(prompt, d::kFourGLFirstPrompt);
    c.sendOne(1, wire::ZR_RETURN, {ts::f::Boolean(true)});
    c.sendOne(prompt, wire::ZR_RETURN, {ts::f::Boolean(true)});
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(pack[0].code, wire::ZR_4GLWAITSUBMIT);
    EXPECT_EQ(pack[0].objectId, prompt);
    answer(prompt, "pagar amanha   ", "RETURN");
    expectMenu("Nota: pagar amanha");

    answer(d::kFourGLMain, "Incluir", "INCLUIR");
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 2u);
    answer(d::kFourGLPostalCode, "12345-678", "RETURN");
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 2u);
    EXPECT_EQ(pack[1].objectId, d::kFourGLName);
    answer(d::kFourGLName, "MARIA", "ESCAPE");
    expectMenu("Inclus\xE3o interrompida");

    answer(d::kFourGLMain, "Fim", "FIM");
    pack = c.readPack();
    ASSERT_EQ(pack.size(), 1u);
    EXPECT_EQ(pack[0].code, wire::ZR_QUIT);
    c.shutdownWrite();
    ts::Result r = server.wait(std::chrono::seconds(10));
    EXPECT_TRUE(r.ok) << r.text();
}
