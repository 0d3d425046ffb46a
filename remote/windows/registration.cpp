#include "remote/windows/registration.h"

#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/windows/alignlayout.h"
#include "remote/windows/buttonhook.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/helpdialogs.h"
#include "remote/windows/messagebox.h"
#include "remote/windows/waitdialogs.h"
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
    // The server's refresh requests replay the main window's held-back input, clicks included.
    auto refresh = [](TTerminalMessageHook& session, TReceiveMessage&) {
        if (TMessageHook* main = session.mainHook()) QMetaObject::invokeMethod(main, "flushInputBuffer");
    };
    TTerminalMessageHook::registerRequest(MESSAGE_ZR_REFRESH::Code, refresh);
    TTerminalMessageHook::registerRequest(MESSAGE_ZR_SYSREFRESH::Code, refresh);
    // The session's message boxes, wait dialogs and help dialogs; the client's own boxes too.
    TTerminalMessageHook::setSubHookMaker(TTerminalMessageHook::MessageBox, [](TTerminalMessageHook& session) {
        return new TMessageBoxHook(1, &session);
    });
    TTerminalMessageHook::setSubHookMaker(TTerminalMessageHook::WaitDialogs, [](TTerminalMessageHook& session) {
        return new TMsgRunManager(1, &session);
    });
    TTerminalMessageHook::setSubHookMaker(TTerminalMessageHook::HelpText, [](TTerminalMessageHook& session) {
        return new THelpDialogTextHook(1, &session);
    });
    installMessageBoxShower();
    TObjectHook::setAlignLayoutMaker([](QWidget* container) -> QLayout* { return new TAlignLayout(container, 0); });
}
