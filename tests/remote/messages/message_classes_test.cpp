// The generated message classes and the factory, checked against the catalogue as data and against
// the test server's independent codec.
// Qt first: the generated headers must compile after Qt's keyword macros (signals, slots, emit).
#include <QObject>

#include "lib_base/assertion.h"
#include "lib_base/memstream.h"
#include "lib_comm/connection_socket_reader.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message_factory.h"
#include "remote/messages/message_mirror.h"
#include "tests/remote/messages/message_test_support.h"
#include "tests/server/codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace messages_message_classes_test {

namespace {

using namespace msgtest;

// A field of the kind with a value that differs from the member's initial value.
ts::Field sample(ts::Kind k, int i)
{
    using K = ts::Kind;
    switch (k) {
    case K::Boolean: return ts::f::Boolean(true);
    case K::Char: return ts::f::Char('a' + i % 26);
    case K::Byte: return ts::f::Byte(200 + i % 50);
    case K::Coords: return ts::f::Coords(-100 - i);
    case K::Datetime: return ts::f::Datetime(45000.5 + i);
    case K::Double: return ts::f::Double(-0.25 * i);
    case K::String: return ts::f::String("campo " + std::to_string(i));
    case K::StringList:
    case K::StringArray: return ts::f::items(k, {"um", "", "três"});
    case K::BinaryBuffer: return ts::f::BinaryBuffer(std::string("\0\1\2", 3));
    case K::BinaryBufferList: return ts::f::BinaryBufferList({"ab", ""});
    case K::Stream: return ts::f::Stream(std::string("\x07\0fluxo", 7));
    case K::Value: {
        const ts::Variant values[] = {ts::v::C("valor " + std::to_string(i)), ts::v::N(i + 0.5), ts::v::D(46000 + i), ts::v::L(true)};
        return ts::f::Value(values[i % 4]);
    }
    case K::Variant: {
        const ts::Variant values[] = {ts::v::N(i), ts::v::C("texto"), ts::v::A({ts::v::D(46001), ts::v::U()}), ts::v::L(true)};
        return ts::f::Variant(values[i % 4]);
    }
    case K::VariantList: return ts::f::VariantList({ts::v::C("x"), ts::v::A({ts::v::L(true)})});
    default: return ts::f::integer(k, 1000 + i);
    }
}

std::vector<ts::Field> samples(const std::vector<ts::Kind>& kinds)
{
    std::vector<ts::Field> out;
    for (size_t i = 0; i < kinds.size(); ++i)
        out.push_back(sample(kinds[i], static_cast<int>(i)));
    return out;
}

// The 75 sent classes: code on the wire and whether the sender waits for the answer.
struct SentClass {
    const char* name;
    uint16_t code;
    bool waits;
    std::function<TSendMessage*(uint16_t objectId)> make;
    uint16_t classCode;
    bool classWaits;
};

#define SENT(Name, wire, wait) \
    SentClass{#Name, wire, wait, [](uint16_t id) -> TSendMessage* { return new MESSAGE_##Name(id); }, \
              MESSAGE_##Name::Code, MESSAGE_##Name::Waits}

const SentClass sentClasses[] = {
    SENT(ZR_ACTION, 0x0001, true),
    SENT(ZR_BROWSEMARKCLICK, 0x801C, true),
    SENT(ZR_CHANGE, 0x801F, true),
    SENT(ZR_CHANGEMES, 0x8020, true),
    SENT(ZR_CLICK, 0x8021, true),
    SENT(ZR_DBLCLICK, 0x8052, true),
    SENT(ZR_EXECINSERVER, 0x805C, true),
    SENT(ZR_EXECUTEACTION, 0x805D, true),
    SENT(ZR_F3PRESSED, 0x805F, true),
    SENT(ZR_FOCUSCHANGED, 0x8060, true),
    SENT(ZR_FOLDERCHANGE, 0x8061, true),
    SENT(ZR_FORMSTART, 0x8064, true),
    SENT(ZR_GETDADDEL, 0x806B, true),
    SENT(ZR_GETDADOSEDIT, 0x806C, true),
    SENT(ZR_HELP, 0x808B, true),
    SENT(ZR_MOUSEDOWN, 0x00A6, true),
    SENT(ZR_REQUESTRMTDIR, 0x80B7, true),
    SENT(ZR_REQUESTRMTFILES, 0x80B8, true),
    SENT(ZR_SYSCLOSE, 0x80FA, true),
    SENT(ZR_TCBROWSEBOTTOM, 0x8100, true),
    SENT(ZR_TCBROWSEEDIT, 0x8105, true),
    SENT(ZR_TCBROWSEGOPOSITION, 0x810C, true),
    SENT(ZR_TCBROWSELINEDOWN, 0x8110, true),
    SENT(ZR_TCBROWSELINEUP, 0x8112, true),
    SENT(ZR_TCBROWSEPAGEDOWN, 0x8113, true),
    SENT(ZR_TCBROWSEPAGEUP, 0x8114, true),
    SENT(ZR_TCBROWSEROWSELECTED, 0x8115, true),
    SENT(ZR_TCBROWSETOP, 0x811D, true),
    SENT(ZR_TREECHANGED, 0x0127, true),
    SENT(ZR_TREEGETCURRENTNODEID, 0x0129, true),
    SENT(ZR_TREEUPDATENODE, 0x8130, true),
    SENT(ZR_UNDOSERVERVALUE, 0x0134, true),
    SENT(ZR_UPDATESERVERVALUE, 0x0136, true),
    SENT(ZR_VALID, 0x0137, true),
    SENT(ZR_SETKEYPRESSED, 0x8171, true),
    SENT(ZR_PULSESERVER, 0x01DC, true),
    SENT(ZR_UPDATEGETSERVERVALUE, 0x0208, false),
    SENT(ZR_SYNCRLTLOGO, 0x8219, true),
    SENT(ZR_TABCHANGEOPTION, 0x821B, true),
    SENT(ZR_CLICKWORKTIME, 0x822B, true),
    SENT(ZR_CLICK_2, 0x8232, true),
    SENT(ZR_TCBROWSEHEADERCLICKED, 0x8234, true),
    SENT(ZR_WORKSPACECLOSE, 0x8237, false),
    SENT(ZR_WORKSPACEFOLDERCHANGECAPTION, 0x8239, false),
    SENT(ZR_REMOTESTARTED, 0x823E, true),
    SENT(ZR_PRTSCROLLBUTONCLICK, 0x8263, true),
    SENT(ZR_UPDATESERVERCOORDS, 0x0272, false),
    SENT(ZR_MDISESSIONS_REMOVE, 0x8278, true),
    SENT(ZR_TOOLBOXCHANGEGROUP, 0x837F, true),
    SENT(ZR_SLIDERCHANGE, 0x03B4, true),
    SENT(ZR_SPINBOXCHANGE, 0x03B5, true),
    SENT(ZR_MULTIBTNCLICKED, 0x03D2, true),
    SENT(ZR_GUICOMMAND_EVENT_RUN, 0x83DA, true),
    SENT(ZR_LISTBOXEX_CHANGEDITEM, 0x83FA, true),
    SENT(ZR_LISTBOXEX_DBLCLICKITEM, 0x83FB, true),
    SENT(ZR_PPLCLICK, 0x041A, true),
    SENT(ZR_PPRCLICK, 0x041B, true),
    SENT(ZR_ABSMOUSEDOWN, 0x041D, true),
    SENT(ZR_WNDDOCKCHANGE, 0x0425, true),
    SENT(ZR_WNDDOCKEND, 0x0426, true),
    SENT(ZR_TGRIDHEADERCLICKED, 0x0439, true),
    SENT(ZR_KEYPRESSED, 0x0456, true),
    SENT(ZR_TRACKMENUCLICKED, 0x0465, true),
    SENT(ZR_SYSTEMTRAYMSGCLICKED, 0x0469, true),
    SENT(ZR_SENDPINGINFO, 0x0479, true),
    SENT(ZR_TGRIDROWLCLICK, 0x0480, true),
    SENT(ZR_TTREECAPCHANG, 0x84C3, true),
    SENT(ZR_TTREENODEDROP, 0x84C4, true),
    SENT(ZR_TWINHASFOCUS, 0x84C5, true),
    SENT(ZR_TWINSTATE, 0x84C6, true),
    SENT(ZR_TGRIDMTMOVE, 0x84C7, true),
    SENT(ZR_TGRIDCOLPOSCHANGED, 0x84C8, true),
    SENT(ZR_TGRIDVISIBLEROWS, 0x84C9, true),
    SENT(ZR_RMTUPD_DIRINFO, 0x8A8C, true),
    SENT(ZR_TMISRVSETSELECTED, 0xA19D, false),
};
#undef SENT

const SentClass* sentClass(uint16_t code)
{
    for (const SentClass& c : sentClasses)
        if (c.code == code)
            return &c;
    return nullptr;
}

TEST(SentClasses, CodesAndWaitFlags)
{
    ASSERT_EQ(std::size(sentClasses), 75u);
    int inCatalogue = 0;
    for (const auto& e : messageCatalogue())
        if (e.kind == MessageKind::Send) {
            ++inCatalogue;
            EXPECT_NE(sentClass(e.code), nullptr) << e.name;
        }
    EXPECT_EQ(inCatalogue, 75);
    for (const SentClass& c : sentClasses) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.classCode, c.code);
        EXPECT_EQ(c.classWaits, c.waits);
        std::unique_ptr<TSendMessage> m(c.make(321));
        EXPECT_EQ(m->code, c.code);
        EXPECT_EQ(m->objectId, 321);
        EXPECT_EQ(m->waitAnswer(), c.waits);
        EXPECT_TRUE(m->isPending());
        EXPECT_FALSE(m->canRelease());
        EXPECT_EQ(createMessage(c.code, 1), nullptr); // never made by the factory
    }
}

