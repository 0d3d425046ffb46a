#include "remote/entry/colortriangle.h"

#include "lib_base/bounds.h"
#include "remote/messages/all_messages.h"

#include <QConicalGradient>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr qreal kPi = 3.14159265358979323846;

QPointF onCircle(const QPointF& centre, qreal radius, qreal degrees) {
    const qreal a = degrees * kPi / 180.0;
    return centre + QPointF(radius * std::cos(a), -radius * std::sin(a));
}

qreal cross(const QPointF& a, const QPointF& b) {
    return a.x() * b.y() - a.y() * b.x();
}

// The point `p` as a * (white - black) + b * (hue - white) from the black corner: a is the value,
// b / a the saturation. False when the corners do not span a triangle (a widget without size).
bool triangleCoordinates(const QPointF& p, const QPointF& hue, const QPointF& black, const QPointF& white,
                         qreal& a, qreal& b) {
    const QPointF d = p - black, e1 = white - black, e2 = hue - white;
    const qreal det = cross(e1, e2);
    if (std::abs(det) < 1e-9) return false;
    a = cross(d, e2) / det;
    b = cross(e1, d) / det;
    return true;
}

} // namespace

// ---- the triangle ----

QtColorTriangle::QtColorTriangle(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A picker laid out larger (its own bounds) leaves room around the triangle instead.
    setMaximumSize(kMaxSide, kMaxSide);
    setColor(QColor(255, 0, 0));
}

QPointF QtColorTriangle::centre() const {
    return QPointF(width() / 2.0, height() / 2.0);
}

qreal QtColorTriangle::outerRadius() const {
    return std::max<qreal>(0, std::min(width(), height()) / 2.0 - 1);
}

qreal QtColorTriangle::innerRadius() const {
    const qreal outer = outerRadius();
    return std::max<qreal>(0, outer - std::max<qreal>(4, outer / 6));
}

void QtColorTriangle::corners(QPointF& hue, QPointF& black, QPointF& white) const {
    const qreal r = std::max<qreal>(0, innerRadius() - 2);
    hue = onCircle(centre(), r, m_hue);
    black = onCircle(centre(), r, m_hue + 120);
    white = onCircle(centre(), r, m_hue + 240);
}

QPointF QtColorTriangle::markerPosition() const {
    QPointF h, b, w;
    corners(h, b, w);
    return b + m_value * ((w + m_saturation * (h - w)) - b);
}

void QtColorTriangle::setColor(const QColor& colour) {
    if (!colour.isValid() || colour.rgba() == m_color.rgba()) return;
    float h = 0, s = 0, v = 0;
    colour.getHsvF(&h, &s, &v);
    if (h >= 0) m_hue = h * 360.0; // a grey has no hue: the triangle keeps its own
    m_saturation = s;
    m_value = v;
    m_color = colour.toRgb();
    update();
    emit colorChanged(m_color);
}

void QtColorTriangle::changeTo(const QColor& colour) {
    if (colour.rgba() == m_color.rgba()) {
        update(); // the marker moved within one colour
        return;
    }
    m_color = colour.toRgb();
    update();
    emit colorChanged(m_color);
}

void QtColorTriangle::saturationValueAt(const QPointF& point, qreal& s, qreal& v) const {
    QPointF h, b, w;
    corners(h, b, w);
    qreal a = 0, c = 0;
    if (!triangleCoordinates(point, h, b, w, a, c)) {
        s = v = 0;
        return;
    }
    a = std::clamp<qreal>(a, 0, 1);
    c = std::clamp<qreal>(c, 0, a);
    v = a;
    s = a > 0 ? c / a : 0;
}

void QtColorTriangle::pickHue(const QPointF& point) {
    const QPointF d = point - centre();
    qreal angle = std::atan2(-d.y(), d.x()) * 180.0 / kPi;
    if (angle < 0) angle += 360.0;
    m_hue = angle >= 360.0 ? 0 : angle;
    changeTo(QColor::fromHsvF(float(m_hue / 360.0), float(m_saturation), float(m_value)));
}

void QtColorTriangle::pickTriangle(const QPointF& point) {
    saturationValueAt(point, m_saturation, m_value);
    changeTo(QColor::fromHsvF(float(m_hue / 360.0), float(m_saturation), float(m_value)));
}

