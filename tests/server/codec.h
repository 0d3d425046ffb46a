// The test server's own codec: typed fields, message packs, data packs and frames, written from the
// wire tables alone and sharing no code with the client, so that an encoding fault on one side
// shows up as a difference instead of hiding behind the same mistake made twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ts {

// The pack's magic number and the length above which a data pack travels compressed (the flag
// bits and the codes of the exchange are in tests/support/wirecodes.h).
constexpr uint16_t kPackMagic = 0xAB21;
constexpr std::size_t kCompressAbove = 124;  // data packs longer than this travel compressed

// The client's messages that wait for the server's answer although their code carries no commit
// bit (the wait flag of the message tables): the server must answer them like a committed one.
bool clientWaitsWithoutCommit(uint16_t code);

// Field kinds: the first group are the kinds of the message catalogue; the second group are the
// further encodings of the memory stream that some messages or tests need.
enum class Kind : uint8_t {
    HandleC, HandleF, HandleT, HandleW, Int, Uint, Uint16, Coords, Color, Char, Boolean, Byte, keyCode,
    Word, Datetime, Double, FileTime, String, StringList, StringArray, BinaryBuffer, BinaryBufferList,
    Stream, Value, Variant, VariantList,
    // further encodings
    Msg, Int16, Int64, Uint64, ShortBin, PString, Text, CountedStream, FileList,
};

const char* kindName(Kind k);
// "HandleC" -> Kind::HandleC; false when the name is unknown.
bool kindFromName(std::string_view name, Kind* out);
// "HandleC HandleC String" -> three kinds; throws CodecError on an unknown name.
std::vector<Kind> parseKinds(std::string_view names);
// A catalogue's field list ("HandleC id, String text") -> the kinds; `*ok` false when a kind is
// unknown (left out of the list).
std::vector<Kind> kindsOfFieldList(std::string_view list, bool* ok);

struct CodecError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A variant ('A' list, 'C' text that may hold NULs, 'D' date, 'L' logical, 'N' number, 'U' none).
// Also used for a typed value (letters C, D, L, N, U).
struct Variant {
    char type = 'U';
    std::string text;
    double number = 0;
    bool boolean = false;
    std::vector<Variant> list;
    bool operator==(const Variant&) const = default;
};

struct FileEntry {
    std::string name;
    int32_t first = 0;
    std::string sizeText;  // the decimal text as it travels
    int32_t last = 0;
    bool operator==(const FileEntry&) const = default;
};

// One field: its kind and the member that kind uses.
struct Field {
    Kind kind = Kind::Int;
    int64_t integer = 0;             // integer kinds, Char, Boolean, Byte, FileTime
    double real = 0;                 // Datetime, Double
    std::string bytes;               // String, Text, BinaryBuffer, Stream, CountedStream, ShortBin, PString
    std::vector<std::string> items;  // StringList, StringArray, BinaryBufferList
    Variant variant;                 // Variant, Value
    std::vector<Variant> variants;   // VariantList
    std::vector<FileEntry> files;    // FileList
    bool operator==(const Field&) const = default;
};

std::string toString(const Field& f);
std::string toString(const Variant& v);
std::string hex(std::string_view bytes, std::size_t max = 256);

// Field builders named after the kinds: f::HandleC(5), f::String("abc"), f::Variant(v) ...
namespace f {
Field integer(Kind k, int64_t v);
inline Field HandleC(int64_t v) { return integer(Kind::HandleC, v); }
inline Field HandleF(int64_t v) { return integer(Kind::HandleF, v); }
inline Field HandleT(int64_t v) { return integer(Kind::HandleT, v); }
inline Field HandleW(int64_t v) { return integer(Kind::HandleW, v); }
inline Field Msg(int64_t v) { return integer(Kind::Msg, v); }
inline Field Int(int64_t v) { return integer(Kind::Int, v); }
inline Field Uint(int64_t v) { return integer(Kind::Uint, v); }
inline Field Uint16(int64_t v) { return integer(Kind::Uint16, v); }
inline Field Int16(int64_t v) { return integer(Kind::Int16, v); }
inline Field Int64(int64_t v) { return integer(Kind::Int64, v); }
inline Field Uint64(int64_t v) { return integer(Kind::Uint64, v); }
inline Field Coords(int64_t v) { return integer(Kind::Coords, v); }
inline Field Color(int64_t v) { return integer(Kind::Color, v); }
inline Field Char(int64_t v) { return integer(Kind::Char, v); }
inline Field Boolean(bool v) { return integer(Kind::Boolean, v ? 1 : 0); }
inline Field Byte(int64_t v) { return integer(Kind::Byte, v); }
inline Field keyCode(int64_t v) { return integer(Kind::keyCode, v); }
inline Field Word(int64_t v) { return integer(Kind::Word, v); }
inline Field FileTime(int64_t v) { return integer(Kind::FileTime, v); }
Field real(Kind k, double v);
inline Field Datetime(double v) { return real(Kind::Datetime, v); }
inline Field Double(double v) { return real(Kind::Double, v); }
Field bytes(Kind k, std::string v);
inline Field String(std::string v) { return bytes(Kind::String, std::move(v)); }
inline Field Text(std::string v) { return bytes(Kind::Text, std::move(v)); }
inline Field BinaryBuffer(std::string v) { return bytes(Kind::BinaryBuffer, std::move(v)); }
inline Field Stream(std::string v) { return bytes(Kind::Stream, std::move(v)); }
inline Field CountedStream(std::string v) { return bytes(Kind::CountedStream, std::move(v)); }
inline Field ShortBin(std::string v) { return bytes(Kind::ShortBin, std::move(v)); }
inline Field PString(std::string v) { return bytes(Kind::PString, std::move(v)); }
Field items(Kind k, std::vector<std::string> v);
inline Field StringList(std::vector<std::string> v) { return items(Kind::StringList, std::move(v)); }
inline Field StringArray(std::vector<std::string> v) { return items(Kind::StringArray, std::move(v)); }
inline Field BinaryBufferList(std::vector<std::string> v) { return items(Kind::BinaryBufferList, std::move(v)); }
Field Variant(ts::Variant v);
Field Value(ts::Variant v);
Field VariantList(std::vector<ts::Variant> v);
Field FileList(std::vector<FileEntry> v);
}  // namespace f

