#pragma once
// The paint panel (ZR_CREATEPAINTPANEL): a canvas of shapes the server composes one record at a
// time (paintshape.h), moves, hides, blinks and recolours, and from which it hears where the user
// clicked, double-clicked, right-clicked or dropped a shape.
//
// Shapes are kept in drawing order (the last on top); a record whose id is already on the canvas
// becomes a part of that shape: drawn right after it, moved with it, and a click on it counts as
// a click on its owner. Movable shapes are dragged between container shapes; while one is held the
// rest of the scene is drawn once into a cache, so a drag step costs the same for any number of
// shapes, and the enclosing scroll area is told not to pan.
#include "remote/controls/paintshape.h"
#include "remote/hooks/controlhook.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TScrollArea;

class TPaintPanel : public QWidget {
    Q_OBJECT
public:
    using ShapeList = std::vector<std::unique_ptr<TPaintShape>>;

    explicit TPaintPanel(QWidget* parent);
    ~TPaintPanel() override;

    // One shape record: the panel's settings it carries, then the shape of its type.
    void addShape(const QString& record);
    void applyCommand(const QString& command);
    static QGradient parseGradient(const QString& text) { return paintGradient(text); }

    // List positions of the shape (containers last, parts for their owner) and of the container
    // under a canvas point; -1 for none.
    int shapeAt(QPoint p) const;
    int containerAt(QPoint p) const;

    // The last shape with that id, or null.
    TPaintShape* shapeById(int32_t id) const;
    void setShapePosition(int32_t id, int x, int y);
    void setShapeVisible(int32_t id, bool visible);
    void setImageSize(int32_t id, int width, int height);
    void removeShape(int32_t id);
    void clearAll();
    // Renders the scene unscaled and saves the region; a failure is logged (nobody is told).
    bool saveToPng(int x, int y, int width, int height, const QString& file);

    void setScale(double scale);
    double scale() const { return m_scale; }
    void setReleaseReporting(bool on) { m_releaseReporting = on; }
    void setTransparentExport(bool on) { m_transparentExport = on; }
    // 0 stops blinking and leaves the blinking shapes visible; any other interval, at least 500 ms.
    void setBlinking(int milliseconds);
    void insertBlinker(int32_t id);
    void deleteBlinker(int32_t id);
    void setCrossColor(const QString& colour);
    // Repaints; while a shape is held the picture of the rest is drawn again first.
    void sceneChanged();
    void setCrossMode(int mode) { m_crossMode = mode; }
    void setAntialiasing(bool on) { m_antialiasing = on; }

    const ShapeList& shapes() const { return m_shapes; }
    const ShapeList& parts() const { return m_parts; }
    const std::vector<int32_t>& blinkSet() const { return m_blinkSet; }
    const QTimer& blinkTimer() const { return m_blinkTimer; }
    const std::vector<QImage>& images() const { return m_images; }
    QPoint pressPosition() const { return m_pressPosition; }
    QPoint crossPosition() const { return m_crossPosition; }
    int crossMode() const { return m_crossMode; }
    bool hasCrossPen() const { return m_crossPen.has_value(); }
    QColor crossColor() const { return m_crossPen ? m_crossPen->color() : QColor(); }
    bool antialiasing() const { return m_antialiasing; }
    bool isDragging() const { return m_dragged != nullptr; }
    const TPaintShape* draggedShape() const { return m_dragged; }
    const TPaintShape* markedShape() const { return m_marked; }
    const TPaintShape* hoverShape() const { return m_hoverFill; }
    int dropContainer() const { return m_dropContainer; }

signals:
    void lclicked(zrint x, zrint y, zrint id, zrint extra);
    void rclicked(zrint x, zrint y, zrint id);
    void wclicked(zrint x, zrint y, zrint id, zrint extra);

public slots:
    void blinker();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    // A widget position on the canvas: divided by the scale when one is set.
    QPoint canvasPoint(QPointF widgetPosition) const;
    void hover(QPoint p);
    void leave();
    void dragTo(QPoint p);
    void endDrag();
    void tellScrollArea(bool held);
    TScrollArea* scrollArea() const;
    void drawShape(QPainter& painter, const TPaintShape& s) const;
    // Each visible shape and its parts; `skip` (the dragged shape) and its parts left out.
    void drawScene(QPainter& painter, const TPaintShape* skip) const;
    void drawWithParts(QPainter& painter, const TPaintShape& s) const;
    void applyScale(QPainter& painter) const;
    int positionOf(const TPaintShape* s) const;
    // Forgets references to a shape about to go (ending a drag of it).
    void forget(const TPaintShape* s);
    void addPart(std::unique_ptr<TPaintShape> part);
    // Takes every part with that id out of the parts list.
    void dropParts(int32_t id);
    const std::vector<TPaintShape*>* partsOf(int32_t id) const;
    PaintBuildContext buildContext();

    QTimer m_blinkTimer;
    bool m_blinkVisible = false;
    double m_scale = 0;
    bool m_transparentExport = false;
    bool m_releaseReporting = false;
    ShapeList m_shapes;
    ShapeList m_parts;
    // The parts by owner id, in parts-list order: drawing and dragging touch only the owner's.
    std::unordered_map<int32_t, std::vector<TPaintShape*>> m_partsById;
    // How many shapes of the list carry each id: a record with a new id (the rule) needs no search.
    std::unordered_map<int32_t, int> m_shapeIds;
    // What blinks, in the order it came, and the same ids for the look-up an add and a tick make
    // (thousands of blinkers cost each add and each tick no more than a few).
    std::vector<int32_t> m_blinkSet;
    std::unordered_set<int32_t> m_blinkIds;
    void addBlinker(int32_t id);
    std::vector<QImage> m_images;
    QPoint m_pressPosition;
    bool m_cachePending = false;
    int32_t m_draggedId = 0;
    int m_draggedPosition = -1;
    int m_dropContainer = -1;
    TPaintRecord m_record;
    QPen m_transparentPen{Qt::transparent};
    QBrush m_transparentBrush{Qt::transparent};
    QPen m_blackPen{Qt::black};
    QBrush m_whiteBrush{QColor(QStringLiteral("#FFFFFF"))};
    QPoint m_lastDrag;
    TPaintShape* m_dragged = nullptr;
    TPaintShape* m_marked = nullptr;
    TPaintShape* m_hoverFill = nullptr;
    QImage m_cache;
    std::optional<QPen> m_crossPen;
    int m_crossMode = 0;
    QPoint m_crossPosition;
    bool m_antialiasing = true;
};

class TPaintPanelHook : public TControlHook {
    Q_OBJECT
public:
    TPaintPanelHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    void connectSignals() override;
    // The panel reports its clicks through its own signals, which stay connected.
    void setHasSrvClick(bool on) override;
    TPaintPanel* panel() const { return qobject_cast<TPaintPanel*>(widget()); }

public slots:
    void lclick_pp(zrint x, zrint y, zrint id, zrint extra = -1);
    void rclick_pp(zrint x, zrint y, zrint id);
    void lclick(zrint x, zrint y, zrint id, zrint extra);

private:
    // Sends a report waiting, with the wait cursor and the focused value flushed first.
    void report(TSendMessage* message);
};

// Enters the paint panel hook in the component factory's table.
void registerPaintPanelHooks();
