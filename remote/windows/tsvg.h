#pragma once
// The two graphic controls. TSVG with TSVGHook (ZR_CREATESVG): a scrollable view of an SVG document
// whose text the server sends. TDrawer with TDrawerHook (ZR_CREATEDRAWER): a small paint canvas on
// which the user draws freehand, lines, rectangles, rounded rectangles and ellipses, or marks an
// area to crop; the server sets tool, colours, pen and font, adds text, loads, saves, clears,
// crops, pastes and undoes. The drawing reaches the server only through files it asks to save.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>

class QScrollArea;

class TSVG : public QWidget, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TSVG::clicked, hook, &TObjectHook::click, on);
    }
    bool linkRightClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TSVG::rclicked, hook, &TObjectHook::rclick, on);
    }
    explicit TSVG(QWidget* parent);
    // Shows the document in a new view; the previous view goes. Text Qt cannot parse shows an
    // empty view.
    void setDocument(const QByteArray& svg);
    QScrollArea* scrollArea() const { return m_scrollArea; }

signals:
    void clicked();
    void rclicked(zrint x, zrint y);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    QScrollArea* m_scrollArea;
};

class TSVGHook : public TControlHook {
    Q_OBJECT
public:
    TSVGHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    TSVG* svg() const { return qobject_cast<TSVG*>(widget()); }
};

class TDrawer : public QWidget, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkRightClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TDrawer::rclicked, hook, &TObjectHook::rclick, on);
    }
    enum Tool { Selection = 0, Line = 1, Freehand = 2, Ellipse = 3, Rectangle = 4, RoundedRectangle = 5 };
    explicit TDrawer(QWidget* parent);

    // The picture becomes its area (0, 0, width, height); an empty area keeps it whole. The widget
    // takes the size.
    // False (logged, nothing changed) for a canvas beyond the memory cap.
    bool resizeCanvas(int width, int height);
    bool loadImage(const QString& localPath);
    bool saveImage(const QString& localPath, const QByteArray& format);
    void clearImage();
    void undo();
    void crop();
    void paste();
    void addText(int x, int y, const QByteArray& text);
    void setTool(int tool);
    void setColors(const QColor& pen, const QColor& brush);
    void setPenWidth(int width) { m_penWidth = width; }
    void setTextFont(const QFont& font) { m_textFont = font; }

    const QPixmap& image() const { return m_image; }
    int tool() const { return m_tool; }
    int penWidth() const { return m_penWidth; }
    QColor penColor() const { return m_penColor; }
    QColor brushColor() const { return m_brushColor; }
    const QFont& textFont() const { return m_textFont; }
    bool hasSelection() const { return m_hasSelection; }
    QRect selection() const { return QRect(QPoint(m_x1, m_y1), QPoint(m_x2, m_y2)); }

signals:
    void lclicked(zrint x, zrint y);
    void rclicked(zrint x, zrint y);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void restoreUndo();  // image := undo image, at its size
    void dropSelection();
    QPen drawingPen() const;

    bool m_freehandActive = false;
    bool m_shapePending = false;
    bool m_hasSelection = false;
    int m_penWidth = 2;
    QColor m_penColor{255, 255, 0};
    QColor m_brushColor;  // invalid: no fill
    QPixmap m_image, m_dragBase, m_undoImage;
    int m_lastX = 0, m_lastY = 0;
    QFont m_textFont;
    int m_x1 = 0, m_y1 = 0, m_x2 = -1, m_y2 = -1;
    int m_tool = Freehand;
};

class TDrawerHook : public TControlHook {
    Q_OBJECT
public:
    TDrawerHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    void ExecMessage(TReceiveMessage* message) override;
    void setHasSrvClick(bool on) override;
    QWidget* createWidget() override;
    TDrawer* drawer() const { return qobject_cast<TDrawer*>(widget()); }
};

// The drawer's font from ZR_DRSETFONTTEXT: weight bold or normal, pixel size -size for size <= 0,
// else size * 72 / 90.
QFont drawerFont(const QString& family, int size, bool bold, bool italic, bool underline);
