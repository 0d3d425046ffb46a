#include "remote/windows/registration.h"

#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/windows/alignlayout.h"
#include "remote/windows/buttonhook.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/guicommandhook.h"
#include "remote/windows/menuaccessible.h"
#include "remote/windows/menuhooks.h"
#include <QWidget>  // before the session hook, which keeps a guarded widget
#include "remote/session/terminal_hook.h"

namespace {

template <class Hook>
TComponentFactoryHook::Creator creator() {
    return [](uint16_t id, TObjectHook* parent, TTerminalMessageHook& session, TReceiveMessage&) -> TMessageHook* {
        return new Hook(id, parent, &session);
    };
}

}  // namespace

void registerWindowHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEFORM::Code, creator<TWindowHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEDIALOG::Code, creator<TModalDialogHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEPUSHBUTTON::Code, creator<TButtonHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEBROWSEBUTTON::Code, creator<TBrowseButtonHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEMENU::Code, creator<TMenuHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEMENUITEM::Code, creator<TMenuItemHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEMENUBAR::Code, creator<TMenubarHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEPOPUPMENU::Code, creator<TMenuPopupHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEMENUITEMPOPUP::Code, creator<TMenuPopupItemHook>());
    registerMenuAccessibility();
    registerGuiCommands();
    // The server's refresh requests replay the main window's held-back input, clicks included.
    auto refresh = [](TTerminalMessageHook& session, TReceiveMessage&) {
        if (TMessageHook* main = session.mainHook()) QMetaObject::invokeMethod(main, "flushInputBuffer");
    };
    TTerminalMessageHook::registerRequest(MESSAGE_ZR_REFRESH::Code, refresh);
    TTerminalMessageHook::registerRequest(MESSAGE_ZR_SYSREFRESH::Code, refresh);
    TObjectHook::setAlignLayoutMaker([](QWidget* container) -> QLayout* { return new TAlignLayout(container, 0); });
}
