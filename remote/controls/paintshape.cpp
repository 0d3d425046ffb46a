#include "remote/controls/paintshape.h"

#include "lib_base/clientutils.h"
#include "platform/serverpath.h"
#include "remote/app/builtinfonts.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

// Coordinates far outside any canvas are held to this size, so that every integer part taken of
// them stays a valid integer.
constexpr double kLargest = 1e9;

struct KeyName {
    const char* name;
    PaintKey key;
};

constexpr KeyName kKeys[] = {
    {"ID", PaintKey::Id}, {"TYPE", PaintKey::Type}, {"LEFT", PaintKey::Left}, {"TOP", PaintKey::Top},
    {"WIDTH", PaintKey::Width}, {"HEIGHT", PaintKey::Height}, {"GRADIENT", PaintKey::Gradient},
    {"GRADIENT-HOVER", PaintKey::GradientHover}, {"TOOLTIP", PaintKey::ToolTip}, {"PEN-WIDTH", PaintKey::PenWidth},
    {"PEN-COLOR", PaintKey::PenColor}, {"CAN-MOVE", PaintKey::CanMove}, {"CAN-MARK", PaintKey::CanMark},
    {"IS-CONTAINER", PaintKey::IsContainer}, {"TEXT", PaintKey::Text}, {"FONT", PaintKey::Font},
    {"LARGE", PaintKey::Large}, {"FROM-LEFT", PaintKey::FromLeft}, {"FROM-TOP", PaintKey::FromTop},
    {"TO-LEFT", PaintKey::ToLeft}, {"TO-TOP", PaintKey::ToTop}, {"START-ANGLE", PaintKey::StartAngle},
    {"SWEEP-LENGTH", PaintKey::SweepLength}, {"POLYGON", PaintKey::Polygon}, {"IMAGE-FILE", PaintKey::ImageFile},
    {"CAN-DEFORM", PaintKey::CanDeform}, {"TEXT-IS-HINT", PaintKey::TextIsHint}, {"IS-BLINKER", PaintKey::IsBlinker},
    {"ROTATE", PaintKey::Rotate}, {"CROSS_COLOR", PaintKey::CrossColor}, {"CROSS_POSITION", PaintKey::CrossPosition},
};
static_assert(std::size(kKeys) == size_t(PaintKey::Count));

QString lineBreaks(QString text) { return text.replace(QLatin1Char('|'), QLatin1Char('\n')); }

}  // namespace

int32_t paintTruncated(double v) { return int32_t(std::clamp(v, -kLargest, kLargest)); }

int32_t paintInteger(QStringView text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}

double paintReal(QStringView text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return 0;
    return std::clamp(v, -kLargest, kLargest);
}

std::optional<PaintKey> TPaintRecord::keyOf(QStringView upperKey) {
    for (const KeyName& k : kKeys)
        if (upperKey == QLatin1String(k.name)) return k.key;
    return std::nullopt;
}

void TPaintRecord::parse(QStringView record) {
    for (QString& slot : m_slots) slot.clear();
    qsizetype from = 0;
    for (qsizetype end = record.indexOf(QLatin1Char(';')); end >= 0; end = record.indexOf(QLatin1Char(';'), from)) {
        const QStringView item = record.sliced(from, end - from);
        from = end + 1;
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        if (auto key = keyOf(item.first(eq).toString().toUpper())) m_slots[size_t(*key)] = item.sliced(eq + 1).toString();
    }
}

QColor paintColor(QStringView text) {
    QColor c(text.first(std::min<qsizetype>(text.size(), 7)).toString());
    if (text.size() > 7 && c.isValid()) c.setAlpha(std::clamp(paintTruncated(paintReal(text.sliced(7))), 0, 255));
    return c;
}

QGradient paintGradient(QStringView text) {
    const QList<QStringView> items = text.split(QLatin1Char(','));
    auto item = [&](int i) { return i < items.size() ? items[i] : QStringView(); };
    auto integer = [&](int i) { return paintInteger(item(i)); };
    auto stop = [&](int i) { return i < items.size() ? paintReal(items[i]) : -1.0; };
    QGradient g = integer(0) == 1 ? QGradient(QLinearGradient(integer(1), integer(2), integer(3), integer(4)))
                                  : QGradient(QRadialGradient(QPointF(integer(1), integer(2)), integer(3)));
    // The gradient takes stops between 0 and 1 only; the others are left out (the toolkit would
    // refuse them with a warning).
    auto setStop = [&](double at, int colour) {
        if (at >= 0 && at <= 1) g.setColorAt(at, paintColor(item(colour)));
    };
    setStop(stop(5), 6);
    if (stop(7) != -1) setStop(stop(7), 8);
    if (stop(9) != -1) setStop(stop(9), 10);
    return g;
}

