#include "remote/windows/buttonhook.h"

#include "remote/messages/all_messages.h"
#include "remote/windows/tbutton.h"
#include "remote/session/terminal_hook.h"

TButtonHook::TButtonHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session)
    : TControlHook(id, window, session) {}

TButton* TButtonHook::button() const { return qobject_cast<TButton*>(m_widget.data()); }

QWidget* TButtonHook::createWidget() { return new TButton(containerWidget()); }

void TButtonHook::ExecMessage(TReceiveMessage* message) {
    if (message->code == MESSAGE_ZR_BUTTONSETPOPUPMENU::Code) {
        auto* m = static_cast<MESSAGE_ZR_BUTTONSETPOPUPMENU*>(message);
        setPopupMenu(m->menuId, m->mode, m->flag);
        return;
    }
    TControlHook::ExecMessage(message);
}

void TButtonHook::setText(const QString& text) {
    if (TButton* b = button()) b->setText(text);
}

void TButtonHook::setBitmap(const QString& name) {
    if (TButton* b = button()) b->setImage(name, false);
}

void TButtonHook::setBackgroundColor(const QColor& colour) {
    if (TButton* b = button()) b->setButtonColor(colour, true);
}

void TButtonHook::setForegroundColor(const QColor& colour) {
    if (TButton* b = button()) b->setButtonColor(colour, false);
}

void TButtonHook::setReadOnly(bool on) {
    if (TButton* b = button()) b->setReadOnly(on);
}

void TButtonHook::setPopupMenu(uint16_t menuId, int position, bool translucent) {
    if (TButton* b = button()) setButtonPopupMenu(*this, b, menuId, position, translucent, true);
}

void setButtonPopupMenu(TObjectHook& hook, QPushButton* button, uint16_t menuId, int position, bool translucent,
                        bool topFrame) {
    if (menuId == 0) {
        attachButtonMenu(button, nullptr, 0, false, topFrame);
        return;
    }
    TTerminalMessageHook* session = hook.terminalHook();
    TMessageHook* menuHook = session ? session->findHook(menuId) : nullptr;
    if (!menuHook || !menuHook->isObjectHook()) return;
    if (QWidget* menu = static_cast<TObjectHook*>(menuHook)->widget())
        attachButtonMenu(button, menu, position, translucent, topFrame);
}

TBrowseButtonHook::TBrowseButtonHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session)
    : TButtonHook(id, window, session) {
    setTakesFocus(false);
}

QWidget* TBrowseButtonHook::createWidget() { return new TBrowseButton(containerWidget()); }
