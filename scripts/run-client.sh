#!/usr/bin/env bash
# Installs what is missing, builds the client and starts it. Arguments go to the client.
#
# When no server is configured (no settings file and no -Z argument), the demonstration runs
# instead: the test server starts on the loopback address with the demonstration form, and the
# client connects to it with settings of its own in a scratch folder. The session ends when the
# demonstration window is closed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/install-deps.sh"
B="$ROOT/build/release"
CLIENT="$B/apps/lumenfront/lumenfront"
CONFIG_DIR="${XDG_CONFIG_HOME:-$HOME/.config}/lumenfront"

demo=1
[ -f "$CONFIG_DIR/lumenfront.ini" ] && demo=0
[ -f "$(dirname "$CLIENT")/lumenfront.ini" ] && demo=0
for a in "$@"; do
  case "$a" in -[zZ]=*|-9=*) demo=0 ;; esac
done

# Configured once, when the build folder is new; later builds re-run CMake themselves when a
# CMakeLists.txt changed.
if [ ! -f "$B/build.ninja" ]; then
  cmake -S "$ROOT" -B "$B" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLF_TESTS=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
# Both programs, their control plugins and the desktop icons, so that `cmake --install "$B"` finds
# everything it installs; the demonstration also needs the test server.
TARGETS=(lumenfront lumenfront-r11572 lf_plugin_web lf_plugin_media lf_plugin_charts lumenfront_icons)
if [ "$demo" = 0 ]; then
  cmake --build "$B" -j "$JOBS" --target "${TARGETS[@]}"
  exec "$CLIENT" "$@"
fi

cmake --build "$B" -j "$JOBS" --target "${TARGETS[@]}" lf-testserver
exec bash "$ROOT/scripts/run-demo.sh" "$B" "$@"
