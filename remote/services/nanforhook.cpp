#include "remote/services/nanforhook.h"

#include "remote/messages/all_messages.h"
#include "remote/services/filemanager.h"

TNanforHook::TNanforHook() = default;

TNanforHook::~TNanforHook() { Close(); }

bool TNanforHook::ExecMessage(TReceiveMessage& message) {
    switch (message.code) {
    case MESSAGE_ZR_NANFOROPEN::Code:
        // A file that cannot be opened leaves the reader closed (tNanFor treats any number below 1
        // as no file).
        Open(normalizeRequestPath(static_cast<MESSAGE_ZR_NANFOROPEN&>(message).fileName, true));
        return true;
    case MESSAGE_ZR_NANFORREADLN::Code: {
        auto& m = static_cast<MESSAGE_ZR_NANFORREADLN&>(message);
        m.line = "";
        ReadLn(m.line);
        return true;
    }
    case MESSAGE_ZR_NANFORSKIP::Code:
        Skip(static_cast<MESSAGE_ZR_NANFORSKIP&>(message).lines);
        return true;
    case MESSAGE_ZR_NANFORGOTO::Code:
        Goto(static_cast<MESSAGE_ZR_NANFORGOTO&>(message).position);
        return true;
    case MESSAGE_ZR_NANFORGOTOP::Code:
        GoTop();
        return true;
    case MESSAGE_ZR_NANFOREOF::Code:
        static_cast<MESSAGE_ZR_NANFOREOF&>(message).eof = Eof();
        return true;
    case MESSAGE_ZR_NANFORRECNO::Code:
        static_cast<MESSAGE_ZR_NANFORRECNO&>(message).position = RecNo();
        return true;
    case MESSAGE_ZR_NANFORLASTREC::Code:
        static_cast<MESSAGE_ZR_NANFORLASTREC&>(message).lineCount = LastRec();
        return true;
    case MESSAGE_ZR_NANFORCLOSE::Code:
        Close();
        return true;
    default: return false;
    }
}
