#pragma once
// TButton: the server's push button. It paints its own image under the Windows styles, takes
// colours, has a read-only mode, treats Enter and Return like the space bar (without repeating
// while a key is held) and, inside a dialog, installs its "&" mnemonic as a plain-key shortcut.
// TBrowseButton never takes the keyboard focus (it sits beside browse and lookup fields).
#include "remote/app/eventfilter.h"
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"

#include <QPushButton>
#include <QPointer>

#include <memory>

class QShortcut;
class TShortcutList;

class TButton : public QPushButton, public TWidgetEventLinks, public TClickOnRelease {
    Q_OBJECT
    // Passes its hook's events on itself (remote/hooks/hookevents.h): no filter per button.
    Q_CLASSINFO("lfHookEvents", "forwarded")
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &TButton::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
    // Its release clicks it (remote/app/eventfilter.h).
    bool isPushButton() const override { return true; }
    enum : unsigned char { FlagReadOnly = 0x01, FlagColoured = 0x02 };
    explicit TButton(QWidget* parent);
    ~TButton() override;

    virtual void setText(const QString& text) { QPushButton::setText(text); }
    virtual bool isTypedButton() const { return false; }

    bool isReadOnly() const { return m_flags & FlagReadOnly; }
    void setReadOnly(bool on);
    bool isColoured() const { return m_flags & FlagColoured; }
    // Loads the button's own image by name from the image repository; nothing once a colour was set.
    void setImage(const QString& name, bool themed);
    const QPixmap* image() const;
    QSize pixmapSize() const;
    void setButtonColor(const QColor& colour, bool background);
    // The mnemonic character (upper case), 0 until a caption with "&" was shown.
    QChar mnemonic() const { return m_mnemonic; }
    QShortcut* primaryShortcut() const;
    QShortcut* secondShortcut() const;

signals:
    void onFocusChanged(zrboolean focused, TFocusEventReason reason);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void paintImage(QPainter& painter);

private:
    void installShortcuts();
    void removeShortcuts();

    // The image and the mnemonic's shortcuts, which few buttons have: made on first use, so that
    // a plain button carries one pointer for them.
    struct Extra;
    Extra& extra();

    unsigned char m_flags = 0;
    QChar m_mnemonic;
    std::unique_ptr<Extra> m_extra;
};

class TBrowseButton : public TButton {
    Q_OBJECT
public:
    explicit TBrowseButton(QWidget* parent);
};

// Attaches the pop-up menu to the button (null removes it), with its "topFrame" styling band
// unless `topFrame` is false: position below 2 at (1, 0); 2 opens right-aligned under the button
// (the button becomes right-to-left); translucent menus are frameless with a see-through
// background.
void attachButtonMenu(QPushButton* button, QWidget* menu, int position, bool translucent, bool topFrame = true);
