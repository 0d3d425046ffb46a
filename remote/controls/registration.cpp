#include "remote/controls/registration.h"

#include "remote/controls/radiobuttons.h"
#include "remote/controls/sbutton.h"
#include "remote/controls/tsay.h"

void registerControlHooks() {
    registerSayHooks();
    registerStandardButtonHooks();
    registerRadioButtonHooks();
}
