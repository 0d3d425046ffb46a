#include "platform/thread.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

unsigned currentThreadId() {
    thread_local unsigned id = static_cast<unsigned>(::syscall(SYS_gettid));
    return id;
}

} // namespace platform
