#include "remote/services/registration.h"

#include "remote/dialup/rashook.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/services/filemanager.h"
#include "remote/services/hsmhook.h"
#include "remote/services/nanforhook.h"
#include "remote/session/terminal.h"
#include "remote/session/terminal_hook.h"

#include <QWidget>

void registerServiceHooks() {
    TTerminalThread::setFileManagerMaker([](TConnection&) { return std::make_unique<TFileManager>(); });
    TTerminalThread::setLineReaderMaker([](TConnection&) { return std::make_unique<TNanforHook>(); });
    TTerminalMessageHook::setSubHookMaker(TTerminalMessageHook::HSM, [](TTerminalMessageHook& session) -> TMessageHook* {
        return new THSMHook(session);
    });
    // The dial-up object lives under the session hook, not under a window.
    TComponentFactoryHook::registerCreator(
        MESSAGE_ZR_CREATERAS::Code, [](uint16_t id, TObjectHook*, TTerminalMessageHook& session, TReceiveMessage&) -> TMessageHook* {
            return new TRasHook(id, &session);
        });
}