TEST(Factory, TheFullCodeSelectsTheClass)
{
    std::unique_ptr<TReceiveMessage> m(createMessage(0x8062, 77));
    ASSERT_NE(dynamic_cast<MESSAGE_ZR_FORMACTIVATE*>(m.get()), nullptr);
    EXPECT_EQ(m->objectId, 77);
    EXPECT_EQ(m->code, 0x8062);
    EXPECT_TRUE(isModalMessage(*m));
    m.reset(createMessage(0x21A1, 3)); // operation 8609 without flag bits
    EXPECT_NE(dynamic_cast<MESSAGE_ZR_WSADDBARPANEL*>(m.get()), nullptr);
    m.reset(createMessage(0x8A8D, 3)); // made although it has no name
    EXPECT_NE(dynamic_cast<MESSAGE_ZR_RMTUPD_CREATEFILE*>(m.get()), nullptr);
    EXPECT_STREQ(messageName(0x8A8D), "MSG_UNKNOWN");
    m.reset(createMessage(0x80B3, 3));
    EXPECT_NE(dynamic_cast<MESSAGE_ZR_PTMENUITEMS*>(m.get()), nullptr);
    for (uint16_t code : {0x0062, 0xC062, 0x8021, 0x0000, 0xC16E, 0x413A, 0xFFFF})
        EXPECT_EQ(createMessage(code, 1), nullptr) << std::hex << code;
}

