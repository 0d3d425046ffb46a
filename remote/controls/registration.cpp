#include "remote/controls/registration.h"

#include "remote/controls/meter.h"
#include "remote/controls/msgbar.h"
#include "remote/controls/toolbar.h"

void registerControlHooks() {
    registerToolbarHooks();
    registerMessageBarHooks();
    registerMeterHooks();
}
