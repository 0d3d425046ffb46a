#include "lib_graphicprint/graphicstream.h"

#include "lib_base/assertion.h"
#include "lib_base/qtext.h"

#include <cstdlib>
#include <cstring>

namespace graphicstream {

namespace {

int16_t i16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
int32_t i32(const uint8_t* p) { return static_cast<int32_t>(u32(p)); }

std::string_view cString(const uint8_t* p, size_t field) {
    const void* nul = std::memchr(p, 0, field);
    const size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : field;
    return {reinterpret_cast<const char*>(p), n};
}

// Payload sizes of the fixed records; the text record's is 19 + N + 1.
size_t payloadSize(char op) {
    switch (op) {
    case 'C': case 'D': return 0;
    case 'F': case 'G': return 8;
    case 'H': return 1;
    case 'I': return 12;
    case 'J': return 13;
    default: return 0;
    }
}

} // namespace

void sFont::setName(std::string_view name) {
    if (name.size() > kFaceNameField) ThrowAssert("zrprinterstructs", __LINE__, "sFont:setName()", 1);
    std::memset(bytes + 4, 0, kFaceNameField);
    std::memcpy(bytes + 4, name.data(), name.size());
}
std::string_view sFont::name() const { return cString(bytes + 4, kFaceNameField); }
void sFont::setSize(int32_t size) {
    const uint32_t v = static_cast<uint32_t>(size);
    for (int i = 0; i < 4; ++i) bytes[37 + i] = static_cast<uint8_t>(v >> (8 * i));
}
int32_t sFont::size() const { return i32(bytes + 37); }
void sFont::setStyle(bool bold, bool underline, bool italic) {
    bytes[41] = bold;
    bytes[42] = underline;
    bytes[43] = italic;
}
sFont sFont::fromRecord(const uint8_t* record) {
    sFont f;
    std::memcpy(f.bytes, record, kFontRecordSize);
    return f;
}

bool walk(const uint8_t* data, size_t length, const std::function<void(const Record&)>& visit) {
    size_t at = 0;
    while (at < length) {
        const char op = static_cast<char>(data[at]);
        const size_t left = length - at - 1;
        const uint8_t* p = data + at + 1;
        Record r;
        size_t size = 0;
        switch (op) {
        case 'C': case 'D': r.op = op; break;
        case 'E': {
            if (left < 19) return false;
            const int32_t n = i32(p + 15);
            if (n < 0 || static_cast<size_t>(n) + 1 > left - 19) return false;
            r.op = op;
            r.y = i16(p);
            r.x = i16(p + 2);
            r.background = i32(p + 6);
            r.alignment = p[10];
            r.colour = u32(p + 11);
            r.text = cString(p + 19, static_cast<size_t>(n));
            size = 19 + static_cast<size_t>(n) + 1;
            break;
        }
        case 'F': case 'G': case 'H': case 'I': case 'J':
            size = payloadSize(op);
            if (left < size) return false;
            r.op = op;
            if (op == 'H') {
                r.number = static_cast<int8_t>(p[0]);
            } else if (op == 'J') {
                r.number = i32(p);
                r.y = i16(p + 4);
                r.x = i16(p + 6);
                r.y2 = i16(p + 8);
                r.x2 = i16(p + 10);
            } else {
                r.y = i16(p);
                r.x = i16(p + 2);
                r.y2 = i16(p + 4);
                r.x2 = i16(p + 6);
                if (op == 'I') r.colour = u32(p + 8);
            }
            break;
        default: break;  // skipped as a one-byte record
        }
        visit(r);
        at += 1 + size;
    }
    return true;
}

std::string_view imageName(const uint8_t* table, int index) {
    return cString(table + static_cast<size_t>(index) * kImageRecordSize + kImageNameOffset, kImageNameField);
}

int printerPixels(int v, int dpi) { return v * dpi / 300; }

int pageViewPixels(int v, int dpi, int zoom, bool horizontal) {
    return ((v * dpi / (horizontal ? 234 : 275)) * zoom / 100) * 87 / 100;
}

double pointSize(int32_t size, Target target, int zoom, bool report, double printFontFactor) {
    const double s = std::abs(static_cast<double>(size));
    if (target == Target::PageView) return s * 72 * zoom / 10000;
    if (report) return s * 72 / 100;
    if (printFontFactor > 0) return s;
    const int n = static_cast<int>(s);
    double reduction;
    if (n <= 7) reduction = 0.9;
    else if (n == 8) reduction = 1.3;
    else if (n == 9) reduction = 1.1;
    else if (n <= 11) reduction = 1.3;
    else if (n <= 13) reduction = 1.7;
    else if (n <= 15) reduction = 2.0;
    else if (n == 16) reduction = 2.2;
    else if (n == 17) reduction = 2.3;
    else if (n <= 19) reduction = 2.4;
    else if (n <= 21) reduction = 2.6;
    else reduction = 2.8;
    return s - reduction;
}

int occurrences(const QString& text, const QString& needle, std::vector<int>* starts) {
    if (needle.isEmpty()) return 0;
    int count = 0;
    for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(needle, at + 1, Qt::CaseInsensitive)) {
        ++count;
        if (starts) starts->push_back(static_cast<int>(at));
    }
    return count;
}

std::vector<int> highlightCounts(const uint8_t* data, size_t length, const QString& needle) {
    std::vector<int> counts;
    walk(data, length, [&](const Record& r) {
        if (r.op == 'C') {
            counts.push_back(0);
        } else if (r.op == 'E' && !counts.empty()) {
            counts.back() += occurrences(toQString(r.text.data(), static_cast<int>(r.text.size())), needle);
        }
    });
    return counts;
}

} // namespace graphicstream
