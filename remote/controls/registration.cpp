#include "remote/controls/registration.h"

#include "remote/controls/calendar.h"
#include "remote/controls/worktime.h"

void registerControlHooks() {
    registerCalendarHooks();
    registerWorktimeHooks();
}
