#pragma once
// TBitmap and its hook (ZR_CREATEBMP): a framed picture that can stretch over the control, size
// itself to its image and report clicks and double clicks. The align layout places it through
// setBitmapGeometry, which remembers the size the server gave so that turning auto-size off brings
// it back.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"

#include <QFrame>
#include <QPixmap>
#include <QSize>
#include <QTransform>

class TBitmap : public QFrame, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TBitmap::clicked, hook, &TObjectHook::click, on);
    }
    bool linkDoubleClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TBitmap::dlbclicked, hook, &TObjectHook::dblclick, on);
    }
    enum : uint8_t { AutoSize = 0x01, Stretch = 0x02, Transparent = 0x04, RepaintPending = 0x08 };

    explicit TBitmap(QWidget* parent);

    // The repository's image of that name, else the file the server path names; neither leaves
    // the image's top-left pixel (a null image stays null). Repaints; the size is not changed.
    bool loadImage(const QString& name);
    void setAutoSize(bool on);
    void setStretch(bool on);
    void setTransparent(bool on);
    // A white image of the control's size (nothing without an image).
    void makeBlank();
    // Lays the new bitmap under the controls made since the bitmap before it.
    void stackBelowControls();
    const QPixmap& pixmap() const { return m_image; }
    uint8_t flags() const { return m_flags; }
    // The size the align layout gave last ((-1, -1) until then).
    QSize serverSize() const { return m_serverSize; }
    // The painter's scale while the image is stretched.
    const QTransform& scaleMatrix() const { return m_scale; }

    // The align layout's placement (reached by name).
    void setBitmapGeometry(const QRect& r);

signals:
    void clicked();
    void dlbclicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void setBit(uint8_t bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }
    // Repaints when a change is pending and clears the mark.
    void repaintPending();

    uint8_t m_flags = 0;
    QPixmap m_image;
    QSize m_serverSize{-1, -1};
    QTransform m_scale;
};

class TBitmapHook : public TControlHook {
    Q_OBJECT
public:
    TBitmapHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    void setBitmap(const QString& name) override;
    QWidget* createWidget() override;
    TBitmap* bitmap() const;
};
