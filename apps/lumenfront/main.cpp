// Program entry.
#ifdef LF_EARLIER_BUILD
#include "lib_base/buildinfo.h"

#include <cstdio>
#include <string>

// The earlier build prints its build text until its own variants are in.
int main() {
    std::string text = std::string(buildVersion()) + "-" + buildDateDigits("Aug 18 2016") + "\n" +
                       buildLibraryVersion() + "\nRevision: 11572";
    std::printf("%s\n", text.c_str());
    return 0;
}
#else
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

int main(int argc, char** argv) {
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
#endif
