#include "remote/controls/registration.h"

#include "remote/controls/calendar.h"
#include "remote/controls/chart.h"
#include "remote/controls/controlplugins.h"
#include "remote/controls/calendgrid.h"
#include "remote/controls/docks.h"
#include "remote/controls/meter.h"
#include "remote/controls/msgbar.h"
#include "remote/controls/olecontainer.h"
#include "remote/controls/opensave.h"
#include "remote/controls/paintpanel.h"
#include "remote/controls/panels.h"
#include "remote/controls/radiobuttons.h"
#include "remote/controls/sbutton.h"
#include "remote/controls/systemtray.h"
#include "remote/controls/scrollbox.h"
#include "remote/controls/tabs.h"
#include "remote/controls/toolbar.h"
#include "remote/controls/treehook.h"
#include "remote/controls/tsay.h"
#include "remote/controls/worktime.h"
#include "remote/controls/xmlviewer.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"

namespace {

// A control whose hook lives in a plugin: the first create loads the plugin; without it nothing is
// built, as for a code whose control the program lacks (the plugin's failure is logged once).
void registerPluginHook(uint16_t code, controlplugins::Plugin plugin, const char* entry) {
    using Make = TMessageHook* (*)(uint16_t, TObjectHook*, TTerminalMessageHook*);
    TComponentFactoryHook::registerCreator(
        code, [plugin, entry](uint16_t id, TObjectHook* parent, TTerminalMessageHook& session, TReceiveMessage&) -> TMessageHook* {
            auto make = reinterpret_cast<Make>(controlplugins::entry(plugin, entry));
            return make ? make(id, parent, &session) : nullptr;
        });
}

}  // namespace

void registerControlHooks() {
    registerSayHooks();
    registerStandardButtonHooks();
    registerRadioButtonHooks();
    registerCalendarHooks();
    registerWorktimeHooks();
    registerTreeHooks();
    registerToolbarHooks();
    registerMessageBarHooks();
    registerMeterHooks();
    registerScrollBoxHooks();
    registerSystemTrayHooks();
    registerPluginHook(MESSAGE_ZR_CREATEIEXPLORER::Code, controlplugins::Plugin::Web, "lf_web_createBrowserHook");
    registerPluginHook(MESSAGE_ZR_CREATEMPLAYER::Code, controlplugins::Plugin::Media, "lf_media_createPlayerHook");
    registerOleContainerHooks();
    registerPaintPanelHooks();
    registerOpenSaveHooks();
    registerChartHooks();
    registerPanelHooks();
    registerDockHooks();
    registerTabHooks();
    registerXmlViewerHooks();
    registerCalendGridHooks();
}