PaintFont paintFont(QStringView text) {
    const QList<QStringView> items = text.split(QLatin1Char(','));
    auto item = [&](int i) { return i < items.size() ? items[i] : QStringView(); };
    int size = paintInteger(item(1));
    if (size <= 0) size = 8;
    PaintFont out;
    useBuiltinFontFamily(item(0).toString());
    out.font = QFont(item(0).toString(), size, paintFlag(item(2)) ? QFont::Bold : QFont::Light, paintFlag(item(3)));
    if (items.size() >= 5) {
        switch (paintInteger(items[4])) {
        case 2: out.alignment = Qt::AlignRight; break;
        case 3: out.alignment = Qt::AlignHCenter; break;
        default: break;
        }
    }
    return out;
}

PaintCommand paintCommand(QStringView text) {
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    const QStringView key = eq < 0 ? text : text.first(eq);
    PaintCommand c;
    c.value = eq < 0 ? QString() : text.sliced(eq + 1).toString();
    if (key == QLatin1String("CROSS_COLOR")) c.kind = PaintCommand::CrossColor;
    else if (key == QLatin1String("CROSS_POSITION")) c.kind = PaintCommand::CrossPosition;
    else if (key == QLatin1String("ANTI_ALIAS")) c.kind = PaintCommand::AntiAlias;
    return c;
}

QPainterPath roundedBarPath(double width, double height) {
    const int w = paintTruncated(width), h = paintTruncated(height);
    const int r = std::min(w, h) / 2, d = 2 * r;
    // The right-hand squares stand at w - 1, the lower ones at h: the bar's look on the server's side.
    QPainterPath p;
    p.moveTo(w - 1, r);
    p.arcTo(QRectF(w - 1 - d, 0, d, d), 0, 90);
    p.arcTo(QRectF(0, 0, d, d), 90, 90);
    p.arcTo(QRectF(0, h - d, d, d), 180, 90);
    p.arcTo(QRectF(w - 1 - d, h - d, d, d), 270, 90);
    p.closeSubpath();
    return p;
}

QPainterPath piePath(double width, double height, double startAngle, double sweep) {
    QPainterPath p;
    p.moveTo(paintTruncated(width * 0.5), paintTruncated(height * 0.5));
    p.arcTo(QRectF(0, 0, width, height), startAngle, sweep);
    p.closeSubpath();
    return p;
}

QPainterPath polygonPath(QStringView vertices) {
    QPolygonF polygon;
    for (QStringView item : vertices.split(QLatin1Char(','))) {
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        const QStringView x = colon < 0 ? item : item.first(colon);
        const QStringView y = colon < 0 ? item : item.sliced(colon + 1);
        polygon << QPointF(paintTruncated(paintReal(x)), paintTruncated(paintReal(y)));
    }
    QPainterPath p;
    p.addPolygon(polygon);
    p.closeSubpath();
    return p;
}

QPainterPath thickLinePath(QPointF from, QPointF to, double thickness) {
    QPainterPath line(from);
    line.lineTo(to);
    QPainterPathStroker stroker;
    stroker.setWidth(thickness);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    return stroker.createStroke(line);
}

void TPaintShape::moveBy(double dx, double dy) {
    left = std::clamp(left + dx, -kLargest, kLargest);
    top = std::clamp(top + dy, -kLargest, kLargest);
    if (type == PaintText) textRect.moveTopLeft(QPoint(paintTruncated(left), paintTruncated(top)));
}

QString paintImageFile(const QString& name) {
    if (name.contains(QLatin1String("ruz:"))) {
        QString local = name;
        return local.replace(QLatin1String("ruz:"), QString::fromStdString(getTempDir()));
    }
    return QString::fromStdString(platform::mapServerPath(name.toStdString()).path);
}

