#include "remote/printing/reportlines.h"

#include "lib_base/qtext.h"
#include "remote/app/builtinfonts.h"
#include "remote/hooks/objecthook.h"

#include <QBrush>
#include <QFont>
#include <QPainter>
#include <QPen>

#include <cstring>
#include <limits>

namespace {

// A decimal integer with an optional sign and nothing else; 0 when it is not one or lies outside
// [low, high].
int64_t number(const QString& field, int64_t low, int64_t high) {
    const int n = static_cast<int>(field.size());
    int i = 0;
    bool negative = false;
    if (i < n && (field[i] == u'+' || field[i] == u'-')) negative = field[i++] == u'-';
    if (i == n) return 0;
    int64_t value = 0;
    for (; i < n; ++i) {
        const char16_t c = field[i].unicode();
        if (c < u'0' || c > u'9') return 0;
        value = value * 10 + (c - u'0');
        if (value > int64_t(1) << 32) return 0; // beyond every range asked for
    }
    if (negative) value = -value;
    return value < low || value > high ? 0 : value;
}

int toInt(const QString& field) {
    return static_cast<int>(
        number(field, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
int toShort(const QString& field) {
    return static_cast<int>(
        number(field, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

QColor colour(const QString& field) {
    return TObjectHook::protocolColorToQColor(static_cast<uint32_t>(toInt(field)));
}

// Brush styles 0 to 14 are the toolkit's own numbering (none, solid, dense 1 to 7, horizontal,
// vertical, cross, backward, forward and crossed diagonals); any other value is solid.
Qt::BrushStyle brushStyle(int style) {
    return style >= Qt::NoBrush && style <= Qt::DiagCrossPattern ? static_cast<Qt::BrushStyle>(style)
                                                                 : Qt::SolidPattern;
}

// Pen styles 0 to 5 likewise (none, solid, dashes, dots, dash-dot, dash-dot-dot).
Qt::PenStyle penStyle(int style) {
    return style >= Qt::NoPen && style <= Qt::DashDotDotLine ? static_cast<Qt::PenStyle>(style)
                                                             : Qt::SolidLine;
}

// The rectangle whose corners are (x, y) and (x + width - 1, y + height - 1), filled.
QRect corners(int x, int y, int width, int height) {
    return QRect(x, y, width, height);
}
// The same rectangle stroked: the toolkit's outline of a rectangle reaches one pixel beyond its
// size, so the outline's rectangle is one pixel smaller.
QRect outline(int x, int y, int width, int height) {
    return QRect(x, y, width - 1, height - 1);
}

constexpr uint16_t command(char a, char b) {
    return static_cast<uint16_t>(static_cast<uint8_t>(a) << 8 | static_cast<uint8_t>(b));
}

} // namespace

void TReportPageState::addImage(const uint8_t* data, int length) {
    QImage image;
    if (data && length > 0) image.loadFromData(data, length);
    images.push_back(std::move(image));
}

void interpretReportLine(QPainter& painter, TReportPageState& state, const char* line, int length,
                         const std::function<void()>& newPage) {
    if (const void* nul = std::memchr(line, 0, static_cast<size_t>(length)))
        length = static_cast<int>(static_cast<const char*>(nul) - line);
    // The server ends lines with a line feed alone; a carriage return left before it is no text.
    if (length > 0 && line[length - 1] == '\r') --length;
    if (length < 2) return;
    const QStringList f = toQString(line, length).split(QLatin1Char('\t'));
    if (f[0].size() != 2) return;
    const auto has = [&](int fields) { return f.size() >= fields; };
    switch (command(static_cast<char>(f[0][0].unicode()), static_cast<char>(f[0][1].unicode()))) {
    case command('S', 'Y'):
        if (has(4)) painter.drawText(toInt(f[1]), toInt(f[2]), f[3]);
        break;
    case command('F', 'T'):
        if (has(6)) {
            const int points = toShort(f[4]);
            useBuiltinFontFamily(f[5]);
            QFont font(f[5], points > 0 ? points : 12);
            font.setItalic(toShort(f[1]) != 0);
            font.setWeight(toShort(f[2]) != 0 ? QFont::Bold : QFont::Normal);
            font.setUnderline(toShort(f[3]) != 0);
            painter.setFont(font);
        }
        break;
    case command('B', 'P'):
        if (state.firstPage)
            state.firstPage = false;
        else if (newPage)
            newPage();
        break;
    case command('D', 'L'):
        if (has(5)) painter.drawLine(toInt(f[1]), toInt(f[2]), toInt(f[3]), toInt(f[4]));
        break;
    case command('P', 'N'):
        if (has(4))
            painter.setPen(QPen(QBrush(colour(f[1])), toInt(f[2]), penStyle(toShort(f[3])), Qt::SquareCap,
                                Qt::BevelJoin));
        break;
    case command('B', 'R'):
        if (has(3)) painter.setBrush(QBrush(colour(f[1]), brushStyle(toShort(f[2]))));
        break;
    case command('R', 'T'):
        if (has(5)) painter.drawRect(outline(toInt(f[1]), toInt(f[2]), toInt(f[3]), toInt(f[4])));
        break;
    case command('F', 'R'):
        if (has(7)) {
            const int x = toInt(f[1]), y = toInt(f[2]), width = toInt(f[3]), height = toInt(f[4]);
            if (width < 2)
                painter.drawLine(x, y, x, y + height);
            else
                painter.fillRect(corners(x, y, width, height),
                                 QBrush(colour(f[5]), brushStyle(toShort(f[6]))));
        }
        break;
    case command('E', 'L'):
        if (has(5)) painter.drawEllipse(outline(toInt(f[1]), toInt(f[2]), toInt(f[3]), toInt(f[4])));
        break;
    case command('R', 'R'):
        if (has(7)) {
            const QRect r(toInt(f[1]), toInt(f[2]), toInt(f[3]), toInt(f[4]));
            const int xr = toInt(f[5]), yr = toInt(f[6]);
            if (xr <= 0 || yr <= 0)
                painter.drawRect(r);
            else
                painter.drawRoundedRect(r, xr, yr, Qt::RelativeSize);
        }
        break;
    case command('A', 'R'):
        if (has(7))
            painter.drawArc(QRect(toInt(f[1]), toInt(f[2]), toInt(f[3]), toInt(f[4])), toInt(f[5]),
                            toInt(f[6]));
        break;
    case command('I', 'M'):
        if (has(6)) {
            const int n = toInt(f[3]);
            if (n < 0 || n >= static_cast<int>(state.images.size()) || state.images[n].isNull()) break;
            const int width = toInt(f[4]), height = toInt(f[5]);
            const QImage& image = state.images[n];
            if (width != 0 && height != 0)
                painter.drawImage(toInt(f[1]), toInt(f[2]),
                                  image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            else
                painter.drawImage(toInt(f[1]), toInt(f[2]), image);
        }
        break;
    default:
        break;
    }
}

void interpretReportBlock(QPainter& painter, TReportPageState& state, const uint8_t* data, int length,
                          const std::function<void()>& newPage) {
    const char* text = reinterpret_cast<const char*>(data);
    int start = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] != '\n') continue;
        interpretReportLine(painter, state, text + start, i - start, newPage);
        start = i + 1;
    }
}
