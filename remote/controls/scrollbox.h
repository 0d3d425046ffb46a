#pragma once
// The two scrolling containers of the server's forms.
//
// TScrollBox (ZR_CREATESCROLLBOX) holds the controls the server creates inside it on a white
// canvas, TScrollBoxContainer, that grows to cover every control and never shrinks; a bar shows
// only while the canvas is larger than the box (and only when ZR_SETSTYLE lets it), and a control
// the keyboard focus or an accessibility client reaches is scrolled into view.
//
// TScrollArea (ZR_CREATESCROLLAREA) scrolls one other control the server names (a paint panel as a
// rule): it keeps that content at least as wide as itself, pans it while the user drags it with
// the mouse, and undoes the scrolling a grid inside it causes while the user moves through the
// grid with the keyboard.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"

#include <QFrame>
#include <QPointF>
#include <QPointer>
#include <QScrollArea>

#include <vector>

class TScrollBox;

// The canvas of a scroll box. The align layout calls setAlign when it aligns a child.
class TScrollBoxContainer : public QFrame, public TAlignedCanvasLink {
    Q_OBJECT
public:
    explicit TScrollBoxContainer(TScrollBox* box);
    TScrollBox* box() const { return m_box.data(); }

public slots:
    // A child of the canvas was given this alignment code: the box stretches the canvas for it.
    void setAlign(int code) override;

private:
    QPointer<TScrollBox> m_box;
};

class TScrollBox : public QScrollArea, public TScrollBoxLink, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkRightClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TScrollBox::rclicked, hook, &TObjectHook::rclick, on);
    }
    explicit TScrollBox(QWidget* parent = nullptr);

    TScrollBoxContainer* container() const { return m_container; }
    // The canvas grows to cover the control (never shrinks); the control comes in size unchanged,
    // with the side button of an edit field counted in.
    void fitControl(QWidget* control);
    // The canvas fills the box, less its margins and visible bars, as the alignment code asks
    // (1 left, 2 right, 32 top, 64 bottom, 132 client).
    void stretchContainer(int code);
    // A bar the style allows is always on while the canvas is larger than the box that way.
    void updateScrollBarPolicies();

    int alignCode() const { return m_alignCode; }
    bool stretchPending() const { return m_stretchPending; }
    void clearStretchPending() { m_stretchPending = false; }

signals:
    void rclicked(zrint x, zrint y);

public slots:
    // The canvas takes the control at its place and size and grows to cover it. Edit fields call
    // it for their side buttons.
    void addControl(QWidget* control) override;
    // Scrolls so that the control shows with margins as large as itself. Edit fields ask for it
    // when they take the focus.
    void ensureControlVisible(QWidget* control) override;

protected:
    bool event(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent* e) override;

private:
    TScrollBoxContainer* m_container;
    int m_alignCode = 0;
    bool m_stretchPending = true;
};

// The hook of a scroll box: children created in it are placed on the canvas and watched.
class TScrollBoxHook : public TControlHook {
    Q_OBJECT
public:
    TScrollBoxHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    ~TScrollBoxHook() override;

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    // Children make their widgets on the canvas.
    QObject* object() const override;
    // The box stays white.
    void setBackgroundColor(const QColor&) override {}
    bool eventFilter(QObject* watched, QEvent* e) override;

    TScrollBox* box() const { return qobject_cast<TScrollBox*>(widget()); }

public slots:
    void doOnSetBounds(TObjectHook* hook);

protected:
    void childEvent(QChildEvent* e) override;

private:
    void takeChild(TObjectHook* child);
    // The child widgets this hook filters; a child deleted first is never touched again.
    std::vector<QPointer<QWidget>> m_watched;
};

class TScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit TScrollArea(QWidget* parent = nullptr);

    // The content becomes as wide as the area (less a visible vertical bar and one pixel), never
    // narrower than its own width.
    void fitWidth();
    void setTracking(bool on);
    // The content drags something of its own meanwhile (the paint panel a shape): no panning.
    void setDragBlocked(bool on);
    bool isTracking() const { return m_tracking; }
    bool isDragBlocked() const { return m_dragBlocked; }
    bool isPanning() const { return m_panning; }
    // The global position of the last mouse event the panning took.
    QPointF lastGlobalPosition() const { return m_lastGlobal; }

    bool eventFilter(QObject* watched, QEvent* e) override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    bool m_fitting = false;
    bool m_tracking = false;
    bool m_dragBlocked = false;
    bool m_panning = false;
    QPointF m_lastGlobal;
    // The content last fitted, its own width and the width this area gave it.
    QPointer<QWidget> m_sized;
    int m_ownWidth = 0;
    int m_fittedWidth = -1;
};

class TScrollAreaHook : public TControlHook {
    Q_OBJECT
public:
    TScrollAreaHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;

    TScrollArea* area() const { return qobject_cast<TScrollArea*>(widget()); }
};

// Enters TScrollBoxHook and TScrollAreaHook in the component factory's table.
void registerScrollBoxHooks();
