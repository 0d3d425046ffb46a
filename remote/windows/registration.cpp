#include "remote/windows/registration.h"

#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/windows/alignlayout.h"
#include "remote/windows/buttonhook.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/folder.h"
#include "remote/windows/groupbox.h"
#include "remote/windows/hbutton.h"
#include "remote/windows/helpdialogs.h"
#include "remote/windows/guicommandhook.h"
#include "remote/windows/menuaccessible.h"
#include "remote/windows/menuhooks.h"
#include "remote/windows/messagebox.h"
#include "remote/windows/multibtn.h"
#include "remote/windows/tbitmap.h"
#include "remote/windows/tbtnbmp.h"
#include "remote/windows/tcheckbox.h"
#include "remote/windows/tcombobox.h"
#include "remote/windows/tslider.h"
#include "remote/windows/trackmenu.h"
#include "remote/windows/tsvg.h"
#include "remote/windows/waitdialogs.h"
#include "remote/windows/windowaccessible.h"
#include "remote/windows/workspace.h"
#include "remote/session/terminal_hook.h"
#include "remote/session/environment.h"

#include <QPointer>


void registerWindowHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEFORM::Code, hookCreator<TWindowHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEDIALOG::Code, hookCreator<TModalDialogHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEPUSHBUTTON::Code, hookCreator<TButtonHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEBROWSEBUTTON::Code,
                                           hookCreator<TBrowseButtonHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEMENU::Code, hookCreator<TMenuHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEMENUITEM::Code, hookCreator<TMenuItemHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEMENUBAR::Code, hookCreator<TMenubarHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEPOPUPMENU::Code, hookCreator<TMenuPopupHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEMENUITEMPOPUP::Code,
                                           hookCreator<TMenuPopupItemHook>());
    registerMenuAccessibility();
    registerWindowAccessibility();
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATECHECKBOX::Code, hookCreator<TCheckBoxHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATECOMBOBOX::Code, hookCreator<TComboBoxHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATESLIDER::Code, hookCreator<TSliderHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATESPINBOX::Code, hookCreator<TSpinBoxHook>());
    registerComboBoxAccessible();
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEBMP::Code, hookCreator<TBitmapHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEBTNBMP::Code, hookCreator<TBtnbmpHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEHBUTTON::Code, hookCreator<THButtonHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATETOOLBOX::Code, hookCreator<TToolBoxHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEMULTIBTN::Code, hookCreator<TMultiBtnHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATESVG::Code, hookCreator<TSVGHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEDRAWER::Code, hookCreator<TDrawerHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATETRACKMENU::Code, hookCreator<TTrackMenuHook>());
    registerBtnBmpAccessible();
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEWORKSPACEFOLDER::Code,
                                           hookCreator<TWorkspaceFolderHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEWORKSPACE::Code, hookCreator<TWorkspaceHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEFOLDER::Code, hookCreator<TFolderHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEFOLDERPAGE::Code, hookCreator<TFolderPageHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEGROUPBOX::Code, hookCreator<TGroupBoxHook>());
    registerGuiCommands();
    // The server's refresh requests replay the main window's held-back input, clicks included.
    auto refresh = [](TTerminalMessageHook& session, TReceiveMessage&) {
        flushSessionInput(session);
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
    // ZR_SHOWHELPCPO: a balloon beside the focused control; while it shows, F1 asks for the
    // program's help. The session may end while the balloon runs modally: it is held guarded.
    setHelpBalloonShower([](TTerminalMessageHook& session, QWidget* focused, const QString& text,
                            const QStringList& helpLines, const QStringList& validationLines) {
        THelpBaloon balloon(focused);
        QPointer<TTerminalMessageHook> guarded(&session);
        QObject::connect(&balloon, &THelpBaloon::f1pressed, [guarded] {
            if (guarded) guarded->callHelp();
        });
        balloon.showHelp(text, helpLines, validationLines);
    });
    installMessageBoxShower();
    TObjectHook::setAlignLayoutMaker([](QWidget* container) -> QLayout* { return new TAlignLayout(container, 0); });
}
