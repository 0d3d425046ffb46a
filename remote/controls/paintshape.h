#pragma once
// The shapes of the paint panel and the texts the server describes them with.
//
// A shape record is a run of KEY=VALUE items, each closed by ';' (text after the last ';' is not
// read); keys are read without regard to case, values exactly as sent. The record fills a fixed
// set of attribute slots, and the builder of the shape's type turns them into a TPaintShape: an
// outline in shape-local coordinates placed at (left, top), its pen, fills, text and flags.
// Everything here reads forgivingly: a malformed number is 0, a bad colour an invalid colour; only
// an unknown type builds nothing.
#include <QBrush>
#include <QFont>
#include <QGradient>
#include <QPainterPath>
#include <QPen>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

// The keys a record may name, one attribute slot each.
enum class PaintKey {
    Id, Type, Left, Top, Width, Height, Gradient, GradientHover, ToolTip, PenWidth, PenColor, CanMove, CanMark,
    IsContainer, Text, Font, Large, FromLeft, FromTop, ToLeft, ToTop, StartAngle, SweepLength, Polygon, ImageFile,
    CanDeform, TextIsHint, IsBlinker, Rotate, CrossColor, CrossPosition,
    Count
};

// Number readings of the record texts: empty or malformed reads as 0.
int32_t paintInteger(QStringView text);
double paintReal(QStringView text);
inline bool paintFlag(QStringView text) { return paintInteger(text) != 0; }
// The integer part of a coordinate, held within ±1e9 (so that it stays a valid integer).
int32_t paintTruncated(double v);

// The attribute slots of one record, one per key; a key the record does not name is empty.
class TPaintRecord {
public:
    // Empties every slot, then reads the record's items into them.
    void parse(QStringView record);
    const QString& operator[](PaintKey key) const { return m_slots[size_t(key)]; }
    void set(PaintKey key, const QString& value) { m_slots[size_t(key)] = value; }
    int32_t integer(PaintKey key) const { return paintInteger((*this)[key]); }
    double real(PaintKey key) const { return paintReal((*this)[key]); }
    bool flag(PaintKey key) const { return paintFlag((*this)[key]); }
    // The slot of an upper-case key, or none.
    static std::optional<PaintKey> keyOf(QStringView upperKey);

private:
    std::array<QString, size_t(PaintKey::Count)> m_slots;
};

// "#RRGGBB" optionally followed by an opacity (a real, truncated and clamped to 0..255).
QColor paintColor(QStringView text);
// kind,x1,y1,x2,y2,stop1,colour1,stop2,colour2,stop3,colour3: kind 1 linear from (x1, y1) to
// (x2, y2), anything else radial about (x1, y1) with radius x2. Always a gradient, stops or not.
QGradient paintGradient(QStringView text);

struct PaintFont {
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
};
// family,size,bold,italic,alignment (1 left, 2 right, 3 centre; anything else, or fewer items,
// left). A missing or non-positive size is 8 points; bold is weight 75, not bold is light.
PaintFont paintFont(QStringView text);

// One panel command ("CROSS_COLOR=...", "CROSS_POSITION=...", "ANTI_ALIAS=..."), key exact.
struct PaintCommand {
    enum Kind { None, CrossColor, CrossPosition, AntiAlias } kind = None;
    QString value;
};
PaintCommand paintCommand(QStringView text);

// The outlines of the geometric types, in shape-local coordinates.
QPainterPath roundedBarPath(double width, double height);
QPainterPath piePath(double width, double height, double startAngle, double sweep);
QPainterPath polygonPath(QStringView vertices);
QPainterPath thickLinePath(QPointF from, QPointF to, double thickness);

enum PaintType { PaintRect = 1, PaintRoundedBar, PaintEllipse, PaintPie, PaintPolygon, PaintThickLine, PaintText, PaintImage, PaintLine };

struct TPaintShape {
    std::optional<QGradient> fill;
    std::optional<QGradient> hoverFill;
    int32_t id = 0;
    int32_t type = 0;
    int32_t startContainer = -1;  // list position of the container a drag began in
    bool canMove = false;
    bool canMark = false;
    bool canDeform = false;
    bool isContainer = false;
    bool hovered = false;
    int imageIndex = -1;
    QPen pen;
    float rotation = 0;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    QFont font;
    QString text;
    QRect textRect;
    Qt::Alignment alignment = Qt::AlignLeft;
    QPen boxPen;
    QBrush boxBrush;
    bool hint = false;
    QPainterPath outline;
    QString toolTip;
    double left = 0;
    double top = 0;
    bool visible = true;
    int state = 1;  // 1 normal, 2 marked

    // Invisible shapes are never hit.
    bool contains(QPointF canvasPoint) const {
        return visible && outline.contains(canvasPoint - QPointF(left, top));
    }
    // Moves the origin by (dx, dy); a text shape's rectangle follows to the integer position.
    void moveBy(double dx, double dy);
};

// What the builders take from the panel: its two box pen and brush pairs, and the image loader
// (the resolved file name in, the image's position in the panel's list out).
struct PaintBuildContext {
    QPen hintPen, plainPen;
    QBrush hintBrush, plainBrush;
    std::function<int(const QString& file)> loadImage;
};

// Builds the shape of the record's type (the record's LEFT/TOP and WIDTH may be rewritten on the
// way, as the builders do); null for an unknown type.
std::unique_ptr<TPaintShape> buildPaintShape(TPaintRecord& record, const PaintBuildContext& context);

// The file an IMAGE-FILE names: "ruz:" stands for the client's temporary folder; any other name is
// a server path.
QString paintImageFile(const QString& name);