std::unique_ptr<TPaintShape> buildPaintShape(TPaintRecord& rec, const PaintBuildContext& context) {
    const int32_t type = rec.integer(PaintKey::Type);
    if (type < PaintRect || type > PaintLine) return nullptr;
    auto shape = std::make_unique<TPaintShape>();
    TPaintShape& s = *shape;
    // Polygons and lines carry absolute coordinates: their origin is the canvas's.
    if (type == PaintPolygon || type == PaintThickLine || type == PaintLine) {
        rec.set(PaintKey::Left, QStringLiteral("0"));
        rec.set(PaintKey::Top, QStringLiteral("0"));
    }
    s.font = QFont(QStringLiteral("arial"), 8);
    if (type == PaintText) {
        const PaintFont f = paintFont(rec[PaintKey::Font]);
        s.font = f.font;
        s.alignment = f.alignment;
        s.text = lineBreaks(rec[PaintKey::Text]);
        if (rec.integer(PaintKey::Width) == 0 && f.alignment == Qt::AlignLeft) {
            const QFontMetrics metrics(s.font);
            int widest = 0;
            for (const QString& line : rec[PaintKey::Text].split(QLatin1Char('|')))
                widest = std::max(widest, metrics.horizontalAdvance(line));
            rec.set(PaintKey::Width, QString::number(widest + 2));
        }
    }
    const double w = rec.real(PaintKey::Width), h = rec.real(PaintKey::Height);
    switch (type) {
    case PaintRect:
    case PaintImage: s.outline.addRect(0, 0, w, h); break;
    case PaintRoundedBar: s.outline = roundedBarPath(w, h); break;
    case PaintEllipse: s.outline.addEllipse(0, 0, w, h); break;
    case PaintPie: s.outline = piePath(w, h, rec.real(PaintKey::StartAngle), rec.real(PaintKey::SweepLength)); break;
    case PaintPolygon: s.outline = polygonPath(rec[PaintKey::Polygon]); break;
    case PaintThickLine:
        s.outline = thickLinePath(QPointF(rec.real(PaintKey::FromLeft), rec.real(PaintKey::FromTop)),
                                  QPointF(rec.real(PaintKey::ToLeft), rec.real(PaintKey::ToTop)), rec.real(PaintKey::Large));
        break;
    case PaintText: s.outline.addRect(0, 0, w + 2, h); break;
    case PaintLine:
        s.outline.moveTo(rec.real(PaintKey::FromLeft), rec.real(PaintKey::FromTop));
        s.outline.lineTo(rec.real(PaintKey::ToLeft), rec.real(PaintKey::ToTop));
        break;
    }
    if (type != PaintImage) {
        const QString& hover = rec[PaintKey::GradientHover];
        s.fill = paintGradient(rec[PaintKey::Gradient]);
        s.hoverFill = paintGradient(hover.isEmpty() ? rec[PaintKey::Gradient] : hover);
    }
    s.id = rec.integer(PaintKey::Id);
    s.type = type;
    s.left = rec.real(PaintKey::Left);
    s.top = rec.real(PaintKey::Top);
    s.canMove = rec.flag(PaintKey::CanMove);
    s.canMark = rec.flag(PaintKey::CanMark);
    s.canDeform = rec.flag(PaintKey::CanDeform);
    s.isContainer = rec.flag(PaintKey::IsContainer);
    s.rotation = float(rec.real(PaintKey::Rotate));
    if (s.rotation != 0) s.canMove = false;
    s.toolTip = lineBreaks(rec[PaintKey::ToolTip]);
    // The outline is drawn only for a pen width written as a whole non-zero number.
    const double penWidth = rec.real(PaintKey::PenWidth);
    s.pen = QPen(QBrush(paintColor(rec[PaintKey::PenColor])), std::max(penWidth, 0.0),
                 rec.integer(PaintKey::PenWidth) != 0 ? Qt::SolidLine : Qt::NoPen, Qt::FlatCap, Qt::MiterJoin);
    s.hint = rec.flag(PaintKey::TextIsHint);
    if (type == PaintText)
        s.textRect = QRect(paintTruncated(s.left) + (s.hint ? 2 : 0), paintTruncated(s.top), paintTruncated(rec.real(PaintKey::Width)),
                           paintTruncated(h));
    s.boxPen = s.hint ? context.hintPen : context.plainPen;
    s.boxBrush = s.hint ? context.hintBrush : context.plainBrush;
    if (type == PaintImage && context.loadImage) s.imageIndex = context.loadImage(paintImageFile(rec[PaintKey::ImageFile]));
    return shape;
}
