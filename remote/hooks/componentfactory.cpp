#include "remote/hooks/componentfactory.h"

#include "lib_base/appseam.h"
#include "lib_base/assertion.h"
#include "lib_base/cformat.h"
#include "remote/app/colorscheme4gl.h"
#include "remote/app/tapplication.h"
#include "remote/hooks/hotkeys.h"
#include "remote/hooks/objecthook.h"
#include "remote/hooks/resourcemanager.h"
#include "remote/hooks/sessionstate.h"
#include "remote/hooks/widget_links.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

#include <QTabWidget>
#include <QWidget>

#include <map>
#include <mutex>
#include <set>

namespace {

enum class Kind { Common, Ras, Fields4GL };

struct Entry {
    const char* message;
    const char* hookClass;
    Kind kind;
    bool (*ids)(TReceiveMessage& m, uint16_t& id, uint16_t& parent);
};

template <class M>
bool idsOf(TReceiveMessage& m, uint16_t& id, uint16_t& parent) {
    auto& c = static_cast<M&>(m);
    id = c.newId;
    parent = c.parentId;
    return true;
}

#define LF_CREATE(NAME, CLASS) {MESSAGE_##NAME::Code, {#NAME, CLASS, Kind::Common, &idsOf<MESSAGE_##NAME>}}
#define LF_CREATE_KIND(NAME, CLASS, KIND) {MESSAGE_##NAME::Code, {#NAME, CLASS, KIND, &idsOf<MESSAGE_##NAME>}}

// Every create code the factory builds a hook for, with the hook class that code makes.
const std::map<uint16_t, Entry>& createTable() {
    static const std::map<uint16_t, Entry> table = {
        LF_CREATE(ZR_CREATEBMP, "TBitmapHook"),
        LF_CREATE(ZR_CREATEBROWSEBUTTON, "TBrowseButtonHook"),
        LF_CREATE(ZR_CREATEBTNBMP, "TBtnbmpHook"),
        LF_CREATE(ZR_CREATEBUTTON, "TSButtonHook"),
        LF_CREATE(ZR_CREATECALEND, "TZRCalendarHook"),
        LF_CREATE(ZR_CREATECHECKBOX, "TCheckBoxHook"),
        LF_CREATE(ZR_CREATECOMBOBOX, "TComboBoxHook"),
        LF_CREATE(ZR_CREATEFOLDER, "TFolderHook"),
        LF_CREATE(ZR_CREATEFOLDERPAGE, "TFolderPageHook"),
        LF_CREATE(ZR_CREATEFORM, "TWindowHook"),
        LF_CREATE(ZR_CREATEGET, "TGetHook"),
        LF_CREATE(ZR_CREATEGETDADOS, "TGetDadosHook"),
        LF_CREATE(ZR_CREATEGROUPBOX, "TGroupBoxHook"),
        LF_CREATE(ZR_CREATEIEXPLORER, "TIBrowserHook"),
        LF_CREATE(ZR_CREATELISTBOX, "TListBoxHook"),
        LF_CREATE(ZR_CREATEMENU, "TMenuHook"),
        LF_CREATE(ZR_CREATEMENUITEM, "TMenuItemHook"),
        LF_CREATE(ZR_CREATEMENUITEMPOPUP, "TMenuPopupItemHook"),
        LF_CREATE(ZR_CREATEMESSAGEBAR, "TMessageBarHook"),
        LF_CREATE(ZR_CREATEMESSAGEBARITEM, "TMessageBarItemHook"),
        LF_CREATE(ZR_CREATEMETER, "TMeterHook"),
        LF_CREATE(ZR_CREATEMULTIGET, "TMultiGetHook"),
        LF_CREATE(ZR_CREATEOPENSAVE, "TRemoteOpenSaveHook"),
        LF_CREATE(ZR_CREATEPAGEVIEW, "TPageViewHook"),
        LF_CREATE(ZR_CREATEPANEL, "TPanelHook"),
        LF_CREATE(ZR_CREATEPOPUPMENU, "TMenuPopupHook"),
        LF_CREATE(ZR_CREATEPUSHBUTTON, "TButtonHook"),
        LF_CREATE(ZR_CREATERADIOBUTTON, "TRadioButtonHook"),
        LF_CREATE(ZR_CREATESAY, "TSayHook"),
        LF_CREATE(ZR_CREATESCROLLBOX, "TScrollBoxHook"),
        LF_CREATE(ZR_CREATESELBR, "TZRSelbrHook"),
        LF_CREATE(ZR_CREATETAB, "TTabHook"),
        LF_CREATE(ZR_CREATETCBROWSE, "TCBrowseHook"),
        LF_CREATE(ZR_CREATETIMER, "TTimerHook"),
        LF_CREATE(ZR_CREATETOOLBAR, "TToolbarHook"),
        LF_CREATE(ZR_CREATETREE, "TTreeHook"),
        LF_CREATE(ZR_CREATEWORKTIME, "TWorktimeHook"),
        LF_CREATE(ZR_CREATECALENDGRID, "TZRCalendGridHook"),
        LF_CREATE(ZR_CREATEPRINTERSPOOL, "TPrinterSpoolHook"),
        LF_CREATE(ZR_CREATEOLECONTAINER, "TOleContainerHook"),
        LF_CREATE(ZR_CREATEGRAPHIC, "TChartWinHook"),
        LF_CREATE_KIND(ZR_CREATERAS, "TRasHook", Kind::Ras),
        LF_CREATE(ZR_CREATEDIALOG, "TModalDialogHook"),
        LF_CREATE(ZR_CREATEMENUBAR, "TMenubarHook"),
        LF_CREATE(ZR_CREATEWORKSPACE, "TWorkspaceHook"),
        LF_CREATE(ZR_CREATEWORKSPACEFOLDER, "TWorkspaceFolderHook"),
        LF_CREATE_KIND(ZR_4GLCREATEPROMPT, "t4JSPromptHook", Kind::Fields4GL),
        LF_CREATE_KIND(ZR_4GLCREATEWINDOW, "t4JSWindowHook", Kind::Fields4GL),
        LF_CREATE(ZR_4GLCREATEDISPLAYARRAY, "t4JSDisplayArrayHook"),
        LF_CREATE(ZR_4GLCREATEINPUTARRAY, "t4JSInputArrayHook"),
        LF_CREATE_KIND(ZR_4GLCREATEEDITALIAS, "t4JSInputHook", Kind::Fields4GL),
        LF_CREATE(ZR_CREATEHBUTTON, "THButtonHook"),
        LF_CREATE(ZR_CREATETOOLBOX, "TToolBoxHook"),
        LF_CREATE(ZR_CREATESIMPLEEDITOR, "TSimpleEditorHook"),
        LF_CREATE(ZR_CREATECOLORTRIANGLE, "TColorTriangleHook"),
        LF_CREATE(ZR_CREATESLIDER, "TSliderHook"),
        LF_CREATE(ZR_CREATESPINBOX, "TSpinBoxHook"),
        LF_CREATE(ZR_CREATESPLITTER, "TSplitterHook"),
        LF_CREATE(ZR_CREATEMULTIBTN, "TMultiBtnHook"),
        LF_CREATE(ZR_CREATELISTBOXEX, "TListBoxExHook"),
        LF_CREATE(ZR_CREATESCROLLAREA, "TScrollAreaHook"),
        LF_CREATE(ZR_CREATESVG, "TSVGHook"),
        LF_CREATE(ZR_CREATEDRAWER, "TDrawerHook"),
        LF_CREATE(ZR_CREATEPAINTPANEL, "TPaintPanelHook"),
        LF_CREATE(ZR_CREATEPANELCSS, "TPanelCssHook"),
        LF_CREATE(ZR_CREATEWINDOWDOCK, "tWindowDockHook"),
        LF_CREATE(ZR_CREATEMAINDOCK, "TMainDockHook"),
        LF_CREATE(ZR_CREATEGRID, "TGridHook"),
        LF_CREATE(ZR_CREATETPVIEWER, "TTPViewerHook"),
        LF_CREATE(ZR_CREATETRACKMENU, "TTrackMenuHook"),
        LF_CREATE(ZR_CREATESYSTEMTRAY, "TSystemTrayHook"),
        LF_CREATE(ZR_CREATEXMLVIEWER, "TXMLViewerHook"),
        LF_CREATE(ZR_CREATEMPLAYER, "TMediaPlayerHook"),
        LF_CREATE(ZR_CREATETGRIDCONTAINER, "TGridContainerHook"),
    };
    return table;
}

#undef LF_CREATE
#undef LF_CREATE_KIND

struct Registry {
    std::mutex lock;
    std::map<uint16_t, TComponentFactoryHook::Creator> creators;
    std::set<uint16_t> logged;
    TComponentFactoryHook::FourGLApplicationMaker application;
    TComponentFactoryHook::FourGLMainWindowMaker mainWindow;
};

Registry& registry() {
    static Registry r;
    return r;
}

const Entry* entryOf(uint16_t code) {
    const auto& table = createTable();
    auto it = table.find(code);
    return it == table.end() ? nullptr : &it->second;
}

// A create code whose control has not arrived yet: one log line per code and process.
void logMissing(uint16_t code, const char* message, const char* hookClass) {
    {
        std::lock_guard<std::mutex> guard(registry().lock);
        if (!registry().logged.insert(code).second) return;
    }
    char line[200];
    cSnprintf(line, sizeof line, "[WARN ] [SERVER] %s (0x%04X): %s is not built yet; nothing created\n", message,
              code, hookClass);
    writeLocalLog(line, true);
}

TObjectHook* objectParent(TTerminalMessageHook& session, uint16_t parentId) {
    return static_cast<TObjectHook*>(session.findObjectHook(parentId));
}

} // namespace

