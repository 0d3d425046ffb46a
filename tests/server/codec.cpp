#include "tests/server/codec.h"

#include "tests/support/wirecodes.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ts {

namespace {

struct KindInfo {
    Kind kind;
    const char* name;
    int width;    // bytes of an integer kind, 0 for the others
    bool isSigned;
};

constexpr KindInfo kKinds[] = {
    {Kind::HandleC, "HandleC", 2, false},   {Kind::HandleF, "HandleF", 4, false},
    {Kind::HandleT, "HandleT", 4, false},   {Kind::HandleW, "HandleW", 4, false},
    {Kind::Int, "Int", 4, true},            {Kind::Uint, "Uint", 4, false},
    {Kind::Uint16, "Uint16", 2, false},     {Kind::Coords, "Coords", 2, true},
    {Kind::Color, "Color", 4, false},       {Kind::Char, "Char", 1, false},
    {Kind::Boolean, "Boolean", 1, false},   {Kind::Byte, "Byte", 1, false},
    {Kind::keyCode, "keyCode", 2, false},   {Kind::Word, "Word", 2, false},
    {Kind::Datetime, "Datetime", 0, false}, {Kind::Double, "Double", 0, false},
    {Kind::FileTime, "FileTime", 8, false}, {Kind::String, "String", 0, false},
    {Kind::StringList, "StringList", 0, false}, {Kind::StringArray, "StringArray", 0, false},
    {Kind::BinaryBuffer, "BinaryBuffer", 0, false}, {Kind::BinaryBufferList, "BinaryBufferList", 0, false},
    {Kind::Stream, "Stream", 0, false},     {Kind::Value, "Value", 0, false},
    {Kind::Variant, "Variant", 0, false},   {Kind::VariantList, "VariantList", 0, false},
    {Kind::Msg, "Msg", 2, false},           {Kind::Int16, "Int16", 2, true},
    {Kind::Int64, "Int64", 8, true},        {Kind::Uint64, "Uint64", 8, false},
    {Kind::ShortBin, "ShortBin", 0, false}, {Kind::PString, "PString", 0, false},
    {Kind::Text, "Text", 0, false},         {Kind::CountedStream, "CountedStream", 0, false},
    {Kind::FileList, "FileList", 0, false},
};

const KindInfo& info(Kind k) {
    return kKinds[static_cast<std::size_t>(k)];
}

void putLE(std::string& out, uint64_t v, int width) {
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint64_t getLE(std::string_view in, std::size_t at, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= static_cast<uint64_t>(static_cast<uint8_t>(in[at + i])) << (8 * i);
    return v;
}

std::string quote(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out + "\"";
}

}  // namespace

static_assert(std::size(kKinds) == static_cast<std::size_t>(Kind::FileList) + 1);

const char* kindName(Kind k) {
    return info(k).name;
}

bool kindFromName(std::string_view name, Kind* out) {
    for (const KindInfo& i : kKinds) {
        if (name == i.name) {
            *out = i.kind;
            return true;
        }
    }
    return false;
}

std::vector<Kind> parseKinds(std::string_view names) {
    std::vector<Kind> kinds;
    std::istringstream in{std::string(names)};
    std::string word;
    while (in >> word) {
        Kind k;
        if (!kindFromName(word, &k))
            throw CodecError("unknown field kind '" + word + "'");
        kinds.push_back(k);
    }
    return kinds;
}

std::vector<Kind> kindsOfFieldList(std::string_view list, bool* ok) {
    std::vector<Kind> out;
    *ok = true;
    for (std::size_t at = 0; at < list.size();) {
        std::size_t end = list.find(',', at);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view item = list.substr(at, end - at);
        Kind k;
        if (kindFromName(item.substr(0, item.find(' ')), &k)) out.push_back(k);
        else *ok = false;
        at = end + 1;
    }
    return out;
}

std::string hex(std::string_view bytes, std::size_t max) {
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < bytes.size() && i < max; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", static_cast<uint8_t>(bytes[i]));
        if (i)
            out.push_back(' ');
        out += buf;
    }
    if (bytes.size() > max)
        out += " ... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

std::string toString(const Variant& v) {
    std::string out(1, v.type);
    switch (v.type) {
    case 'C': return out + ":" + quote(v.text);
    case 'D':
    case 'N': return out + ":" + std::to_string(v.number);
    case 'L': return out + (v.boolean ? ":T" : ":F");
    case 'A': {
        out += "[";
        for (std::size_t i = 0; i < v.list.size(); ++i)
            out += (i ? ", " : "") + toString(v.list[i]);
        return out + "]";
    }
    default: return out;
    }
}

std::string toString(const Field& f) {
    std::string out = std::string(kindName(f.kind)) + "(";
    auto list = [&](const std::vector<std::string>& items) {
        for (std::size_t i = 0; i < items.size(); ++i)
            out += (i ? ", " : "") + quote(items[i]);
    };
    switch (f.kind) {
    case Kind::Datetime:
    case Kind::Double: out += std::to_string(f.real); break;
    case Kind::String: case Kind::Text: case Kind::BinaryBuffer: case Kind::Stream:
    case Kind::CountedStream: case Kind::ShortBin: case Kind::PString: out += quote(f.bytes); break;
    case Kind::StringList: case Kind::StringArray: case Kind::BinaryBufferList: list(f.items); break;
    case Kind::Variant: case Kind::Value: out += toString(f.variant); break;
    case Kind::VariantList:
        for (std::size_t i = 0; i < f.variants.size(); ++i)
            out += (i ? ", " : "") + toString(f.variants[i]);
        break;
    case Kind::FileList:
        for (std::size_t i = 0; i < f.files.size(); ++i) {
            const FileEntry& e = f.files[i];
            out += (i ? ", {" : "{") + quote(e.name) + " " + std::to_string(e.first) + " " +
                   quote(e.sizeText) + " " + std::to_string(e.last) + "}";
        }
        break;
    default: out += std::to_string(f.integer); break;
    }
    return out + ")";
}

namespace f {
namespace {
template <class T>
Field make(Kind k, T Field::*member, T value) {
    Field x;
    x.kind = k;
    x.*member = std::move(value);
    return x;
}
}  // namespace
Field integer(Kind k, int64_t v) { return make(k, &Field::integer, v); }
Field real(Kind k, double v) { return make(k, &Field::real, v); }
Field bytes(Kind k, std::string v) { return make(k, &Field::bytes, std::move(v)); }
Field items(Kind k, std::vector<std::string> v) { return make(k, &Field::items, std::move(v)); }
Field Variant(ts::Variant v) { return make(Kind::Variant, &Field::variant, std::move(v)); }
Field Value(ts::Variant v) { return make(Kind::Value, &Field::variant, std::move(v)); }
Field VariantList(std::vector<ts::Variant> v) { return make(Kind::VariantList, &Field::variants, std::move(v)); }
Field FileList(std::vector<FileEntry> v) { return make(Kind::FileList, &Field::files, std::move(v)); }
}  // namespace f

namespace v {
namespace {
template <class T>
ts::Variant make(char type, T ts::Variant::*member, T value) {
    ts::Variant x;
    x.type = type;
    x.*member = std::move(value);
    return x;
}
}  // namespace
ts::Variant C(std::string text) { return make('C', &ts::Variant::text, std::move(text)); }
ts::Variant N(double n) { return make('N', &ts::Variant::number, n); }
ts::Variant D(double serial) { return make('D', &ts::Variant::number, serial); }
ts::Variant L(bool b) { return make('L', &ts::Variant::boolean, b); }
ts::Variant U() { return ts::Variant{}; }
ts::Variant A(std::vector<ts::Variant> list) { return make('A', &ts::Variant::list, std::move(list)); }
}  // namespace v

// ---- Writer ----

void Writer::uint(uint64_t v, int width) {
    std::size_t at = out_.size();
    putLE(out_, v, width);
    if (swap_)
        std::reverse(out_.begin() + static_cast<std::ptrdiff_t>(at), out_.end());
}

void Writer::real(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    uint(bits, 8);
}

void Writer::cstring(std::string_view s) {
    if (s.find('\0') != std::string_view::npos)
        throw CodecError("a NUL-terminated text cannot hold a NUL byte");
    out_.append(s);
    out_.push_back('\0');
}

void Writer::binary(std::string_view s) {
    uint(static_cast<uint32_t>(s.size()), 4);
    out_.append(s);
}

void Writer::variant(const Variant& v) {
    char tag = v.type;
    if (tag == 'C' && v.text.find('\0') != std::string::npos)
        tag = 'I';  // text with NUL bytes travels as a binary block
    uint(static_cast<uint8_t>(tag), 1);
    switch (tag) {
    case 'A':
        uint(static_cast<uint32_t>(v.list.size()), 4);
        for (const Variant& item : v.list)
            variant(item);
        break;
    case 'C': cstring(v.text); break;
    case 'I': binary(v.text); break;
    case 'D':
    case 'N': real(v.number); break;
    case 'L': uint(v.boolean ? 1 : 0, 1); break;
    default: break;
    }
}

void Writer::field(const Field& f) {
    const KindInfo& k = info(f.kind);
    if (k.width) {
        uint(static_cast<uint64_t>(f.integer), k.width);
        return;
    }
    switch (f.kind) {
    case Kind::Datetime:
    case Kind::Double: real(f.real); break;
    case Kind::String: cstring(f.bytes); break;
    case Kind::Text: raw(f.bytes); break;
    case Kind::StringList:
    case Kind::StringArray:
        uint(static_cast<uint32_t>(f.items.size()), 4);
        for (const std::string& s : f.items)
            cstring(s);
        break;
    case Kind::BinaryBuffer: binary(f.bytes); break;
    case Kind::BinaryBufferList:
        uint(static_cast<uint32_t>(f.items.size()), 4);
        for (const std::string& s : f.items)
            binary(s);
        break;
    case Kind::Stream: raw(f.bytes); break;  // the other stream's bytes, no length word
    case Kind::CountedStream:
        uint(static_cast<uint32_t>(f.bytes.size()), 4);
        raw(f.bytes);
        break;
    case Kind::ShortBin: {
        std::size_t n = f.bytes.size() % 256;  // the length byte wraps; only that many bytes follow
        uint(n, 1);
        raw(std::string_view(f.bytes).substr(0, n));
        break;
    }
    case Kind::PString:
        if (f.bytes.size() > 254)
            throw CodecError("Incompatible string size.");
        uint(f.bytes.size(), 1);
        raw(f.bytes);
        break;
    case Kind::Value: {
        const Variant& v = f.variant;
        uint(static_cast<uint8_t>(v.type), 1);
        switch (v.type) {
        case 'C': cstring(v.text); break;
        case 'D':
        case 'N': real(v.number); break;
        case 'L': uint(v.boolean ? 1 : 0, 1); break;
        default: break;
        }
        break;
    }
    case Kind::Variant: variant(f.variant); break;
    case Kind::VariantList:
        uint(static_cast<uint32_t>(f.variants.size()), 4);
        for (const Variant& v : f.variants)
            variant(v);
        break;
    case Kind::FileList:
        for (const FileEntry& e : f.files) {
            if (e.name.empty())
                throw CodecError("a file list entry needs a name (the empty name ends the list)");
            cstring(e.name);
            uint(static_cast<uint32_t>(e.first), 4);
            cstring(e.sizeText);
            uint(static_cast<uint32_t>(e.last), 4);
        }
        cstring("");
        break;
    default: throw CodecError("unhandled kind");
    }
}

// ---- Reader ----

void Reader::need(std::size_t n, const char* what) const {
    if (left() < n)
        throw CodecError(std::string(what) + ": needs " + std::to_string(n) + " bytes at offset " +
                         std::to_string(pos_) + ", " + std::to_string(left()) + " left");
}

uint64_t Reader::uint(int width) {
    need(static_cast<std::size_t>(width), "integer");
    std::string bytes(data_.substr(pos_, static_cast<std::size_t>(width)));
    if (swap_)
        std::reverse(bytes.begin(), bytes.end());
    pos_ += static_cast<std::size_t>(width);
    return getLE(bytes, 0, width);
}

int64_t Reader::sint(int width) {
    uint64_t v = uint(width);
    if (width < 8 && (v >> (8 * width - 1)) & 1)
        v |= ~uint64_t{0} << (8 * width);
    return static_cast<int64_t>(v);
}

double Reader::real() {
    uint64_t bits = uint(8);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

std::string Reader::cstring() {
    std::size_t end = data_.find('\0', pos_);
    if (end == std::string_view::npos)
        throw CodecError("text at offset " + std::to_string(pos_) + " has no terminating NUL");
    std::string s(data_.substr(pos_, end - pos_));
    pos_ = end + 1;
    return s;
}

std::string Reader::raw(std::size_t n) {
    need(n, "bytes");
    std::string s(data_.substr(pos_, n));
    pos_ += n;
    return s;
}

std::string Reader::binary() {
    std::size_t at = pos_;
    int64_t n = sint(4);
    if (n < 0 || static_cast<uint64_t>(n) > left()) {
        pos_ = at;
        throw CodecError("binary block at offset " + std::to_string(at) + " announces " +
                         std::to_string(n) + " bytes, " + std::to_string(left() - 4) + " left");
    }
    return raw(static_cast<std::size_t>(n));
}

Variant Reader::variant() {
    Variant v;
    char tag = static_cast<char>(uint(1));
    v.type = tag == 'I' ? 'C' : tag;
    switch (tag) {
    case 'A': {
        int64_t n = sint(4);
        if (n < 0 || static_cast<uint64_t>(n) > left())
            throw CodecError("variant list count " + std::to_string(n) + " is impossible");
        for (int64_t i = 0; i < n; ++i)
            v.list.push_back(variant());
        break;
    }
    case 'C': v.text = cstring(); break;
    case 'I': v.text = binary(); break;
    case 'D':
    case 'N': v.number = real(); break;
    case 'L': v.boolean = uint(1) != 0; break;
    default: break;
    }
    return v;
}

Field Reader::field(Kind k) {
    Field f;
    f.kind = k;
    const KindInfo& ki = info(k);
    if (ki.width) {
        f.integer = ki.isSigned ? sint(ki.width) : static_cast<int64_t>(uint(ki.width));
        return f;
    }
    auto count = [&](const char* what) {
        int64_t n = sint(4);
        if (n < 0 || static_cast<uint64_t>(n) > left())
            throw CodecError(std::string(what) + " count " + std::to_string(n) + " is impossible");
        return n;
    };
    switch (k) {
    case Kind::Datetime:
    case Kind::Double: f.real = real(); break;
    case Kind::String: f.bytes = cstring(); break;
    case Kind::Text:
    case Kind::Stream: f.bytes = raw(left()); break;  // no length word: the rest of the message
    case Kind::StringList:
    case Kind::StringArray:
        for (int64_t i = 0, n = count("string list"); i < n; ++i)
            f.items.push_back(cstring());
        break;
    case Kind::BinaryBuffer: f.bytes = binary(); break;
    case Kind::BinaryBufferList:
        for (int64_t i = 0, n = count("binary buffer list"); i < n; ++i)
            f.items.push_back(binary());
        break;
    case Kind::CountedStream: f.bytes = raw(static_cast<std::size_t>(uint(4))); break;
    case Kind::ShortBin:
    case Kind::PString: f.bytes = raw(static_cast<std::size_t>(uint(1))); break;
    case Kind::Value: {
        f.variant.type = static_cast<char>(uint(1));
        switch (f.variant.type) {
        case 'C': f.variant.text = cstring(); break;
        case 'D':
        case 'N': f.variant.number = real(); break;
        case 'L': f.variant.boolean = uint(1) != 0; break;
        default: break;
        }
        break;
    }
    case Kind::Variant: f.variant = variant(); break;
    case Kind::VariantList:
        for (int64_t i = 0, n = count("variant list"); i < n; ++i)
            f.variants.push_back(variant());
        break;
    case Kind::FileList:
        for (;;) {
            FileEntry e;
            e.name = cstring();
            if (e.name.empty())
                break;
            e.first = static_cast<int32_t>(sint(4));
            e.sizeText = cstring();
            e.last = static_cast<int32_t>(sint(4));
            f.files.push_back(std::move(e));
        }
        break;
    default: throw CodecError("unhandled kind");
    }
    return f;
}

std::string encodeFields(const std::vector<Field>& fields, bool swap) {
    Writer w(swap);
    for (const Field& f : fields)
        w.field(f);
    return w.take();
}

std::vector<Field> decodeFields(std::string_view body, const std::vector<Kind>& kinds, bool swap) {
    Reader r(body, swap);
    std::vector<Field> out;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        try {
            out.push_back(r.field(kinds[i]));
        } catch (const CodecError& e) {
            throw CodecError("field " + std::to_string(i + 1) + " (" + kindName(kinds[i]) + "): " + e.what());
        }
    }
    if (r.left())
        throw CodecError(std::to_string(r.left()) + " bytes left after the last field, at offset " +
                         std::to_string(r.pos()) + ": " + hex(body.substr(r.pos()), 32));
    return out;
}

// ---- message packs, data packs, frames ----

std::string encodeMessage(uint16_t objectId, uint16_t code, std::string_view body) {
    std::string out;
    putLE(out, objectId, 2);
    putLE(out, code, 2);
    out.append(body);
    return out;
}

// About the bytes a field takes on the wire (a little more): the buffer is taken once. The texts
// the tests send run to megabytes; growing the buffer and copying the body again cost more than
// the rest of a large test's server.
static std::size_t sizeHint(const Field& f) {
    std::size_t n = 16 + f.bytes.size() + f.variant.text.size();
    for (const std::string& s : f.items) n += s.size() + 5;
    for (const Variant& v : f.variants) n += v.text.size() + 16;
    for (const FileEntry& e : f.files) n += e.name.size() + e.sizeText.size() + 10;
    for (const Variant& v : f.variant.list) n += v.text.size() + 16;
    return n;
}

std::string encodeMessage(const Message& m) {
    std::size_t size = 4;
    for (const Field& f : m.fields) size += sizeHint(f);
    Writer w;
    w.reserve(size);
    w.uint(m.objectId, 2);
    w.uint(m.code, 2);
    for (const Field& f : m.fields)
        w.field(f);
    return w.take();
}

std::string encodeDataPackRaw(const std::vector<std::string>& messagePacks) {
    std::string out;
    std::size_t size = 6;
    for (const std::string& m : messagePacks) size += 4 + m.size();
    out.reserve(size);
    putLE(out, kPackMagic, 2);
    putLE(out, 0, 4);
    for (const std::string& m : messagePacks) {
        putLE(out, m.size(), 4);
        out += m;
    }
    std::string len;
    putLE(len, out.size(), 4);
    out.replace(2, 4, len);  // same length: in place
    return out;
}

std::string encodeDataPack(const std::vector<Message>& messages) {
    std::vector<std::string> packs;
    for (const Message& m : messages)
        packs.push_back(encodeMessage(m));
    return encodeDataPackRaw(packs);
}

std::vector<RawMessage> decodeDataPack(std::string_view pack) {
    if (pack.size() < 6)
        throw CodecError("data pack of " + std::to_string(pack.size()) + " bytes is shorter than its header");
    if (getLE(pack, 0, 2) != kPackMagic)
        throw CodecError("data pack magic is " + hex(pack.substr(0, 2)) + ", not 21 AB");
    uint64_t length = getLE(pack, 2, 4);
    if (length != pack.size())
        throw CodecError("data pack length field " + std::to_string(length) + " differs from the " +
                         std::to_string(pack.size()) + " bytes received");
    std::vector<RawMessage> out;
    std::size_t at = 6;
    while (at < pack.size()) {
        if (pack.size() - at < 4)
            throw CodecError("entry at offset " + std::to_string(at) + " is cut inside its length word");
        uint64_t n = getLE(pack, at, 4);
        at += 4;
        if (n < 4 || n > pack.size() - at)
            throw CodecError("entry at offset " + std::to_string(at - 4) + " announces " + std::to_string(n) +
                             " bytes, " + std::to_string(pack.size() - at) + " left");
        RawMessage m;
        m.objectId = static_cast<uint16_t>(getLE(pack, at, 2));
        m.code = static_cast<uint16_t>(getLE(pack, at + 2, 2));
        m.body = std::string(pack.substr(at + 4, n - 4));
        out.push_back(std::move(m));
        at += n;
    }
    return out;
}

std::string encodeFrame(std::string_view dataPack, Framing framing) {
    std::string out;
    bool compress = framing == Framing::Compressed ||
                    (framing == Framing::Auto && dataPack.size() > kCompressAbove);
    if (compress) {
        uLongf size = compressBound(dataPack.size());
        std::string z(size, '\0');
        if (compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(dataPack.data()),
                      dataPack.size(), Z_DEFAULT_COMPRESSION) != Z_OK)
            throw CodecError("compress2 failed");
        z.resize(size);
        out.reserve(8 + z.size());
        putLE(out, (static_cast<uint32_t>(z.size()) + 4) | 0x80000000u, 4);
        putLE(out, dataPack.size(), 4);
        out += z;
    } else {
        out.reserve(4 + dataPack.size());
        putLE(out, dataPack.size(), 4);
        out.append(dataPack);
    }
    return out;
}

