#!/usr/bin/env bash
# Takes the screenshot of the demonstration window shown in the README (docs/demo-window.png):
# a virtual display (Xvfb) with a small window manager, the demonstration server and the client,
# one click on "Contar" so that the server's new title shows, then a capture of the screen.
#   bash scripts/demo-screenshot.sh [output.png]
# LF_BUILD names an existing build folder to take the programs from (default: a release build).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
OUT=$(realpath -m "${1:-$ROOT/docs/demo-window.png}")
B="${LF_BUILD:-$ROOT/build/release}"

if [ "${LF_SCREENSHOT_INNER:-}" != 1 ]; then
  bash "$ROOT/scripts/install-deps.sh"
  if [ -z "${LF_BUILD:-}" ]; then
    cmake -S "$ROOT" -B "$B" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLF_TESTS=ON \
          -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  fi
  # the chart on the form's first page is drawn by the charts plugin
  cmake --build "$B" -j "$JOBS" --target lumenfront lf-testserver lf_plugin_charts
  exec env LF_SCREENSHOT_INNER=1 LF_BUILD="$B" xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$OUT"
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/lumenfront-shot.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
# A window manager draws the title bar and lets the form take the screen.
jwm >/dev/null 2>&1 &
pids+=($!)
sleep 1
bash "$ROOT/scripts/run-demo.sh" "$B" >"$WORK/demo.log" 2>&1 &
pids+=($!)
win=$(timeout 30 xdotool search --sync --onlyvisible --name "demonstra")
sleep 2
# One click on "Contar" (docked left of the folder, right of the tree menu, in the lower half of
# the form): the server answers with a new title.
geometry=$(xdotool getwindowgeometry --shell "$win")
eval "$geometry"
xdotool mousemove --sync $((X + WIDTH * 22 / 100)) $((Y + HEIGHT * 70 / 100)) click 1
sleep 2
xwd -root -silent | convert xwd:- "$OUT"
echo "screenshot: $OUT"