// Every one of the 65,536 codes: a class exactly for the received codes of the catalogue, with its
// code, the object id and the answer bit of the catalogue.
TEST(Factory, EveryCodeAgainstTheCatalogue)
{
    std::set<uint16_t> received;
    for (const auto& e : messageCatalogue()) {
        if (e.kind != MessageKind::Receive)
            continue;
        received.insert(e.code);
        std::unique_ptr<TReceiveMessage> m(createMessage(e.code, 513));
        ASSERT_NE(m, nullptr) << e.name;
        EXPECT_EQ(m->code, e.code) << e.name;
        EXPECT_EQ(m->objectId, 513);
        EXPECT_EQ(m->answers(), e.answers) << e.name;
        EXPECT_TRUE(m->isPending());
    }
    EXPECT_EQ(received.size(), 868u);
    for (uint32_t code = 0; code <= 0xFFFF; ++code)
        if (!received.count(static_cast<uint16_t>(code)))
            ASSERT_EQ(createMessage(static_cast<uint16_t>(code), 1), nullptr) << std::hex << code;
}

TEST(Factory, UnknownCodeReadsNothingAndAFailedReadLeaksNothing)
{
    TMsgPack pack;
    fill(pack, ts::encodeMessage(1, 0x00F2, ts::encodeFields({ts::f::String("texto")})));
    TConnectionSocketReader reader(&pack, nullptr);
    EXPECT_EQ(createAndReadMessage(1, 0x0001, reader), nullptr); // a sent code
    EXPECT_EQ(createAndReadMessage(1, 0x80F2, reader), nullptr); // other flag bits
    EXPECT_EQ(pack.Tell(), 0u);
    std::unique_ptr<TReceiveMessage> m(createAndReadMessage(9, 0x00F2, reader));
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(static_cast<MESSAGE_ZR_SETTEXT*>(m.get())->text.c_str(), "texto");

    // A field beyond the end: the failure reaches the caller and the object is freed (the leak
    // checker of the sanitizer build watches).
    TMsgPack cut;
    fill(cut, ts::encodeMessage(1, 0x00F2, "")); // ZR_SETTEXT without its text
    TConnectionSocketReader cutReader(&cut, nullptr);
    EXPECT_THROW(createAndReadMessage(1, 0x00F2, cutReader), tAssertException);
}

