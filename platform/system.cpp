#include "platform/system.h"

namespace platform {

int osVersionCode() {
    return kOsCodeLinux;
}

} // namespace platform