void QtColorTriangle::pick(const QPointF& point) {
    if (m_drag == Drag::Hue)
        pickHue(point);
    else if (m_drag == Drag::Triangle)
        pickTriangle(point);
}

void QtColorTriangle::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    const QPointF p = e->position();
    const QPointF d = p - centre();
    const qreal distance = std::hypot(d.x(), d.y());
    QPointF h, b, w;
    corners(h, b, w);
    qreal a = 0, c = 0;
    const bool inside = triangleCoordinates(p, h, b, w, a, c) && a >= 0 && a <= 1 && c >= 0 && c <= a;
    if (distance >= innerRadius() && distance <= outerRadius())
        m_drag = Drag::Hue;
    else if (inside)
        m_drag = Drag::Triangle;
    else
        m_drag = Drag::None;
    pick(p);
}

void QtColorTriangle::mouseMoveEvent(QMouseEvent* e) {
    if (m_drag != Drag::None) pick(e->position());
}

void QtColorTriangle::mouseReleaseEvent(QMouseEvent* e) {
    if (m_drag != Drag::None) pick(e->position());
    m_drag = Drag::None;
}

void QtColorTriangle::resizeEvent(QResizeEvent* e) {
    m_triangleHue = -1;
    QWidget::resizeEvent(e);
}

void QtColorTriangle::drawTriangle() {
    m_triangle = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    m_triangle.fill(Qt::transparent);
    m_triangleHue = m_hue;
    QPointF h, b, w;
    corners(h, b, w);
    const int top = std::max(0, int(std::floor(std::min({h.y(), b.y(), w.y()}))));
    const int bottom = std::min(height() - 1, int(std::ceil(std::max({h.y(), b.y(), w.y()}))));
    const int left = std::max(0, int(std::floor(std::min({h.x(), b.x(), w.x()}))));
    const int right = std::min(width() - 1, int(std::ceil(std::max({h.x(), b.x(), w.x()}))));
    const float hue = float(m_hue / 360.0);
    for (int y = top; y <= bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_triangle.scanLine(y));
        for (int x = left; x <= right; ++x) {
            qreal a = 0, c = 0;
            if (!triangleCoordinates(QPointF(x + 0.5, y + 0.5), h, b, w, a, c)) continue;
            if (a < 0 || a > 1 || c < 0 || c > a) continue;
            line[x] = QColor::fromHsvF(hue, float(a > 0 ? c / a : 0), float(a)).rgba();
        }
    }
}

void QtColorTriangle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = centre();
    const qreal outer = outerRadius(), inner = innerRadius();
    if (outer <= 0) return;
    QConicalGradient ring(c, 0);
    for (int i = 0; i <= 6; ++i)
        ring.setColorAt(i / 6.0, QColor::fromHsvF(float(i % 6) / 6.0f, 1.0f, 1.0f));
    QPainterPath band;
    band.addEllipse(c, outer, outer);
    band.addEllipse(c, inner, inner);
    p.fillPath(band, ring);
    p.setPen(QPen(palette().color(QPalette::WindowText), 2));
    p.drawLine(onCircle(c, inner, m_hue), onCircle(c, outer, m_hue));
    if (m_triangleHue != m_hue || m_triangle.size() != size()) drawTriangle();
    p.drawImage(0, 0, m_triangle);
    const QPointF marker = markerPosition();
    p.setPen(QPen(m_value > 0.5 && m_saturation < 0.5 ? Qt::black : Qt::white, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(marker, 4, 4);
}

// ---- the picker frame ----

TColorTriangle::TColorTriangle(QWidget* parent)
    : QFrame(parent), m_triangle(new QtColorTriangle(this)), m_red(new QSpinBox(this)),
      m_green(new QSpinBox(this)), m_blue(new QSpinBox(this)), m_current(new QFrame(this)),
      m_initial(new QFrame(this)), m_label(new QLabel(this)) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* left = new QVBoxLayout;
    left->setSpacing(5);
    m_triangle->setMinimumSize(50, 55);
    left->addWidget(m_triangle);
    outer->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* names = new QHBoxLayout;
    for (const char* name : {"(R)Vermelho", "(G)Verde", "(B)Azul"})
        names->addWidget(new QLabel(QString::fromLatin1(name), this));
    right->addLayout(names);
    auto* spins = new QHBoxLayout;
    spins->setSpacing(5);
    for (QSpinBox* s : {m_red, m_green, m_blue}) {
        s->setRange(0, 255);
        spins->addWidget(s);
    }
    right->addLayout(spins);
    auto* swatches = new QHBoxLayout;
    swatches->setSpacing(5);
    for (QFrame* s : {m_initial, m_current}) {
        s->setMinimumSize(80, 80);
        s->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        s->setAutoFillBackground(true);
        swatches->addWidget(s);
    }
    right->addLayout(swatches);
    auto* value = new QHBoxLayout;
    value->addWidget(m_label);
    right->addLayout(value);
    outer->addLayout(right);

    const QColor start = m_triangle->color();
    setColor(start);
    fill(m_initial, start);
    connect(m_red, &QSpinBox::valueChanged, this, &TColorTriangle::setRed);
    connect(m_green, &QSpinBox::valueChanged, this, &TColorTriangle::setGreen);
    connect(m_blue, &QSpinBox::valueChanged, this, &TColorTriangle::setBlue);
    connect(m_triangle, &QtColorTriangle::colorChanged, this, &TColorTriangle::setColor);
}