// Variant builders.
namespace v {
ts::Variant C(std::string text);
ts::Variant N(double n);
ts::Variant D(double serial);
ts::Variant L(bool b);
ts::Variant U();
ts::Variant A(std::vector<ts::Variant> list);
}  // namespace v

// Writes fields in wire order. Multi-byte values are little-endian unless `swap` is set, which
// reverses every 2-, 4- and 8-byte value as a whole.
class Writer {
public:
    explicit Writer(bool swap = false) : swap_(swap) {}
    void reserve(std::size_t n) { out_.reserve(n); }
    void uint(uint64_t v, int width);  // width 1, 2, 4 or 8
    void real(double v);
    void cstring(std::string_view s);  // the bytes and one NUL
    void binary(std::string_view s);   // int32 length, then the bytes
    void raw(std::string_view s) { out_.append(s); }
    void field(const Field& f);
    void variant(const Variant& v);
    const std::string& bytes() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
    bool swap_;
};

// Reads fields in wire order; every fault throws CodecError naming the offset.
class Reader {
public:
    explicit Reader(std::string_view data, bool swap = false) : data_(data), swap_(swap) {}
    uint64_t uint(int width);
    int64_t sint(int width);
    double real();
    std::string cstring();  // strict: the terminator must be there
    std::string binary();
    std::string raw(std::size_t n);
    Field field(Kind k);
    Variant variant();
    std::size_t pos() const { return pos_; }
    std::size_t left() const { return data_.size() - pos_; }

private:
    void need(std::size_t n, const char* what) const;
    std::string_view data_;
    std::size_t pos_ = 0;
    bool swap_;
};

std::string encodeFields(const std::vector<Field>& fields, bool swap = false);
// Decodes fields of the given kinds; bytes left over after the last field are an error.
std::vector<Field> decodeFields(std::string_view body, const std::vector<Kind>& kinds, bool swap = false);

// A message: the object id it is addressed to, its 16-bit code and its fields.
struct Message {
    uint16_t objectId = 0;
    uint16_t code = 0;
    std::vector<Field> fields;
};

// A message pack as it sits in a data pack, before its fields are decoded.
struct RawMessage {
    uint16_t objectId = 0;
    uint16_t code = 0;
    std::string body;  // the field bytes after the 4-byte header
};

std::string encodeMessage(const Message& m);  // 4-byte header, then the fields
std::string encodeMessage(uint16_t objectId, uint16_t code, std::string_view body);
std::string encodeDataPack(const std::vector<Message>& messages);
std::string encodeDataPackRaw(const std::vector<std::string>& messagePacks);
// Checks the magic, the length field and every entry; throws CodecError.
std::vector<RawMessage> decodeDataPack(std::string_view pack);

enum class Framing { Auto, Plain, Compressed };
std::string encodeFrame(std::string_view dataPack, Framing framing = Framing::Auto);
// Decodes one whole frame from `bytes`; `consumed` gets its size. Throws CodecError.
std::string decodeFrame(std::string_view bytes, std::size_t* consumed = nullptr, bool* compressed = nullptr);
// The body of a frame whose 4-byte word was already read: plain bodies are returned as they are.
std::string frameBody(uint32_t word, std::string body);
constexpr uint32_t kMaxFrame = 64u << 20;

// Message description: code, name and the kinds of the request and answer fields. One line per
// message: MessageSpec{0x8062, "ZR_FORMACTIVATE", parseKinds("HandleC"), {}}.
struct MessageSpec {
    uint16_t code = 0;
    std::string name;
    std::vector<Kind> request;
    std::vector<Kind> answer;
};

class MessageTable {
public:
    void add(MessageSpec spec);
    const MessageSpec* find(uint16_t code) const;
    // Reads every "*.msg" file of a catalogue folder ("message" lines with "req"/"ans" lines;
    // "group" and "name" lines are skipped).
    // Returns false and fills `error` on a malformed line.
    bool loadCatalogue(const std::string& folder, std::string* error);
    std::size_t size() const { return specs_.size(); }

private:
    std::vector<MessageSpec> specs_;
};

}  // namespace ts
