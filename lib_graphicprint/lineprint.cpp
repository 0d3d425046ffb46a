#include "lib_graphicprint/lineprint.h"

#include <algorithm>
#include <cmath>

namespace lineprint {

namespace {
constexpr QChar kEsc(0x1B);
}

QString sequence(int code, int part) {
    QString s;
    s += kEsc;
    s += QChar(code);
    s += QChar(part);
    return s;
}

bool holds(const QString& text, int code, int part) {
    return text.contains(sequence(code, part));
}

QString fragment(const QString& text, int code, bool* found) {
    const QString open = sequence(code, 1);
    const qsizetype at = text.indexOf(open);
    if (found) *found = at >= 0;
    if (at < 0) return QString();
    const qsizetype from = at + open.size();
    const qsizetype end = text.indexOf(sequence(code, 2), from);
    return text.mid(from, end < 0 ? -1 : end - from);
}

QStringList fields(const QString& text) {
    QStringList out;
    const QString open = sequence(Field, 1), close = sequence(Field, 2);
    qsizetype at = text.indexOf(open);
    while (at >= 0) {
        const qsizetype from = at + open.size();
        const qsizetype end = text.indexOf(close, from);
        out << text.mid(from, end < 0 ? -1 : end - from);
        if (end < 0) break;
        at = text.indexOf(open, end + close.size());
    }
    return out;
}

QString parameterField(const QString& field) {
    const qsizetype mark = field.indexOf(QLatin1Char('?'));
    if (mark < 0) return field;
    QString s = field;
    s.remove(mark, 1);
    return s.trimmed() + QStringLiteral(" ?");
}

const Format& formatFor(const QString& name) {
    static const Format portrait132{6, 8, false, 0.13333, 135, 132};
    static const Format landscape220{7, 9, true, 0.11333, 225, 220};
    static const Format landscape132{7, 8, true, 0.11333, 135, 132};
    static const Format standard80{11, 11, false, 0.16, 82, 80};
    if (name == QLatin1String("132P")) return portrait132;
    if (name == QLatin1String("220L")) return landscape220;
    if (name == QLatin1String("132L")) return landscape132;
    return standard80;
}

Layout layoutFor(const Format& format, int vdpi, int hdpi, int resolution, int margin, const QRect& pageRect,
                 const QRect& paperRect) {
    Layout l;
    l.vdpi = vdpi;
    l.hdpi = hdpi;
    const int res = resolution > 0 ? resolution : 1;
    // 64-bit: a 1200-dpi page is tens of thousands of pixels, times the dpi.
    const long long unprintableTop = static_cast<long long>(pageRect.top() - paperRect.top()) * vdpi / res;
    l.topMargin = std::max(0, static_cast<int>((vdpi * 100 / 240) * 65 / 100 - unprintableTop));
    l.leftMargin = std::max(0, static_cast<int>(static_cast<long long>(hdpi) * margin * 60 / 240 * 65 / 100));
    l.lineHeight = static_cast<int>(std::floor(vdpi * format.lineFactor));
    const long long usable = static_cast<long long>(pageRect.width()) * hdpi / res - l.leftMargin;
    l.columnWidth = static_cast<int>(std::max(0LL, usable) / format.columnDivisor);
    l.totalWidth = l.columnWidth * format.columns;
    return l;
}

int ruleWidth(bool thick, int vdpi) {
    return ((thick ? 6 : 4) * vdpi / 240) * 65 / 100;
}

} // namespace lineprint
