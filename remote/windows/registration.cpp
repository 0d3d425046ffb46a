#include "remote/windows/registration.h"

#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/windows/alignlayout.h"
#include "remote/windows/buttonhook.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/folder.h"
#include "remote/windows/groupbox.h"
#include "remote/windows/workspace.h"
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
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEWORKSPACEFOLDER::Code, creator<TWorkspaceFolderHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEWORKSPACE::Code, creator<TWorkspaceHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEFOLDER::Code, creator<TFolderHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEFOLDERPAGE::Code, creator<TFolderPageHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEGROUPBOX::Code, creator<TGroupBoxHook>());
    // The server's refresh requests replay the main window's held-back input, clicks included.
    auto refresh = [](TTerminalMessageHook& session, TReceiveMessage&) {
        if (TMessageHook* main = session.mainHook()) QMetaObject::invokeMethod(main, "flushInputBuffer");
    };
    TTerminalMessageHook::registerRequest(MESSAGE_ZR_REFRESH::Code, refresh);
    TTerminalMessageHook::registerRequest(MESSAGE_ZR_SYSREFRESH::Code, refresh);
    TObjectHook::setAlignLayoutMaker([](QWidget* container) -> QLayout* { return new TAlignLayout(container, 0); });
}