CTempScroll::~CTempScroll() {
    if (QWidget* scrolled = takeWidget()) scrolled->setParent(nullptr);
}

TSessionHookState::~TSessionHookState() {
    // The application goes with its session; its workspace page follows it (deferred).
    delete fourGLApplication.data();
}

void TComponentFactoryHook::registerCreator(uint16_t code, Creator creator) {
    std::lock_guard<std::mutex> guard(registry().lock);
    if (creator) registry().creators[code] = std::move(creator);
    else registry().creators.erase(code);
}

bool TComponentFactoryHook::hasCreator(uint16_t code) {
    std::lock_guard<std::mutex> guard(registry().lock);
    return registry().creators.count(code) != 0;
}

bool TComponentFactoryHook::isCreateCode(uint16_t code) { return entryOf(code) != nullptr; }

const char* TComponentFactoryHook::hookClassName(uint16_t code) {
    const Entry* e = entryOf(code);
    return e ? e->hookClass : nullptr;
}

bool TComponentFactoryHook::createIds(TReceiveMessage& message, uint16_t& id, uint16_t& parentId) {
    const Entry* e = entryOf(message.code);
    return e && e->ids(message, id, parentId);
}

void TComponentFactoryHook::set4GLMakers(FourGLApplicationMaker application, FourGLMainWindowMaker mainWindow) {
    std::lock_guard<std::mutex> guard(registry().lock);
    registry().application = std::move(application);
    registry().mainWindow = std::move(mainWindow);
}