std::string frameBody(uint32_t word, std::string body) {
    if (!(word & 0x80000000u))
        return body;
    if (body.size() < 4)
        throw CodecError("compressed frame of " + std::to_string(body.size()) + " bytes has no length word");
    uint64_t r = getLE(body, 0, 4);
    if (r > kMaxFrame)
        throw CodecError("compressed frame announces " + std::to_string(r) + " uncompressed bytes");
    std::string out(r, '\0');
    uLongf size = r;
    int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(body.data() + 4), body.size() - 4);
    if (rc != Z_OK)
        throw CodecError("zlib uncompress failed with " + std::to_string(rc));
    if (size != r)
        throw CodecError("compressed frame announced " + std::to_string(r) + " bytes and held " +
                         std::to_string(size));
    return out;
}

std::string decodeFrame(std::string_view bytes, std::size_t* consumed, bool* compressed) {
    if (bytes.size() < 4)
        throw CodecError("frame is shorter than its 4-byte word");
    auto word = static_cast<uint32_t>(getLE(bytes, 0, 4));
    uint32_t len = word & 0x7FFFFFFFu;
    if (len > bytes.size() - 4)
        throw CodecError("frame announces " + std::to_string(len) + " bytes, " +
                         std::to_string(bytes.size() - 4) + " present");
    if (consumed)
        *consumed = 4 + len;
    if (compressed)
        *compressed = (word & 0x80000000u) != 0;
    return frameBody(word, std::string(bytes.substr(4, len)));
}

