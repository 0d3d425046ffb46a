#pragma once
// The colour picker: QtColorTriangle (a hue ring around a saturation/value triangle), the frame
// TColorTriangle that puts red, green and blue spin boxes, the initial and current colour swatches
// and the initial colour's value label beside it, and its hook. The picker sends nothing on its
// own: the server asks for the colour.
#include "remote/hooks/controlhook.h"

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class QSpinBox;

// The triangle's pure-hue corner points at the hue's angle on the ring; the black and white
// corners follow 120 and 240 degrees later. The colour keeps exactly what it was given (a grey
// keeps the hue the triangle shows).
class QtColorTriangle : public QWidget {
    Q_OBJECT
public:
    explicit QtColorTriangle(QWidget* parent = nullptr);

    // The largest side the triangle takes (a 4K screen is 2,160 pixels high). Its picture is worked
    // out pixel by pixel on every change of hue or size, into an image of its size: a triangle of
    // 32,767 pixels a side took a 4 GiB image and minutes of the session's thread.
    static constexpr int kMaxSide = 2048;

    QColor color() const { return m_color; }
    QSize sizeHint() const override { return {150, 150}; }

    // Geometry of the current size (widget coordinates), for drawing, picking and tests.
    QPointF centre() const;
    qreal outerRadius() const;
    qreal innerRadius() const; // the ring's inner edge
    // The triangle's corners: pure hue, black, white.
    void corners(QPointF& hue, QPointF& black, QPointF& white) const;
    // Where the current saturation and value sit in the triangle.
    QPointF markerPosition() const;

public slots:
    // Emits colorChanged when the colour differs; an invalid colour changes nothing.
    void setColor(const QColor& colour);

signals:
    void colorChanged(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Drag { None, Hue, Triangle };
    void pick(const QPointF& point);
    void pickHue(const QPointF& point);
    void pickTriangle(const QPointF& point);
    void changeTo(const QColor& colour);
    // Saturation and value at a point (clamped into the triangle).
    void saturationValueAt(const QPointF& point, qreal& s, qreal& v) const;
    void drawTriangle();

    QColor m_color;
    qreal m_hue = 0; // degrees
    qreal m_saturation = 0;
    qreal m_value = 0;
    Drag m_drag = Drag::None;
    QImage m_triangle; // the triangle drawn for the current hue and size
    qreal m_triangleHue = -1;
};

class TColorTriangle : public QFrame {
    Q_OBJECT
public:
    explicit TColorTriangle(QWidget* parent);

    QtColorTriangle* triangle() const { return m_triangle; }
    QSpinBox* red() const { return m_red; }
    QSpinBox* green() const { return m_green; }
    QSpinBox* blue() const { return m_blue; }
    QFrame* currentSwatch() const { return m_current; }
    QFrame* initialSwatch() const { return m_initial; }
    QLabel* valueLabel() const { return m_label; }
    // Triangle, both swatches and the value label.
    void setInitialColor(const QColor& colour);
    // The triangle and the current swatch.
    void takeColor(const QColor& colour);
    // A swatch's colour.
    static QColor swatchColor(const QFrame* swatch);

public slots:
    void setColor(const QColor& colour);
    void setRed(int);
    void setGreen(int);
    void setBlue(int);

private:
    void spinChanged();
    static void fill(QFrame* swatch, const QColor& colour);

    QtColorTriangle* m_triangle;
    QSpinBox* m_red;
    QSpinBox* m_green;
    QSpinBox* m_blue;
    QFrame* m_current;
    QFrame* m_initial;
    QLabel* m_label;
};

// TColorTriangleHook (ZR_CREATECOLORTRIANGLE).
class TColorTriangleHook : public TControlHook {
    Q_OBJECT
public:
    TColorTriangleHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
        : TControlHook(id, parentHook, session) {}

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;

    TColorTriangle* picker() const { return m_picker.data(); }

private:
    QPointer<TColorTriangle> m_picker;
};
