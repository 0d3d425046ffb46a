#pragma once
// TAlignLayout: the layout of a container whose children the server docks to an edge. Docked
// widgets are stretched along their edge in a fixed order of edges - tool bars at the top first,
// then other top widgets, bottom, left, right - and client widgets fill what is left. Widgets
// without an alignment keep the bounds the server gave them.
#include "remote/hooks/widget_links.h"

#include <QLayout>
#include <QList>

class TAlignLayout : public QLayout, public TDockingLayoutLink {
    Q_OBJECT
public:
    // Alignment values stored on the items (the control hook maps the server's codes 0 to 5 to them).
    enum : int { AlignNone = 0, AlignLeft = 0x1, AlignRight = 0x2, AlignTop = 0x20, AlignBottom = 0x40,
                 AlignClient = 0x84 };

    // The layout of a container widget, installed as its layout.
    TAlignLayout(QWidget* container, int spacing);
    // A nested layout, added to the parent layout as an item.
    TAlignLayout(QLayout* parentLayout, int spacing);
    ~TAlignLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

    // Docks the widget (its item must be in the layout) and lays the container out again (the
    // control hooks' docking).
    void setAlign(QWidget* widget, int alignment) override;
    // The alignment stored on the widget's item (AlignNone when the widget has none).
    int alignOf(const QWidget* widget) const;

private:
    QWidget* m_owner = nullptr;
    int m_menuBarHeight = 0;
    int m_topMargin = 0;
    int m_leftMargin = 0;
    int m_rightAdjust = 0;
    int m_bottomAdjust = 0;
    QList<QLayoutItem*> m_items;
};
