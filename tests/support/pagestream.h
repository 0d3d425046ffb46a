#pragma once
// Builds graphic page streams and their font and image tables byte by byte, as the server lays
// them out, for the printing tests and benchmarks.
#include <cstdint>
#include <cstring>
#include <string>

namespace pagestream {

class Stream {
public:
    // N is the text's own size.
    static constexpr int kTextSize = -0x7fffffff;
    Stream& pageStart() { return op('C'); }
    Stream& firstPageDone() { return op('D'); }
    // `length` is N: the text bytes (NUL-padded or cut) and one NUL follow.
    Stream& text(int y, int x, const std::string& text, int alignment = 0, int background = 1,
                 uint32_t colour = 0x20000000u, int length = kTextSize) {
        const int n = length == kTextSize ? static_cast<int>(text.size()) : length;
        op('E').i16(y).i16(x).i16(0).i32(background).u8(static_cast<uint8_t>(alignment)).u32(colour).i32(n);
        std::string body = text;
        body.resize(static_cast<size_t>(n < 0 ? 0 : n), '\0');
        m_bytes += body;
        m_bytes += '\0';
        return *this;
    }
    Stream& line(int y1, int x1, int y2, int x2) { return op('F').i16(y1).i16(x1).i16(y2).i16(x2); }
    Stream& frame(int top, int left, int bottom, int right) { return op('G').i16(top).i16(left).i16(bottom).i16(right); }
    Stream& font(int number) { return op('H').u8(static_cast<uint8_t>(static_cast<int8_t>(number))); }
    Stream& box(int top, int left, int bottom, int right, uint32_t colour) {
        return op('I').i16(top).i16(left).i16(bottom).i16(right).u32(colour);
    }
    Stream& image(int number, int y, int x, int height, int width) {
        return op('J').i32(number).i16(y).i16(x).i16(height).i16(width).u8(0);
    }
    Stream& raw(const std::string& bytes) {
        m_bytes += bytes;
        return *this;
    }
    Stream& i16(int v) { return u8(v & 0xff).u8((v >> 8) & 0xff); }
    Stream& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Stream& u32(uint32_t v) { return i16(static_cast<int>(v & 0xffff)).i16(static_cast<int>(v >> 16)); }
    Stream& u8(int v) {
        m_bytes += static_cast<char>(v);
        return *this;
    }
    const std::string& bytes() const { return m_bytes; }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(m_bytes.data()); }
    uint32_t size() const { return static_cast<uint32_t>(m_bytes.size()); }

private:
    Stream& op(char c) { return u8(c); }
    std::string m_bytes;
};

// One 44-byte font record.
inline std::string fontRecord(const std::string& face, int32_t size, bool bold = false, bool underline = false,
                              bool italic = false) {
    std::string r(44, '\0');
    std::memcpy(r.data() + 4, face.data(), face.size() < 33 ? face.size() : 33);
    for (int i = 0; i < 4; ++i) r[37 + i] = static_cast<char>((static_cast<uint32_t>(size) >> (8 * i)) & 0xff);
    r[41] = bold;
    r[42] = underline;
    r[43] = italic;
    return r;
}

// One 524-byte image record; the name is cut to its 260-byte field.
inline std::string imageRecord(const std::string& name) {
    std::string r(524, '\0');
    std::memcpy(r.data() + 264, name.data(), name.size() < 260 ? name.size() : 260);
    return r;
}

} // namespace pagestream