// What a field is once the client has read it and written it again: a binary buffer read from a
// list keeps one spare zero byte after its block, and a write sends the whole buffer.
ts::Field readAndWritten(ts::Field f)
{
    if (f.kind == ts::Kind::BinaryBufferList)
        for (std::string& item : f.items)
            item.push_back('\0');
    return f;
}

std::vector<ts::Field> readAndWritten(const std::vector<ts::Field>& fields)
{
    std::vector<ts::Field> out;
    for (const ts::Field& f : fields)
        out.push_back(readAndWritten(f));
    return out;
}

// The fields of one message as the server's codec decodes them; a fault is a test failure.
std::vector<ts::Field> serverFields(const std::string& body, const std::vector<ts::Kind>& kinds)
{
    try {
        return ts::decodeFields(body, kinds);
    } catch (const ts::CodecError& e) {
        ADD_FAILURE() << "server codec: " << e.what() << " in " << ts::hex(body);
        return {};
    }
}

constexpr uint16_t kObject = 0x0A0B;

// The field bytes of a message pack (after its 4-byte header).
std::string fieldBytes(const TMsgPack& pack)
{
    return bytesOf(pack).substr(TMsgPack::HeaderBytes);
}

// The request fields that a received message read, as the server's codec decodes them.
std::vector<ts::Field> fieldsRead(TReceiveMessage& m, const std::vector<ts::Kind>& kinds)
{
    TMsgPack echo;
    TConnectionSocketReader echoWriter(nullptr, &echo);
    if (!writeReadFields(m, echoWriter))
        ADD_FAILURE() << "no mirror for " << messageName(m.code);
    return serverFields(fieldBytes(echo), kinds);
}

