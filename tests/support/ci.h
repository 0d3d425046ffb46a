#pragma once
// Whether the tests run under CI (CI=true), where nothing a test needs may be missing: see
// unavailable.h (tests) and peerUnavailable below (benchmarks).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace lftest {

inline bool underCI() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

// A benchmark whose real peer (gzip, curl...) cannot run: under CI the program ends with a failure
// and the reason; elsewhere `skip` is called with it (the benchmark's SkipWithError).
template <class State>
void peerUnavailable(State& state, const std::string& why) {
    if (underCI()) {
        std::fprintf(stderr, "needed under CI: %s\n", why.c_str());
        std::exit(1);
    }
    state.SkipWithError(why.c_str());
}

} // namespace lftest