// ---- message table ----

void MessageTable::add(MessageSpec spec) {
    auto it = std::find_if(specs_.begin(), specs_.end(), [&](const MessageSpec& s) { return s.code == spec.code; });
    if (it != specs_.end())
        *it = std::move(spec);
    else
        specs_.push_back(std::move(spec));
}

const MessageSpec* MessageTable::find(uint16_t code) const {
    for (const MessageSpec& s : specs_)
        if (s.code == code)
            return &s;
    return nullptr;
}

bool MessageTable::loadCatalogue(const std::string& folder, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".msg")
            files.push_back(e.path());
    if (ec) {
        *error = folder + ": " + ec.message();
        return false;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        std::ifstream in(p);
        std::string line;
        int lineNo = 0;
        MessageSpec* current = nullptr;
        auto fail = [&](const std::string& what) {
            *error = p.string() + ":" + std::to_string(lineNo) + ": " + what;
            return false;
        };
        while (std::getline(in, line)) {
            ++lineNo;
            line = line.substr(0, line.find('#'));
            std::istringstream words(line);
            std::string word, a, b;
            if (!(words >> word))
                continue;
            if (word == "message") {
                if (!(words >> a >> b))
                    return fail("message line needs a code and a name");
                MessageSpec spec;
                try {
                    spec.code = static_cast<uint16_t>(std::stoul(a, nullptr, 16));
                } catch (const std::exception&) {
                    return fail("bad code '" + a + "'");
                }
                spec.name = b;
                uint16_t code = spec.code;
                add(std::move(spec));
                current = const_cast<MessageSpec*>(find(code));
            } else if (word == "req" || word == "ans") {
                Kind k;
                if (!current)
                    return fail(word + " line outside a message");
                if (!(words >> a) || !kindFromName(a, &k))
                    return fail("unknown field kind '" + a + "'");
                (word == "req" ? current->request : current->answer).push_back(k);
            } else if (word == "name" || word == "group") {
                current = nullptr;
            } else {
                return fail("unknown line '" + word + "'");
            }
        }
    }
    return true;
}

