#include "remote/controls/registration.h"

#include "remote/controls/calendar.h"
#include "remote/controls/chart.h"
#include "remote/controls/calendgrid.h"
#include "remote/controls/docks.h"
#include "remote/controls/mediaplayer.h"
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
#include "remote/controls/webbrowser.h"
#include "remote/controls/worktime.h"
#include "remote/controls/xmlviewer.h"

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
    registerBrowserHooks();
    registerMediaPlayerHooks();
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
