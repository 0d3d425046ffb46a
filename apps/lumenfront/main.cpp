// Program entry. Until the client opens windows it prints its build text and exits.
#include "lib_base/buildinfo.h"

#include <cstdio>

int main() {
    std::printf("%s\n", getBuildVersionText().c_str());
    return 0;
}