// Every received class reads the server's encoding of its request to the last byte, each field with
// the value the server sent (its members written back give the same fields), and its answer is the
// object id, ZR_RETURN | BIT_END | BIT_COMMIT and exactly the answer fields with their values. Every
// sent class writes the request fields the server decodes, value for value, and reads the server's
// answer fields into its members.
TEST(Classes, EveryClassSpeaksTheServerCodecFieldByField)
{
    int checked = 0, answered = 0;
    for (const auto& e : messageCatalogue()) {
        if (e.kind == MessageKind::NameOnly)
            continue;
        const ts::MessageSpec* spec = serverTable().find(e.code);
        ASSERT_NE(spec, nullptr) << e.name;
        SCOPED_TRACE(e.name);
        const auto request = samples(spec->request);
        const auto answer = samples(spec->answer);
        if (e.kind == MessageKind::Receive) {
            TMsgPack in;
            fill(in, ts::encodeMessage({kObject, e.code, request}));
            TConnectionSocketReader reader(&in, nullptr);
            std::unique_ptr<TReceiveMessage> m(createAndReadMessage(kObject, e.code, reader));
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(in.Remaining(), 0u);
            EXPECT_EQ(m->objectId, kObject);
            if (!e.irregular)
                EXPECT_EQ(fieldsText(fieldsRead(*m, spec->request)), fieldsText(readAndWritten(request)));
            if (e.answers) {
                // The hook's answer values, taken from the server's encoding of them.
                TMsgPack values;
                fill(values, ts::encodeMessage({kObject, 0xC16E, answer}));
                TConnectionSocketReader valueReader(&values, nullptr);
                ASSERT_TRUE(readWrittenFields(*m, valueReader));
                EXPECT_EQ(values.Remaining(), 0u);
                ++answered;
            }
            const auto out = ts::decodeDataPack(ts::encodeDataPackRaw({answerOf(*m)}));
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0].objectId, kObject);
            EXPECT_EQ(out[0].code, 0xC16E);
            if (e.answers)
                EXPECT_EQ(fieldsText(serverFields(out[0].body, spec->answer)), fieldsText(readAndWritten(answer)));
            else
                EXPECT_EQ(out[0].body, "") << "a class that does not answer writes nothing";
        } else {
            const SentClass* c = sentClass(e.code);
            ASSERT_NE(c, nullptr);
            std::unique_ptr<TSendMessage> m(c->make(kObject));
            // The hook's request values, taken from the server's encoding of them.
            TMsgPack values;
            fill(values, ts::encodeMessage({kObject, e.code, request}));
            TConnectionSocketReader valueReader(&values, nullptr);
            ASSERT_TRUE(readWrittenFields(*m, valueReader));
            const auto out = ts::decodeDataPack(ts::encodeDataPackRaw({written(*m)}));
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0].objectId, kObject);
            EXPECT_EQ(out[0].code, e.code);
            EXPECT_EQ(fieldsText(serverFields(out[0].body, spec->request)), fieldsText(readAndWritten(request)));
            TMsgPack in;
            fill(in, ts::encodeMessage({kObject, 0xC16E, answer}));
            TConnectionSocketReader reader(&in, nullptr);
            m->Read(reader);
            EXPECT_EQ(in.Remaining(), 0u);
            TMsgPack echo;
            TConnectionSocketReader echoWriter(nullptr, &echo);
            ASSERT_TRUE(writeReadFields(*m, echoWriter));
            EXPECT_EQ(fieldsText(serverFields(fieldBytes(echo), spec->answer)), fieldsText(readAndWritten(answer)));
        }
        ++checked;
    }
    EXPECT_EQ(checked, 943);
    EXPECT_EQ(answered, 289);
}

// The field list of a message as the server encodes it, and where each field starts.
std::vector<size_t> fieldOffsets(const std::vector<ts::Field>& fields)
{
    std::vector<size_t> out;
    std::vector<ts::Field> prefix;
    for (const ts::Field& f : fields) {
        out.push_back(ts::encodeFields(prefix).size());
        prefix.push_back(f);
    }
    return out;
}

// Reads every message of a data pack as the receive path does: one message pack each, made by the
// factory. Returns the messages read; a read that fails leaves a null in its place and its fault text.
std::vector<std::unique_ptr<TReceiveMessage>> readPack(const std::string& dataPack, std::vector<std::string>* faults)
{
    std::vector<std::unique_ptr<TReceiveMessage>> got;
    for (const ts::RawMessage& raw : ts::decodeDataPack(dataPack)) {
        TMsgPack in;
        fill(in, ts::encodeMessage(raw.objectId, raw.code, raw.body));
        TConnectionSocketReader reader(&in, nullptr);
        try {
            got.emplace_back(createAndReadMessage(raw.objectId, raw.code, reader));
            faults->emplace_back();
        } catch (const tAssertException& e) {
            got.emplace_back();
            faults->emplace_back(e.what());
        }
    }
    return got;
}

