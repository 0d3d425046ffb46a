#include "remote/controls/registration.h"

#include "remote/controls/calendar.h"
#include "remote/controls/radiobuttons.h"
#include "remote/controls/sbutton.h"
#include "remote/controls/scrollbox.h"
#include "remote/controls/tsay.h"
#include "remote/controls/worktime.h"

void registerControlHooks() {
    registerSayHooks();
    registerStandardButtonHooks();
    registerRadioButtonHooks();
    registerCalendarHooks();
    registerWorktimeHooks();
    registerScrollBoxHooks();
}
