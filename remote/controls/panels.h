#pragma once
// The plain containers of the server's forms.
//
// TPanel (ZR_CREATEPANEL) is a label that carries text, colours and a frame, and that the user can
// drag to move its window when the server makes it movable. TPanelCss (ZR_CREATEPANELCSS) is a bare
// frame whose look comes only from the style sheet the server gives it. TSplitter
// (ZR_CREATESPLITTER) holds controls the server moves into it and lets the user share its space
// between them.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPoint>
#include <QSplitter>

class TPanel : public QLabel, public TWidgetEventLinks, public TPanelLink {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TPanel::clicked, hook, &TObjectHook::click, on);
    }
    bool linkRightClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TPanel::rclicked, hook, &TObjectHook::rclick, on);
    }
    explicit TPanel(QWidget* parent = nullptr);

    void setHookId(uint16_t id);
    uint16_t hookId() const { return m_hookId; }
    void setMovable(bool on) { m_movable = on; }
    bool isMovable() const { return m_movable; }
    bool isDragging() const { return m_dragging; }
    // The colours the server set (invalid until it does); written again each time the panel shows.
    void setBackgroundColor(const QColor& colour);
    void setForegroundColor(const QColor& colour);
    const QColor& backgroundColor() const { return m_background; }
    const QColor& foregroundColor() const { return m_foreground; }
    // What a drag moves: the parent widget, or the MDI sub-window that holds it.
    QWidget* moveTarget() const;

    QSize sizeHint() const override { return size(); }

signals:
    void clicked();
    void rclicked(zrint x, zrint y);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QColor m_background, m_foreground;
    uint16_t m_hookId = 0;
    bool m_movable = false;
    bool m_dragging = false;
    QPoint m_pressed;
};

class TPanelHook : public TControlHook {
    Q_OBJECT
public:
    TPanelHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    using TControlHook::setProperty;
    bool setProperty(const QString& name, const tVariant& value) override;
    void setText(const QString& text) override;
    void setBackgroundColor(const QColor& colour) override;
    void setForegroundColor(const QColor& colour) override;

    TPanel* panel() const { return qobject_cast<TPanel*>(widget()); }
};

class TPanelCss : public QFrame {
    Q_OBJECT
public:
    explicit TPanelCss(QWidget* parent = nullptr) : QFrame(parent) { setFrameStyle(QFrame::StyledPanel); }
};

class TPanelCssHook : public TControlHook {
    Q_OBJECT
public:
    TPanelCssHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    QWidget* createWidget() override;
};

class TSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit TSplitter(QWidget* parent = nullptr) : QSplitter(parent) {}

    // Every widget of the splitter without stretch gets 1; then the child gets 0 for mode 1 (it
    // keeps its size), 1 for the other modes (it grows and shrinks with the splitter).
    void setResizeMode(QWidget* child, int mode);
};

class TSplitterHook : public TControlHook {
    Q_OBJECT
public:
    TSplitterHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;

    TSplitter* splitter() const { return qobject_cast<TSplitter*>(widget()); }

private:
    // The widget of the session's hook of that id; null for an unknown id or an object that is no widget.
    QWidget* childWidget(uint16_t id) const;
};

// Enters TPanelHook, TPanelCssHook and TSplitterHook in the component factory's table.
void registerPanelHooks();
