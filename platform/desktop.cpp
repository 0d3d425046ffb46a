#include "platform/desktop.h"

namespace platform {

bool desktopThemed() { return false; }

WindowHandle findCompanionWindow() { return 0; }

long sendCompanionText(WindowHandle, const char*) { return 0; }

} // namespace platform
