#include "remote/controls/registration.h"

#include "remote/controls/treehook.h"

void registerControlHooks() {
    registerTreeHooks();
}
