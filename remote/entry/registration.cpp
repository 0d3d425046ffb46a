#include "remote/entry/registration.h"

#include "remote/entry/accessibleget.h"
#include "remote/entry/browsehook.h"
#include "remote/entry/colortriangle.h"
#include "remote/entry/gethook.h"
#include "remote/entry/gridhook.h"
#include "remote/entry/multiget.h"
#include "remote/entry/simpleeditor.h"
#include "remote/entry/tget.h"
#include "remote/entry/tlistbox.h"
#include "remote/entry/tlistboxex.h"
#include "remote/utils/accessible.h"
#include "remote/hooks/componentfactory.h"
#include "lib_base/qtext.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

void registerEntryHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEGET::Code, hookCreator<TGetHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATELISTBOX::Code, hookCreator<TListBoxHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATELISTBOXEX::Code, hookCreator<TListBoxExHook>());
    // The browses: the plain one, the data-entry one and the selection one.
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATETCBROWSE::Code, hookCreator<TCBrowseHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEGETDADOS::Code, hookCreator<TGetDadosHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATESELBR::Code, hookCreator<TZRSelbrHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEMULTIGET::Code, hookCreator<TMultiGetHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATESIMPLEEDITOR::Code,
                                           hookCreator<TSimpleEditorHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATECOLORTRIANGLE::Code,
                                           hookCreator<TColorTriangleHook>());
    registerGridHooks();
    registerGetAccessible();
    registerAccessible(QStringLiteral("TListBox"),
                       [](QWidget* w, const QString&) -> QAccessibleInterface* { return new TAccessibleListBox(w); });
    // The session's edit-field settings the server sets; every field reads them at its next load.
    auto settings = [](TTerminalMessageHook& session) -> TDateSettings& { return session.dateSettings(); };
    auto flag = [](TDateSettings& s, uint8_t bit, bool on) { s.flags = on ? (s.flags | bit) : (s.flags & ~bit); };
    TTerminalMessageHook::registerRequest(MESSAGE_ZR_SETCENTURYON::Code, [=](TTerminalMessageHook& s, TReceiveMessage& m) {
        flag(settings(s), TDateSettings::Century, static_cast<MESSAGE_ZR_SETCENTURYON&>(m).centuryOn);
    });
    TTerminalMessageHook::registerRequest(MESSAGE_ZR_GETSETACENTO::Code, [=](TTerminalMessageHook& s, TReceiveMessage& m) {
        flag(settings(s), TDateSettings::Accents, static_cast<MESSAGE_ZR_GETSETACENTO&>(m).accents);
    });
    TTerminalMessageHook::registerRequest(MESSAGE_ZR_SETEPOCH::Code, [=](TTerminalMessageHook& s, TReceiveMessage& m) {
        settings(s).epoch = int32_t(static_cast<MESSAGE_ZR_SETEPOCH&>(m).epoch);
    });
    TTerminalMessageHook::registerRequest(MESSAGE_ZR_SETDATEFORMAT::Code, [=](TTerminalMessageHook& s, TReceiveMessage& m) {
        settings(s).dateFormat = toQString(static_cast<MESSAGE_ZR_SETDATEFORMAT&>(m).dateFormat);
    });
    TTerminalMessageHook::registerRequest(MESSAGE_ZR_SETPICTUREFORMAT::Code, [=](TTerminalMessageHook& s, TReceiveMessage& m) {
        settings(s).pictureFormat = static_cast<MESSAGE_ZR_SETPICTUREFORMAT&>(m).pictureFormat;
    });
}
