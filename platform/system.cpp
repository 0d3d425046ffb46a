#include "platform/system.h"

#include <cstdlib>

namespace platform {

int osVersionCode() {
    return kOsCodeLinux;
}

} // namespace platform

namespace platform {

bool isRemoteSession() {
    const char* ssh = std::getenv("SSH_CONNECTION");
    const char* xrdp = std::getenv("XRDP_SESSION");
    return (ssh && *ssh) || (xrdp && *xrdp);
}

} // namespace platform
