#include "platform/desktop.h"

#include <xcb/xcb.h>

namespace platform {

bool desktopThemed() { return false; }

WindowHandle findCompanionWindow() { return 0; }

long sendCompanionText(WindowHandle, const char*) { return 0; }

std::string x11DisplayProblem(const char* displayName) {
    const std::string name = displayName ? displayName : "";
    xcb_connection_t* connection = xcb_connect(name.empty() ? nullptr : name.c_str(), nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error == 0) return std::string();
    if (error == XCB_CONN_CLOSED_PARSE_ERR) return "DISPLAY=" + name + " is not a display name";
    return "DISPLAY=" + name + " names no X server that answers (start it in a desktop session, or with "
           "QT_QPA_PLATFORM=offscreen for a run without windows)";
}

} // namespace platform
