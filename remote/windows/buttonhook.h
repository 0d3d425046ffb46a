#pragma once
// The push-button hooks: TButtonHook (ZR_CREATEPUSHBUTTON) with a TButton, TBrowseButtonHook
// (ZR_CREATEBROWSEBUTTON) with a TBrowseButton, whose focus changes are not reported. Clicks and
// focus changes travel through the object and control hooks; this hook adds the button's
// caption, image, colours, read-only mode and pop-up menu.
#include "remote/hooks/controlhook.h"

class QPushButton;
class TButton;

// ZR_BUTTONSETPOPUPMENU of a push or image button: menu id 0 removes the menu; otherwise the menu
// hook of that id (none: nothing) gives its widget (see attachButtonMenu).
void setButtonPopupMenu(TObjectHook& hook, QPushButton* button, uint16_t menuId, int position, bool translucent,
                        bool topFrame);

class TButtonHook : public TControlHook {
    Q_OBJECT
public:
    TButtonHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    void setBitmap(const QString& name) override;
    void setBackgroundColor(const QColor& colour) override;
    void setForegroundColor(const QColor& colour) override;
    void setText(const QString& text) override;
    void setReadOnly(bool on) override;
    QWidget* createWidget() override;

    // ZR_BUTTONSETPOPUPMENU: menu id 0 removes the menu; an id without a hook changes nothing.
    void setPopupMenu(uint16_t menuId, int position, bool translucent);
    TButton* button() const;
};

class TBrowseButtonHook : public TButtonHook {
    Q_OBJECT
public:
    TBrowseButtonHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session);
    QWidget* createWidget() override;
};
