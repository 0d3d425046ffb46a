// Program entry. Until the client opens windows it prints its build text and exits.
#include "lib_base/buildinfo.h"

#include <cstdio>
#include <string>

int main() {
#ifdef LF_EARLIER_BUILD
    // The earlier build carries its own build date and revision.
    std::string text = std::string(buildVersion()) + "-" + buildDateDigits("Aug 18 2016") + "\n" +
                       buildLibraryVersion() + "\nRevision: 11572";
#else
    std::string text = getBuildVersionText();
#endif
    std::printf("%s\n", text.c_str());
    return 0;
}
