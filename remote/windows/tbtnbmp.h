#pragma once
// TBtnBmp and its hook (ZR_CREATEBTNBMP): a flat push button that shows an image, typically a tool
// bar button. On a tool bar panel (a parent of class "TBar") under a non-Windows style or the FLAT
// theme it paints itself: the image (a silhouette while disabled), a rounded hover frame while the
// cursor is over it and the caption at the bottom. Buttons taller than 28 pixels may sit on a
// background picture onto which the image is centred. The hook adds the three clipboard actions
// (ZR_SETDFLACTION "COPY", "CUT", "PASTE") on the focused edit field or memo.
#include "remote/hooks/controlhook.h"

#include <QByteArray>
#include <QPixmap>
#include <QPushButton>

class TBtnBmp : public QPushButton {
    Q_OBJECT
public:
    enum : uint8_t { HasBackground = 0x01, Hovered = 0x02 };

    explicit TBtnBmp(QWidget* parent);

    // Loads the button's image by name (an empty name or one not found changes nothing more).
    void setImage(const QString& name);
    // Only for buttons taller than 28 pixels: the picture the image is centred on.
    void setBackgroundImage(const QString& name);

    // The tool bar look: on a "TBar" panel under a non-Windows style or the FLAT theme.
    bool paintsToolbarLook() const;
    uint8_t flags() const { return m_flags; }
    const QString& backgroundName() const { return m_backgroundName; }
    const QPixmap& image() const { return m_image; }
    const QPixmap& silhouette() const { return m_silhouette; }
    const QPixmap& texture() const { return m_texture; }
    int imageX() const { return m_imageX; }

protected:
    bool event(QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool onToolbarPanel() const;
    void placeImage();

    uint8_t m_flags = 0;
    QString m_backgroundName;
    QPixmap m_image;
    QPixmap m_silhouette;
    QPixmap m_texture;
    int m_imageX = 0;
    int m_hoverTimer = 0;
};

class TBtnbmpHook : public TControlHook {
    Q_OBJECT
public:
    enum ClipboardAction { NoAction = 0, Copy = 1, Cut = 2, Paste = 3 };
    enum : uint8_t { CaptionAllowed = 0x02 };

    TBtnbmpHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    void setBitmap(const QString& name) override;
    void setBackgroundColor(const QColor&) override {}  // the button keeps its palette
    void setText(const QString& text) override;
    void setDflAction(const QString& name) override;
    QWidget* createWidget() override;

    // ZR_BUTTONSETPOPUPMENU: menu id 0 removes the menu; an id without a hook changes nothing.
    void setPopupMenu(uint16_t menuId, int position, bool translucent);
    TBtnBmp* button() const;
    int clipboardAction() const { return m_clipboardAction; }
    uint8_t hookFlags() const { return m_hookFlags; }

public slots:
    // The object hook's click, unless a clipboard action takes the button's clicks.
    void click() override;
    void doClipboardAction();

private:
    int m_clipboardAction = NoAction;
    uint8_t m_hookFlags = CaptionAllowed;
};

// Enters the button's accessibility interface in the accessibility factory ("TBtnBmp").
void registerBtnBmpAccessible();
