#pragma once
// The server's text label: TSay and its hook TSayHook (ZR_CREATESAY). A label is transparent at
// first: plain text on its parent's background, stacked under the other controls it overlaps (but
// over the labels and bitmaps it overlaps), so that a label laid over a control never hides it.
// Once made opaque it fills its background and shows rich text. Clicks, right clicks and double
// clicks go to the server when the server asks for them.
#include "remote/app/eventfilter.h"
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"

#include <QAccessibleWidget>
#include <QLabel>

class TSay : public QLabel, public TWidgetEventLinks, public TClickOnRelease {
    Q_OBJECT
public:
    // Its release clicks it (remote/app/eventfilter.h).
    bool isPushButton() const override { return false; }
    // The links its hook makes for the server's events (widget_links.h).
    bool linkClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TSay::clicked, hook, &TObjectHook::click, on);
    }
    bool linkDoubleClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TSay::dlbclicked, hook, &TObjectHook::dblclick, on);
    }
    bool linkRightClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TSay::rclicked, hook, &TObjectHook::rclick, on);
    }
    explicit TSay(QWidget* parent);

    bool isTransparent() const { return m_transparent; }
    void setTransparent(bool on) { m_transparent = on; }
    // Transparent: plain text, no filled background, under the overlapping siblings; opaque: any
    // text format, filled background.
    void applyTransparency();
    // Stacks the label under every sibling (other than labels and bitmaps) whose rectangle meets its.
    void stackUnderSiblings();
    void setBackgroundColor(const QColor& colour);
    void setForegroundColor(const QColor& colour);
    QColor backgroundColor() const { return m_background; }
    QColor foregroundColor() const { return m_foreground; }

signals:
    void clicked();
    void rclicked(zrint x, zrint y);
    void dlbclicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    QColor m_background;
    QColor m_foreground;
    bool m_transparent = false;
};

// A label reads as static text whose value and help are its text.
class TSayAccessible : public QAccessibleWidget {
public:
    explicit TSayAccessible(QWidget* label);
    QString text(QAccessible::Text t) const override;
};

class TSayHook : public TControlHook {
    Q_OBJECT
public:
    TSayHook(uint16_t id, TObjectHook* parent, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    void setBackgroundColor(const QColor& colour) override;
    void setForegroundColor(const QColor& colour) override;
    void setText(const QString& text) override;
    TSay* label() const;
};

// ZR_CREATESAY and the label's accessibility.
void registerSayHooks();
