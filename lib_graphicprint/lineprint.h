#pragma once
// The line printer's records, shared by the printer that draws a job and the spool preview that
// shows one: the escape sequences of the say texts, the four page formats and the layout in device
// pixels that a format gives on a printer.
//
// Every sequence is three characters: ESC, a code and a part (1 opens, 2 closes). The code and the
// part are the character values themselves (ESC 14 1 is 0x1B 0x0E 0x01), never digits.
#include <QRect>
#include <QString>
#include <QStringList>

namespace lineprint {

enum Code : int {
    Header = 1,      // ESC 1 1 / ESC 1 2: header block
    Field = 2,       // ESC 2 1 ... ESC 2 2: a field of a header, footer or parameters block
    Footer = 3,      // ESC 3 1 / ESC 3 2: footer block
    Parameters = 4,  // ESC 4 1 / ESC 4 2: parameters block
    ThinRule = 5,    // ESC 5 1
    ThickRule = 6,   // ESC 6 1
    Centred = 7,     // ESC 7 1 ... ESC 7 2
    RightAligned = 9,
    LeftAligned = 11,
    ReportLogo = 14,  // ESC 14 1
    Hidden = 16,      // ESC 16 1: the line's text is not drawn
};

// The longest say text kept; longer ones are cut.
constexpr int kMaxSayText = 2048;

QString sequence(int code, int part);
bool holds(const QString& text, int code, int part);
// The ESC 2 1 ... ESC 2 2 fields of a text, in order (a field left open runs to the end).
QStringList fields(const QString& text);
// The text between ESC code 1 and ESC code 2 (to the end when not closed); `found` tells whether
// the opening sequence is there.
QString fragment(const QString& text, int code, bool* found = nullptr);
// A parameters field: one that holds a "?" loses its first "?", is trimmed and ends in " ?".
QString parameterField(const QString& field);

// The page formats the server names ("132P", "220L", "132L"; anything else is the 80-column one).
struct Format {
    int fixedPoints;
    int proportionalPoints;
    bool landscape;
    double lineFactor;   // line height = floor(vertical dpi x factor)
    int columnDivisor;   // column width = floor(usable width / divisor)
    int columns;
};
const Format& formatFor(const QString& name);

// The layout of a job in device pixels.
struct Layout {
    int vdpi = 0, hdpi = 0;
    int leftMargin = 0, topMargin = 0;
    int lineHeight = 0, columnWidth = 0, totalWidth = 0;
};
// `pageRect` and `paperRect` in device pixels of `resolution` dpi; `margin` the left margin the
// server gives (in tenths of an inch at 240 units per inch, as the printer reads it).
Layout layoutFor(const Format& format, int vdpi, int hdpi, int resolution, int margin, const QRect& pageRect,
                 const QRect& paperRect);
// Pen width of a rule: thick 6, thin 4 units of 1/240 inch, at 65 per cent.
int ruleWidth(bool thick, int vdpi);

} // namespace lineprint