void TColorTriangle::fill(QFrame* swatch, const QColor& colour) {
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, colour);
    swatch->setPalette(p);
}

QColor TColorTriangle::swatchColor(const QFrame* swatch) {
    return swatch->palette().color(QPalette::Window);
}

void TColorTriangle::setColor(const QColor& colour) {
    // The spin boxes follow the triangle without feeding the colour back.
    const QSignalBlocker r(m_red), g(m_green), b(m_blue);
    m_red->setValue(colour.red());
    m_green->setValue(colour.green());
    m_blue->setValue(colour.blue());
    fill(m_current, colour);
}

void TColorTriangle::spinChanged() {
    const QColor typed(m_red->value(), m_green->value(), m_blue->value());
    if (typed.rgba() != m_triangle->color().rgba()) m_triangle->setColor(typed);
}

void TColorTriangle::setRed(int) {
    spinChanged();
}
void TColorTriangle::setGreen(int) {
    spinChanged();
}
void TColorTriangle::setBlue(int) {
    spinChanged();
}

void TColorTriangle::takeColor(const QColor& colour) {
    m_triangle->setColor(colour);
    fill(m_current, m_triangle->color());
}

void TColorTriangle::setInitialColor(const QColor& colour) {
    takeColor(colour);
    const QColor c = m_triangle->color();
    fill(m_initial, c);
    m_label->setText(QStringLiteral(" R = %1 G = %2 B = %3").arg(c.red()).arg(c.green()).arg(c.blue()));
}

// ---- the hook ----

QWidget* TColorTriangleHook::createWidget() {
    auto* picker = new TColorTriangle(containerWidget());
    m_picker = picker;
    return picker;
}

void TColorTriangleHook::ExecMessage(TReceiveMessage* message) {
    TColorTriangle* picker = m_picker.data();
    switch (message->code) {
    case MESSAGE_ZR_SETCOLOR::Code:
        if (picker)
            picker->takeColor(protocolColorToQColor(static_cast<MESSAGE_ZR_SETCOLOR*>(message)->color));
        return;
    case MESSAGE_ZR_CT_RETCOLOR::Code:
        static_cast<MESSAGE_ZR_CT_RETCOLOR*>(message)->color =
            picker ? colorToProtocolColor(picker->triangle()->color()) : 0;
        return;
    case MESSAGE_ZR_CT_SETCOLORINI::Code:
        if (picker)
            picker->setInitialColor(
                protocolColorToQColor(static_cast<MESSAGE_ZR_CT_SETCOLORINI*>(message)->color));
        return;
    case MESSAGE_ZR_CT_SETSIZETRIANGLE::Code: {
        auto* m = static_cast<MESSAGE_ZR_CT_SETSIZETRIANGLE*>(message);
        auto side = [](int32_t value, const char* what) {
            const int bounded = lfbounds::clampTo(value, 0, QtColorTriangle::kMaxSide);
            if (bounded != value) lfbounds::logBounded("TColorTriangleHook", what, value, bounded);
            return bounded;
        };
        if (picker)
            picker->triangle()->setFixedSize(side(m->width, "ZR_CT_SETSIZETRIANGLE width"),
                                             side(m->height, "ZR_CT_SETSIZETRIANGLE height"));
        return;
    }
    default:
        TControlHook::ExecMessage(message);
        return;
    }
}
