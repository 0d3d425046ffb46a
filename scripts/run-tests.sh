#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test through CTest, in parallel, each with a time-out.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/install-deps.sh"
B="$ROOT/build/test"
# Configured once, when the build folder is new (the build re-runs CMake when a CMakeLists.txt changed).
if [ ! -f "$B/build.ninja" ]; then
  cmake -S "$ROOT" -B "$B" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLF_SANITIZE=ON -DLF_TESTS=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
cmake --build "$B" -j "$JOBS"
export QT_QPA_PLATFORM=offscreen
# intercept_tls_get_addr=0: the leak checker of this toolchain, with this C library, at times reads
# a bogus dynamic TLS range of a loaded plugin and its tracer dies ("Tracer caught signal 11") after
# a test has passed; without the interception it does not track those ranges.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$B"
# Most tests spend their time waiting on a peer, a display or a server's answer, not computing (a
# run with one test per core kept two cores about half busy): twice as many tests as cores. The
# tests of real input on a desktop still run alone.
exec ctest --output-on-failure --no-label-summary -j "$((JOBS * 2))" --timeout 300