TComponentFactoryHook::TComponentFactoryHook(TTerminalMessageHook& session)
    : TMessageHook(1, static_cast<TMessageHook*>(&session)), m_session(session) {
    setConnection(session.connection());
}

void TComponentFactoryHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    switch (message->code) {
    case MESSAGE_ZR_4GLCREATEMAINWINDOW::Code: createMainWindow4GL(*message); return;
    case MESSAGE_ZR_4GLENDMAINWINDOW::Code: {
        TSessionHookState* state = TSessionHookState::of(&m_session);
        auto* app = dynamic_cast<T4GLApplicationLink*>(state ? state->fourGLApplication.data() : nullptr);
        if (!app) ThrowAssert(__FILE__, 699, "There is not mainwindow to destroy neither a 4JS Application.");
        app->closeCurrentMainWindow();
        return;
    }
    case MESSAGE_ZR_4GLSETBACKGROUND::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLSETBACKGROUND*>(message);
        if (TApplication* app = application()) app->colorSet().setBackground(m->red, m->green, m->blue);
        return;
    }
    case MESSAGE_ZR_4GLSETLINECOLOR::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLSETLINECOLOR*>(message);
        if (TApplication* app = application()) app->colorSet().setLineColor(m->red, m->green, m->blue);
        return;
    }
    default: break;
    }
    const Entry* entry = entryOf(message->code);
    if (!entry) return;
    Creator creator;
    {
        std::lock_guard<std::mutex> guard(registry().lock);
        auto it = registry().creators.find(message->code);
        if (it != registry().creators.end()) creator = it->second;
    }
    if (!creator) {
        logMissing(message->code, entry->message, entry->hookClass);
        return;
    }
    uint16_t id = 0, parentId = 0;
    entry->ids(*message, id, parentId);
    TObjectHook* parent = entry->kind == Kind::Ras ? nullptr : objectParent(m_session, parentId);
    TMessageHook* hook = creator(id, parent, m_session, *message);
    if (!hook) return;
    if (entry->kind != Kind::Fields4GL) m_session.setLastCreatedHook(hook);
    if (entry->kind != Kind::Ras && hook->isObjectHook()) {
        static_cast<TObjectHook*>(hook)->setCreateCode(message->code);
        // A form's number, as the session read its creation.
        if (message->form != 0) static_cast<TObjectHook*>(hook)->setFormNumber(message->form);
    }
}