bool clientWaitsWithoutCommit(uint16_t code) {
    switch (code) {
    case wire::ZR_ACTION:
    case wire::ZR_MOUSEDOWN:
    case wire::ZR_TREECHANGED:
    case wire::ZR_TREEGETCURRENTNODEID:
    case wire::ZR_UNDOSERVERVALUE:
    case wire::ZR_UPDATESERVERVALUE:
    case wire::ZR_VALID:
    case wire::ZR_PULSESERVER:
    case wire::ZR_SLIDERCHANGE:
    case wire::ZR_SPINBOXCHANGE:
    case wire::ZR_MULTIBTNCLICKED:
    case wire::ZR_PPLCLICK:
    case wire::ZR_PPRCLICK:
    case wire::ZR_ABSMOUSEDOWN:
    case wire::ZR_WNDDOCKCHANGE:
    case wire::ZR_WNDDOCKEND:
    case wire::ZR_TGRIDHEADERCLICKED:
    case wire::ZR_KEYPRESSED:
    case wire::ZR_TRACKMENUCLICKED:
    case wire::ZR_SYSTEMTRAYMSGCLICKED:
    case wire::ZR_SENDPINGINFO:
    case wire::ZR_TGRIDROWLCLICK:
        return true;
    default:
        return false;
    }
}

}  // namespace ts
