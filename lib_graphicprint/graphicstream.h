#pragma once
// The graphic page stream that the server lays its report pages out in, and the font and image
// tables that travel beside it: the records read from the blocks, the walk over the stream, the
// font-size rule and the unit mapping of the renderers (printer and page view), and the highlight
// counting of the page view.
//
// Every block is the server's bytes as they came: integers little-endian and unaligned, positions
// in 1/300 inch from the printable area's top left, y before x. The walk trusts nothing in a block:
// a record that does not fit in the bytes left ends the walk, and so does a text record whose length
// is negative.
#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace graphicstream {

constexpr int kFontRecordSize = 44;
constexpr int kImageRecordSize = 524;
constexpr int kFaceNameField = 33;
constexpr int kImageNameOffset = 264;
constexpr int kImageNameField = 260;
// A colour of 0x20000000 is no colour: the text keeps the pen, a filled box is black.
constexpr uint32_t kNoColour = 0x20000000u;
// The widths the measuring answers: codes 1 to 254.
constexpr int kFontWidthCount = 254;

// A font-table record (44 bytes, zero-filled when made here).
struct sFont {
    uint8_t bytes[kFontRecordSize] = {};

    // The face name (its bytes up to NUL, at most the field); longer than the field raises the
    // assertion "sFont:setName()".
    void setName(std::string_view name);
    std::string_view name() const;
    void setSize(int32_t size);
    int32_t size() const;
    void setStyle(bool bold, bool underline, bool italic);
    bool bold() const { return bytes[41] != 0; }
    bool underline() const { return bytes[42] != 0; }
    bool italic() const { return bytes[43] != 0; }
    static sFont fromRecord(const uint8_t* record);
};

// One record of the stream. Which fields are set depends on the opcode (the payload's order).
struct Record {
    char op = 0;  // 'C'...'J'; 0 for a skipped byte
    int16_t y = 0, x = 0;    // E, J; top-left of F (y1, x1), G and I (top, left)
    int16_t y2 = 0, x2 = 0;  // F (y2, x2); G and I (bottom, right); J (height, width)
    int32_t background = 0;  // E: 2 fills the cell first
    uint8_t alignment = 0;   // E: 1 right edge, 2 centre, else left edge
    uint32_t colour = 0;     // E, I
    int32_t number = 0;      // H (font), J (image)
    std::string_view text;   // E: the bytes up to the first NUL
};

// Walks the stream, handing every record (skipped bytes included, op 0) to `visit`. False when it
// stopped early at a record that does not fit or a negative text length.
bool walk(const uint8_t* data, size_t length, const std::function<void(const Record&)>& visit);

// The number of fonts or images a table of `length` bytes holds.
inline int fontCount(size_t length) { return static_cast<int>(length / kFontRecordSize); }
inline int imageCount(size_t length) { return static_cast<int>(length / kImageRecordSize); }
// The image name of record `index` (the caller checks the index): its bytes up to NUL, inside the
// name field only.
std::string_view imageName(const uint8_t* table, int index);

// Device pixels of a stream unit: on a printer v x dpi / 300; in the page view
// ((v x dpi / 234 or 275) x zoom / 100) x 87 / 100, every step truncating.
int printerPixels(int v, int dpi);
int pageViewPixels(int v, int dpi, int zoom, bool horizontal);

// The point size a font-table size prints at: in the page view |s| x 72 x zoom / 10000; with the
// report flag |s| x 72 / 100; with a "printfontfactor" above 0 |s|; else |s| less its reduction.
enum class Target { Printer, PageView };
double pointSize(int32_t size, Target target, int zoom, bool report, double printFontFactor);

// Case-insensitive occurrences of `needle` in `text`, each search one character after the previous
// match (overlapping matches count); the start of each in `starts` when given.
int occurrences(const QString& text, const QString& needle, std::vector<int>* starts = nullptr);
// One count per page ("C") of the needle's occurrences in the stream's texts (code page bytes).
std::vector<int> highlightCounts(const uint8_t* data, size_t length, const QString& needle);

} // namespace graphicstream
