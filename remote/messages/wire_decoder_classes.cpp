#include "remote/messages/wire_decoder.h"

#include "lib_base/assertion.h"
#include "lib_base/memstream.h"
#include "lib_base/stringlist.h"
#include "lib_base/tvalue.h"
#include "lib_base/variant.h"
#include "lib_comm/binaryfields.h"
#include "lib_comm/connection_socket_reader.h"
#include "lib_comm/protocol_trace.h"
#include "remote/messages/message_base.h"
#include "remote/messages/message_codes.h"
#include "remote/messages/message_factory.h"

#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint16_t PackMagic = 0xAB21;
constexpr uint16_t AnswerCode = 0xC16E;
constexpr uint32_t MaxPack = 64u << 20;

uint32_t le32(std::string_view b, size_t at)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

uint16_t le16(std::string_view b, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

std::string hexText(const void* data, size_t n, size_t max)
{
    std::string out;
    const auto* p = static_cast<const uint8_t*>(data);
    char two[4];
    for (size_t i = 0; i < n && i < max; ++i) {
        std::snprintf(two, sizeof two, "%s%02X", i ? " " : "", p[i]);
        out += two;
    }
    if (n > max)
        out += " ...";
    return out;
}

std::string quoted(const char* text, size_t n)
{
    std::string out = "\"";
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string number(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

std::string variantText(const tVariant& v)
{
    switch (v.Type()) {
    case 'C': return "C" + quoted(v.String().c_str(), static_cast<size_t>(v.String().Length()));
    case 'N': return "N " + number(v.Double());
    case 'D': return "D " + number(v.Double());
    case 'L': return v.Logical() ? "L true" : "L false";
    case 'A': {
        std::string out = "A[";
        const tVariantList& list = v.List();
        for (int i = 0; i < list.Count(); ++i)
            out += (i ? ", " : "") + variantText(*list[i]);
        return out + "]";
    }
    default: return std::string(1, v.Type());
    }
}

std::string variantListText(const tVariantList& list)
{
    std::string out = "[";
    for (int i = 0; i < list.Count(); ++i)
        out += (i ? ", " : "") + variantText(*list[i]);
    return out + "]";
}

// Reads one field of the kind and returns its value as text.
std::string readField(const std::string& kind, TConnectionReader& r, TMemoryStream& in, size_t hexBytes)
{
    auto integer = [](auto v) { return std::to_string(v); };
    if (kind == "HandleC") { uint16_t v = 0; r.ReadZRHandleC(v, -1); return integer(v); }
    if (kind == "HandleF") { uint32_t v = 0; r.ReadZRHandleF(v, -1); return integer(v); }
    if (kind == "HandleT") { uint32_t v = 0; r.ReadZRHandleT(v, -1); return integer(v); }
    if (kind == "HandleW") { uint32_t v = 0; r.ReadZRHandleW(v, -1); return integer(v); }
    if (kind == "Int") { int32_t v = 0; r.ReadZRInt(v, -1); return integer(v); }
    if (kind == "Uint") { uint32_t v = 0; r.ReadZRUint(v, -1); return integer(v); }
    if (kind == "Uint16") { uint16_t v = 0; r.ReadZRUint16(v, -1); return integer(v); }
    if (kind == "Coords") { int16_t v = 0; r.ReadZRCoords(v, -1); return integer(v); }
    if (kind == "Color") {
        uint32_t v = 0;
        r.ReadZRColor(v, -1);
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", v);
        return text;
    }
    if (kind == "Char") {
        char v = 0;
        r.ReadZRChar(v, -1);
        return quoted(&v, 1);
    }
    if (kind == "Boolean") { bool v = false; r.ReadZRBoolean(v, -1); return v ? "true" : "false"; }
    if (kind == "Byte") { uint8_t v = 0; r.ReadZRByte(v, -1); return integer(v); }
    if (kind == "keyCode") { uint16_t v = 0; r.ReadZRkeyCode(v, -1); return integer(v); }
    if (kind == "Word") { uint16_t v = 0; r.ReadZrWord(v, -1); return integer(v); }
    if (kind == "Datetime") { double v = 0; r.ReadZRDatetime(v, -1); return number(v); }
    if (kind == "Double") { double v = 0; r.ReadZRDouble(v, -1); return number(v); }
    if (kind == "FileTime") { uint64_t v = 0; r.ReadZrFileTime(v, -1); return integer(v); }
    if (kind == "String") {
        tString v;
        r.ReadZRString(v, -1);
        return quoted(v.c_str(), static_cast<size_t>(v.Length()));
    }
    if (kind == "StringList" || kind == "StringArray") {
        tStringList list;
        r.ReadStringList(list);
        std::string out = "[";
        int i = 0;
        for (const char* text : list)
            out += (i++ ? ", " : "") + quoted(text, std::char_traits<char>::length(text));
        return out + "]";
    }
    if (kind == "BinaryBuffer") {
        tBinBlock block;
        r.ReadBinaryBuffer(block, -1);
        return std::to_string(block.size) + " bytes: " + hexText(block.bytes, block.size, hexBytes);
    }
    if (kind == "BinaryBufferList") {
        tBinaryList list;
        r.ReadBinaryBufferList(list, -1);
        std::string out = "[";
        for (int i = 0; i < list.Count(); ++i) {
            // A read buffer holds the block and one spare zero byte.
            const int32_t n = list[i]->Length() > 0 ? list[i]->Length() - 1 : 0;
            out += (i ? ", " : "") + std::to_string(n) + " bytes: " + hexText(list[i]->Data(), static_cast<size_t>(n), hexBytes);
        }
        return out + "]";
    }
    if (kind == "Stream") {
        TMemoryStream s;
        r.ReadZRStream(s, -1);
        return std::to_string(s.Size()) + " bytes: " + hexText(s.Data(), s.Size(), hexBytes);
    }
    if (kind == "Value") {
        TValue v;
        const uint32_t at = in.Tell();
        r.ReadZRValue(v, -1);
        switch (v.type()) {
        case 'C': {
            const char* text = v.asString();
            return "C" + quoted(text ? text : "", text ? std::char_traits<char>::length(text) : 0);
        }
        case 'N': return "N " + number(v.asNumeric());
        case 'D': return "D " + number(v.asDate());
        case 'L': return v.asBoolean() ? "L true" : "L false";
        default: {
            // The letter travels alone; show it as it came.
            const char letter = static_cast<char>(in.Data()[in.HeaderSize() + at]);
            return std::string(1, letter);
        }
        }
    }
    if (kind == "Variant") {
        tVariant v;
        r.ReadZRVariant(v, -1);
        return variantText(v);
    }
    if (kind == "VariantList") {
        tVariantList list;
        r.ReadZRVariantList(list, -1);
        return variantListText(list);
    }
    throw std::runtime_error("unknown field kind " + kind);
}

const MessageCatalogueEntry* catalogueEntry(uint16_t code)
{
    for (const MessageCatalogueEntry& e : messageCatalogue())
        if (e.code == code)
            return &e;
    return nullptr;
}

std::vector<std::pair<std::string, std::string>> parseFields(const char* list)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::string_view rest(list ? list : "");
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        const size_t blank = item.find(' ');
        out.emplace_back(std::string(item.substr(0, blank)), std::string(item.substr(blank + 1)));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return out;
}

// The message in a message pack of its own, positioned after the header.
void loadPack(TMsgPack& pack, uint16_t objectId, uint16_t code, std::string_view body)
{
    pack.WriteZRHandleC(objectId, 0);
    pack.WriteZRMsg(code, 2);
    if (!body.empty())
        pack.Write(body.data(), static_cast<int>(body.size()), 4);
    pack.Seek(0);
}

std::string faultText(const std::exception& e)
{
    return e.what();
}

// One line per field of the list, then the bytes left after them; a field that cannot be read ends
// the list with a "!!" line.
std::string fieldLines(const char* list, TConnectionReader& reader, TMsgPack& pack, const WireDecodeOptions& options)
{
    std::string out;
    for (const auto& [kind, name] : parseFields(list)) {
        try {
            out += "    " + kind + " " + name + " = " + readField(kind, reader, pack, options.hexBytes) + "\n";
        } catch (const std::exception& e) {
            return out + "    !! " + kind + " " + name + ": " + faultText(e) + "\n";
        }
    }
    if (pack.Remaining() > 0)
        out += "    (" + std::to_string(pack.Remaining()) + " bytes after the fields) " +
               hexText(pack.Data() + pack.HeaderSize() + pack.Tell(), pack.Remaining(), options.hexBytes) + "\n";
    return out;
}

} // namespace

std::string decodeMessage(uint16_t objectId, uint16_t code, std::string_view body, const WireDecodeOptions& options)
{
    setTraceMessageNames(messageName);
    const int64_t t = options.timeMs;
    TProtocolTrace trace(true, options.threadId, t ? TProtocolTrace::Clock([t] { return t; }) : TProtocolTrace::Clock());
    const MessageCatalogueEntry* entry = catalogueEntry(code);
    std::string out;
    if (entry && entry->kind == MessageKind::Send)
        out = trace.SentLines(code, objectId, entry->waits);
    else
        out = trace.ReceivedLines(code, objectId);

    const MessageCatalogueEntry* answered = code == AnswerCode && options.answerOf ? catalogueEntry(options.answerOf) : nullptr;
    if (answered && answered->kind != MessageKind::NameOnly) {
        out += "    (answer of " + std::string(traceMessageName(options.answerOf)) + ")\n";
        TMsgPack pack;
        loadPack(pack, objectId, code, body);
        TConnectionSocketReader reader(&pack, nullptr);
        return out + fieldLines(answered->answer, reader, pack, options);
    }
    if (code == AnswerCode || !entry || entry->kind == MessageKind::NameOnly) {
        const char* what = code == AnswerCode ? "answer" : entry ? "no message class" : "unknown code";
        out += "    (" + std::string(what) + ", " + std::to_string(body.size()) + " bytes)";
        if (!body.empty())
            out += " " + hexText(body.data(), body.size(), options.hexBytes * 4);
        return out + "\n";
    }

    TMsgPack pack;
    loadPack(pack, objectId, code, body);
    TConnectionSocketReader reader(&pack, nullptr);
    const std::string fields = fieldLines(entry->request, reader, pack, options);
    out += fields;
    if (fields.find("    !! ") != std::string::npos)
        return out;

    // The client's own class reads the same bytes: report where it differs.
    if (entry->kind == MessageKind::Receive) {
        TMsgPack again;
        loadPack(again, objectId, code, body);
        TConnectionSocketReader classReader(&again, nullptr);
        try {
            std::unique_ptr<TReceiveMessage> m(createAndReadMessage(objectId, code, classReader));
            if (again.Remaining() > 0)
                out += "    !! the class leaves " + std::to_string(again.Remaining()) + " bytes unread\n";
        } catch (const std::exception& e) {
            out += "    !! the class cannot read the message: " + faultText(e) + "\n";
        }
    }
    return out;
}

namespace {

void decodeDataPack(std::string_view pack, const WireDecodeOptions& options, std::string& out)
{
    if (pack.size() < 6 || le16(pack, 0) != PackMagic) {
        out += "!! not a data pack (magic " + hexText(pack.data(), pack.size() < 2 ? pack.size() : 2, 2) + ")\n";
        return;
    }
    const uint32_t length = le32(pack, 2);
    if (length != pack.size())
        out += "!! data pack length field " + std::to_string(length) + ", " + std::to_string(pack.size()) + " bytes present\n";
    size_t at = 6;
    while (at < pack.size()) {
        if (pack.size() - at < 4) {
            out += "!! entry at offset " + std::to_string(at) + " is cut inside its length word\n";
            return;
        }
        const uint32_t n = le32(pack, at);
        if (n < 4 || n > pack.size() - at - 4) {
            out += "!! entry at offset " + std::to_string(at) + " announces " + std::to_string(n) + " bytes, " +
                   std::to_string(pack.size() - at - 4) + " left\n";
            return;
        }
        const std::string_view message = pack.substr(at + 4, n);
        out += decodeMessage(le16(message, 0), le16(message, 2), message.substr(4), options);
        at += 4 + n;
    }
}

} // namespace

std::string decodeWire(std::string_view bytes, const WireDecodeOptions& options)
{
    std::string out;
    if (bytes.size() >= 2 && le16(bytes, 0) == PackMagic) {
        decodeDataPack(bytes, options, out);
        return out;
    }
    size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 4) {
            out += "!! " + std::to_string(bytes.size() - at) + " bytes left, less than a frame word\n";
            break;
        }
        const uint32_t word = le32(bytes, at);
        const uint32_t length = word & 0x7FFFFFFFu;
        const bool compressed = (word & 0x80000000u) != 0;
        if (length > bytes.size() - at - 4) {
            out += "!! frame at offset " + std::to_string(at) + " announces " + std::to_string(length) + " bytes, " +
                   std::to_string(bytes.size() - at - 4) + " present\n";
            break;
        }
        const std::string_view body = bytes.substr(at + 4, length);
        at += 4 + length;
        if (!compressed) {
            out += "# frame, plain, " + std::to_string(length) + " bytes\n";
            decodeDataPack(body, options, out);
            continue;
        }
        if (body.size() < 4) {
            out += "!! compressed frame without its length word\n";
            continue;
        }
        const uint32_t plain = le32(body, 0);
        if (plain > MaxPack) {
            out += "!! compressed frame announces " + std::to_string(plain) + " bytes\n";
            continue;
        }
        std::string pack(plain, '\0');
        uLongf size = plain;
        const int rc = uncompress(reinterpret_cast<Bytef*>(pack.data()), &size,
                                  reinterpret_cast<const Bytef*>(body.data() + 4), body.size() - 4);
        if (rc != Z_OK) {
            out += "!! compressed frame does not uncompress (zlib " + std::to_string(rc) + ")\n";
            continue;
        }
        pack.resize(size);
        out += "# frame, compressed, " + std::to_string(length) + " bytes, " + std::to_string(size) + " uncompressed\n";
        decodeDataPack(pack, options, out);
    }
    return out;
}

std::string bytesFromHexOrRaw(std::string_view text)
{
    std::string out;
    int pending = -1;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::string(text);
        const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        if (pending < 0) {
            pending = v;
        } else {
            out += static_cast<char>(pending << 4 | v);
            pending = -1;
        }
    }
    if (pending >= 0 || text.empty())
        return std::string(text);
    return out;
}
