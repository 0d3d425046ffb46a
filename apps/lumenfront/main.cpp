// Program entry of both deliverables: lumenfront, and with LF_EARLIER_BUILD the earlier build
// lumenfront-r11572, built from the same libraries plus lf_legacy.
#include "remote/4gl/application4gl.h"
#include "remote/app/startup.h"
#include "remote/controls/registration.h"
#include "remote/entry/registration.h"
#include "remote/hooks/componentfactory.h"
#include "remote/printing/registration.h"
#include "remote/services/execinclient.h"
#include "remote/services/libmanager.h"
#include "remote/services/registration.h"
#include "remote/session/terminal.h"
#include "remote/windows/registration.h"
#ifdef LF_EARLIER_BUILD
#include "legacy/earlierbuild.h"
#endif

int main(int argc, char** argv) {
#ifdef LF_EARLIER_BUILD
    // Before anything else: every layer reads the build variant from here on.
    startEarlierBuild();
#endif
    registerCoreSubHooks();
    registerWindowHooks();
    registerEntryHooks();
    registerControlHooks();
    registerExecInClient();
    registerPrintingHooks();
    registerLibraryManagers();
    registerServiceHooks();
    register4GLHooks();
    installSessionStarter();
    return lumenfrontMain(argc, argv);
}