// Every received class of the catalogue with the server's view of its fields.
std::vector<std::pair<MessageCatalogueEntry, const ts::MessageSpec*>> receivedClasses()
{
    std::vector<std::pair<MessageCatalogueEntry, const ts::MessageSpec*>> out;
    for (const auto& e : messageCatalogue()) {
        if (e.kind != MessageKind::Receive)
            continue;
        const ts::MessageSpec* spec = serverTable().find(e.code);
        if (!spec)
            ADD_FAILURE() << e.name << " is not in the server's table";
        else
            out.emplace_back(e, spec);
    }
    EXPECT_EQ(out.size(), 868u);
    return out;
}

// Where the last text of a request starts when the request ends in a text (a String, the last item
// of a string list, a text value or variant), npos otherwise.
size_t finalTextStart(const std::vector<ts::Field>& fields, const std::string& body)
{
    if (fields.empty())
        return std::string::npos;
    const ts::Field& last = fields.back();
    const size_t at = fieldOffsets(fields).back();
    switch (last.kind) {
    case ts::Kind::String: return at;
    case ts::Kind::StringList:
    case ts::Kind::StringArray: return last.items.empty() ? std::string::npos : body.size() - last.items.back().size() - 1;
    case ts::Kind::Value:
    case ts::Kind::Variant: return last.variant.type == 'C' ? at + 1 : std::string::npos;
    default: return std::string::npos;
    }
}

// A data pack of the message, then a ZR_SETTEXT, read as the receive path does: the second message
// must come out whole, whatever became of the first.
std::unique_ptr<TReceiveMessage> readBeforeAnother(uint16_t code, const std::string& body, std::string* fault)
{
    std::vector<std::string> faults;
    auto got = readPack(ts::encodeDataPackRaw({ts::encodeMessage(kObject, code, body),
                                               ts::encodeMessage({9, 0x00F2, {ts::f::String("depois")}})}),
                        &faults);
    EXPECT_EQ(got.size(), 2u);
    if (got.size() != 2u)
        return nullptr;
    if (got[1])
        EXPECT_STREQ(static_cast<MESSAGE_ZR_SETTEXT*>(got[1].get())->text.c_str(), "depois");
    else
        ADD_FAILURE() << "the next message was not read: " << faults[1];
    *fault = faults[0];
    return std::move(got[0]);
}

// Every received request cut short at every byte (field boundaries and inside fields): the read
// raises its assertion, and the next message of the same data pack is read as usual. One cut is
// read on purpose: a message whose last text lost its terminator, and maybe some of its bytes,
// with at least one byte of it left, reads that text up to the end of the message (the reader
// accepts a last string without terminator); every field then has the value sent, the last text
// shortened.
TEST(BadInput, EveryRequestCutShortIsRefused)
{
    int refused = 0, shortened = 0;
    for (const auto& [e, spec] : receivedClasses()) {
        const auto fields = samples(spec->request);
        const std::string body = ts::encodeFields(fields);
        // A stream field is the rest of its message: any cut inside it is a shorter stream.
        size_t whole = body.size();
        if (!fields.empty() && fields.back().kind == ts::Kind::Stream)
            whole = fieldOffsets(fields).back();
        const size_t text = finalTextStart(fields, body);
        for (size_t cut = 0; cut < whole; ++cut) {
            SCOPED_TRACE(std::string(e.name) + " cut to " + std::to_string(cut) + " of " + std::to_string(body.size()));
            std::string fault;
            const auto got = readBeforeAnother(e.code, body.substr(0, cut), &fault);
            if (text != std::string::npos && cut > text) {
                ASSERT_NE(got, nullptr) << fault;
                const std::string completed = body.substr(0, cut) + std::string(1, '\0');
                EXPECT_EQ(fieldsText(fieldsRead(*got, spec->request)),
                          fieldsText(readAndWritten(ts::decodeFields(completed, spec->request))));
                ++shortened;
                continue;
            }
            if (got) {
                ADD_FAILURE() << "read";
                break;
            }
            ++refused;
        }
    }
    EXPECT_GT(refused, 5000);
    EXPECT_GT(shortened, 100);
}

