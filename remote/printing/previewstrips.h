#pragma once
// The button strips both print previews put beside their scroll bars: maximize above the vertical
// bar, previous, go-to and next page below it, zoom in, the zoom box and zoom out right of the
// horizontal bar; 17-pixel buttons without keyboard focus, with built-in images and tool tips
// translated in the view's own context. Also the zoom box's arithmetic and the magnifier cursor.
#include <QObject>

class QAbstractScrollArea;
class QComboBox;
class QCursor;
class QPushButton;
class QWidget;

class TPreviewStrips : public QObject {
    Q_OBJECT
public:
    enum Button { Maximize = 1, NextPage = 2, PreviousPage = 3, GoToPage = 4 };
    static constexpr int MinZoom = 25, MaxZoom = 200, ZoomStep = 25;

    // The strips' widgets are made here and belong to `view` once attached; `context` is the
    // translation context of the tool tips.
    TPreviewStrips(QAbstractScrollArea* view, const char* context);

    // Adds the strips to the view's scroll bars.
    void attach();

    QPushButton* button(Button which) const;
    QPushButton* zoomInButton() const { return m_zoomIn; }
    QPushButton* zoomOutButton() const { return m_zoomOut; }
    QComboBox* zoomBox() const { return m_zoomBox; }
    bool isMaximized() const { return m_maximized; }

    // The zoom box's item for a zoom: ceil(z / 25) - 1, the last at most; -1 (none) below 25 %.
    static int zoomItem(int zoom);
    // The zoom an item names (its text without "%"); 0 for no item.
    int zoomOfItem(int index) const;

    // The 16 x 16 magnifying glass with hot spot (1, 1).
    static QCursor magnifierCursor();

signals:
    // A navigation or maximize button: its code (maximize has already swapped its face).
    void scrollbuttonclicked(int code);

private:
    QPushButton* makeButton(QWidget* strip, int face, int code);
    void setFace(QPushButton* button, int face);

    QAbstractScrollArea* m_view;
    const char* m_context;
    QWidget* m_top = nullptr;
    QWidget* m_pages = nullptr;
    QWidget* m_zoom = nullptr;
    QPushButton* m_buttons[4] = {};
    QPushButton* m_zoomIn = nullptr;
    QPushButton* m_zoomOut = nullptr;
    QComboBox* m_zoomBox = nullptr;
    bool m_maximized = false;
};
