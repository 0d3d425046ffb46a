#include "remote/controls/registration.h"

#include "remote/controls/scrollbox.h"

// One line per control family; each family registers its own hooks in its own file.
void registerControlHooks() {
    registerScrollBoxHooks();
}