void TComponentFactoryHook::createMainWindow4GL(TReceiveMessage& message) {
    auto& m = static_cast<MESSAGE_ZR_4GLCREATEMAINWINDOW&>(message);
    TSessionHookState* state = TSessionHookState::of(&m_session);
    FourGLApplicationMaker makeApplication;
    FourGLMainWindowMaker makeMainWindow;
    {
        std::lock_guard<std::mutex> guard(registry().lock);
        makeApplication = registry().application;
        makeMainWindow = registry().mainWindow;
    }
    if (!state->fourGLApplication) {
        QWidget* host = m_session.parentWidget();
        QWidget* topLevel = host ? host->window() : nullptr;
        QWidget* app = makeApplication ? makeApplication(topLevel, m_session, m.newId) : new QWidget(topLevel);
        if (!makeApplication) app->setObjectName(QStringLiteral("t4JSApplication"));
        state->fourGLApplication = app;
        if (auto* tabs = qobject_cast<QTabWidget*>(host)) {
            auto* scroll = new CTempScroll(topLevel);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setFocusPolicy(Qt::NoFocus);
            if (TApplication* a = application()) {
                QPalette palette = scroll->palette();
                palette.setColor(QPalette::Window, a->colorSet().formBackground());
                scroll->setPalette(palette);
                scroll->setAutoFillBackground(true);
            }
            const QString title =
                m_session.defaultCaption().isEmpty() ? m_session.program() : m_session.defaultCaption();
            // A workspace folder adds its tabs itself (program name, close button).
            if (auto* host = dynamic_cast<TTabHostLink*>(tabs)) host->addHostedTab(scroll, title);
            else tabs->setCurrentIndex(tabs->addTab(scroll, title));
            scroll->setAlignment(Qt::AlignCenter);
            scroll->setWidget(app);
            QObject::connect(app, &QObject::destroyed, scroll, &QObject::deleteLater);
        }
    }
    if (!makeMainWindow) {
        logMissing(message.code, "ZR_4GLCREATEMAINWINDOW", "t4JSMainWindowHook");
        return;
    }
    TObjectHook* hook = makeMainWindow(m.newId, objectParent(m_session, m.parentId), m_session, message,
                                       state->fourGLApplication.data());
    if (hook) hook->setCreateCode(message.code);
}

void registerCoreSubHooks() {
    TTerminalMessageHook::setSubHookMaker(TTerminalMessageHook::ComponentFactory,
                                          [](TTerminalMessageHook& s) { return new TComponentFactoryHook(s); });
    TTerminalMessageHook::setSubHookMaker(TTerminalMessageHook::ResourceManager,
                                          [](TTerminalMessageHook& s) { return new TResourceManager(s); });
    TTerminalMessageHook::setSubHookMaker(TTerminalMessageHook::HotKeys,
                                          [](TTerminalMessageHook& s) { return new THotkeysHook(s); });
}