// A list count larger than the bytes that follow it fails at the count, before anything is
// allocated or any element read, in every request that carries a list.
TEST(BadInput, ListCountsBeyondTheDataFailAtTheCount)
{
    struct ListKind {
        ts::Kind kind;
        const char* fault;
    };
    const ListKind lists[] = {
        {ts::Kind::StringList, "Invalid ReadStringList"},
        {ts::Kind::StringArray, "Invalid ReadStringList"},
        {ts::Kind::BinaryBufferList, "Invalid ReadBinaryBufferList"},
        {ts::Kind::VariantList, "Invalid ReadZRVariantList"},
        {ts::Kind::BinaryBuffer, "Invalid ReadZRBinData"},
    };
    int checked = 0;
    for (const auto& [e, spec] : receivedClasses()) {
        const auto fields = samples(spec->request);
        const auto offsets = fieldOffsets(fields);
        const std::string body = ts::encodeFields(fields);
        for (size_t i = 0; i < fields.size(); ++i) {
            const ListKind* list = nullptr;
            for (const ListKind& l : lists)
                if (l.kind == fields[i].kind)
                    list = &l;
            if (!list)
                continue;
            const uint32_t left = static_cast<uint32_t>(body.size() - offsets[i] - 4);
            for (uint32_t count : {left + 1, 0x7FFFFFFFu}) {
                std::string bad = body;
                for (int b = 0; b < 4; ++b)
                    bad[offsets[i] + b] = static_cast<char>(count >> (8 * b));
                std::string fault;
                EXPECT_EQ(readBeforeAnother(e.code, bad, &fault), nullptr) << e.name << " field " << i << " count " << count;
                EXPECT_NE(fault.find(list->fault), std::string::npos) << e.name << ": " << fault;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 50);
}

// Golden bytes: the client's messages as the server's codec encodes the same fields.
TEST(GoldenBytes, RemoteStartedWithItsTwelveFields)
{
    MESSAGE_ZR_REMOTESTARTED m(1);
    m.build = 0x4050214;
    m.reserved = 0;
    m.program = "SIGAADV";
    m.debugNumber = 0;
    m.twoTier = true;
    m.environment = "PRODUCAO";
    m.unused = "";
    m.arguments.Add("-m");
    m.arguments.Add("SAMLID=abc");
    m.session = 1;
    m.screenWidth = 1920;
    m.screenHeight = 1080;
    m.errorLog = 1;
    const std::string expected = ts::encodeMessage(
        {1, 0x823E,
         {ts::f::Int(0x4050214), ts::f::Int(0), ts::f::String("SIGAADV"), ts::f::HandleT(0), ts::f::Boolean(true),
          ts::f::String("PRODUCAO"), ts::f::String(""), ts::f::StringArray({"-m", "SAMLID=abc"}), ts::f::HandleC(1),
          ts::f::Int(1920), ts::f::Int(1080), ts::f::Int(1)}});
    EXPECT_EQ(ts::hex(written(m), 1024), ts::hex(expected, 1024));
    EXPECT_TRUE(m.waitAnswer());
}

TEST(GoldenBytes, ServerValueAsNumberAndAsText)
{
    MESSAGE_ZR_UPDATESERVERVALUE number(260);
    number.value.setNumeric(1234.5);
    EXPECT_EQ(ts::hex(written(number)),
              ts::hex(ts::encodeMessage({260, 0x0136, {ts::f::Value(ts::v::N(1234.5))}})));
    EXPECT_TRUE(number.waitAnswer());

    MESSAGE_ZR_UPDATEGETSERVERVALUE text(261);
    text.value.setString("Código 42");
    EXPECT_EQ(ts::hex(written(text)),
              ts::hex(ts::encodeMessage({261, 0x0208, {ts::f::Value(ts::v::C("Código 42"))}})));
    EXPECT_FALSE(text.waitAnswer()); // sent without waiting
}

TEST(GoldenBytes, GuiCommandEventWithAVariantList)
{
    MESSAGE_ZR_GUICOMMAND_EVENT_RUN m(1);
    m.event = 3;
    m.text = "onClick";
    auto add = [&m](tVariant* v) { m.values.Add(v); };
    auto* text = new tVariant;
    text->SetString("linha");
    add(text);
    auto* number = new tVariant;
    number->SetNumber(-7.5);
    add(number);
    auto* logical = new tVariant;
    logical->SetLogical(true);
    add(logical);
    auto* date = new tVariant;
    date->SetDate(46004.0);
    add(date);
    auto* list = new tVariant;
    list->SetType('A');
    auto* inner = new tVariant;
    inner->SetString("dentro");
    list->List().Add(inner);
    add(list);
    add(new tVariant); // undefined
    const std::string expected = ts::encodeMessage(
        {1, 0x83DA,
         {ts::f::Int(3), ts::f::String("onClick"),
          ts::f::VariantList({ts::v::C("linha"), ts::v::N(-7.5), ts::v::L(true), ts::v::D(46004.0),
                              ts::v::A({ts::v::C("dentro")}), ts::v::U()})}});
    EXPECT_EQ(ts::hex(written(m), 1024), ts::hex(expected, 1024));

    // The answer: a variant list read to the last byte.
    TMsgPack answer;
    fill(answer, ts::encodeMessage({1, 0xC16E, {ts::f::VariantList({ts::v::N(1), ts::v::C("ok")})}}));
    TConnectionSocketReader reader(&answer, nullptr);
    m.Read(reader);
    ASSERT_EQ(m.result.Count(), 2);
    EXPECT_EQ(m.result[0]->Double(), 1.0);
    EXPECT_STREQ(m.result[1]->String().c_str(), "ok");
    EXPECT_EQ(answer.Remaining(), 0u);
}

// An answering class leaves the client with its own object id, the code ZR_RETURN | BIT_END |
// BIT_COMMIT and its answer fields.
TEST(GoldenBytes, AnswerOfAReceivedMessage)
{
    TMsgPack in;
    fill(in, ts::encodeMessage(12, 0x8067, ""));
    TConnectionSocketReader reader(&in, nullptr);
    std::unique_ptr<TReceiveMessage> m(createAndReadMessage(12, 0x8067, reader));
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->answers());
    auto* rect = static_cast<MESSAGE_ZR_GETCLIENTRECT*>(m.get());
    rect->left = 10;
    rect->top = -20;
    rect->width = 800;
    rect->height = 600;
    m->code = 0xC16E;
    EXPECT_EQ(ts::hex(written(*m)),
              ts::hex(ts::encodeMessage({12, 0xC16E,
                                         {ts::f::Coords(10), ts::f::Coords(-20), ts::f::Coords(800), ts::f::Coords(600)}})));
}

// The menu-items message carries a stream field with no length: it is read as the rest of its
// message, and the messages after it in the same data pack are read as usual.
TEST(MenuItems, StreamFieldIsTheRestOfTheMessage)
{
    const std::string stream("\x05\0\0\0item\0\x01", 10);
    const std::string pack = ts::encodeDataPack({
        {30, 0x80B3, {ts::f::Int(2), ts::f::Stream(stream)}},
        {31, 0x00F2, {ts::f::String("depois")}},
    });
    std::vector<std::unique_ptr<TReceiveMessage>> got;
    for (const ts::RawMessage& raw : ts::decodeDataPack(pack)) {
        TMsgPack in;
        fill(in, ts::encodeMessage(raw.objectId, raw.code, raw.body));
        TConnectionSocketReader reader(&in, nullptr);
        got.emplace_back(createAndReadMessage(raw.objectId, raw.code, reader));
        ASSERT_NE(got.back(), nullptr);
        EXPECT_EQ(in.Remaining(), 0u);
    }
    ASSERT_EQ(got.size(), 2u);
    auto* items = static_cast<MESSAGE_ZR_PTMENUITEMS*>(got[0].get());
    EXPECT_EQ(items->value, 2);
    EXPECT_EQ(bytesOf(items->items), stream);
    EXPECT_FALSE(items->answers());
    EXPECT_STREQ(static_cast<MESSAGE_ZR_SETTEXT*>(got[1].get())->text.c_str(), "depois");
}

} // namespace

}  // namespace messages_message_classes_test
