#!/usr/bin/env bash
# The demonstration as a screen-reader user meets it: the client started with -AC on a private Xvfb,
# with a private session bus whose accessibility bus says a screen reader runs, and its tree read
# through AT-SPI by tests/apps/atspi_tree.py (pyatspi), a key pressed with xdotool. Under CI=true a
# missing tool fails the test; elsewhere it is skipped (exit 77).
#   atspi_test.sh <build folder>
set -uo pipefail
B=${1:?build folder}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
unavailable() {
  echo "unavailable: $*" >&2
  [ "${CI:-}" = true ] && exit 1
  exit 77
}
for tool in Xvfb dbus-daemon dbus-send xdotool; do command -v "$tool" >/dev/null || unavailable "$tool"; done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || unavailable "python3-pyatspi"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/lf-atspi.XXXXXX")
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
show() { for f in "$WORK"/*.log; do echo "--- $(basename "$f")"; tail -n 40 "$f"; done; }
# waits (at most $2 tenths of a second) until file $1 is not empty
waitfor() { for _ in $(seq "$2"); do [ -s "$1" ] && return 0; sleep 0.1; done; return 1; }

export XDG_RUNTIME_DIR="$WORK"
# A display number of this run's own (a taken one makes Xvfb end at once: the next is tried); Xvfb
# writes the number once it is ready.
for attempt in 0 1 2 3 4 5 6 7 8 9; do
  number=$((100 + ($$ * 7 + attempt * 37) % 800))
  : >"$WORK/display"
  Xvfb ":$number" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$WORK/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  # ready, and answering a client (a display that does not answer is left for the next number)
  if [ -s "$WORK/display" ]; then
    for _ in $(seq 50); do
      DISPLAY=":$(head -n 1 "$WORK/display")" xdotool getdisplaygeometry >/dev/null 2>&1 && break
      kill -0 "$xvfb" 2>/dev/null || break
      sleep 0.2
    done
    DISPLAY=":$(head -n 1 "$WORK/display")" xdotool getdisplaygeometry >/dev/null 2>&1 && { pids+=("$xvfb"); break; }
    : >"$WORK/display"
  fi
  kill "$xvfb" 2>/dev/null || true
done
[ -s "$WORK/display" ] || { show; unavailable "Xvfb did not start"; }
export DISPLAY=":$(head -n 1 "$WORK/display")"
dbus-daemon --session --nofork --print-address=1 >"$WORK/bus" 2>"$WORK/dbus.log" &
pids+=($!)
waitfor "$WORK/bus" 100 || { show; unavailable "dbus-daemon did not start"; }
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/bus")
# As the desktop says it while a screen reader runs: the toolkit's bridge comes up enabled.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
  string:org.a11y.Status string:ScreenReaderEnabled variant:boolean:true >"$WORK/a11y.log" 2>&1 ||
  { show; unavailable "the accessibility bus did not answer"; }

"$B/tests/server/lf-testserver" --demo --broker accept --port-file "$WORK/port" >"$WORK/server.log" 2>&1 &
pids+=($!)
waitfor "$WORK/port" 100 || { show; echo "FAIL: the test server did not start" >&2; exit 1; }
port=$(cat "$WORK/port")
mkdir -p "$WORK/config/lumenfront"
printf '[config]\r\nlastmainprog = DEMO\r\n[drivers]\r\nactive = demo\r\n[demo]\r\nserver = 127.0.0.1\r\nport = %s\r\n' \
  "$port" >"$WORK/config/lumenfront/lumenfront.ini"
XDG_CONFIG_HOME="$WORK/config" QT_QPA_PLATFORM=xcb "$B/apps/lumenfront/lumenfront" \
  -Z=127.0.0.1 -Y="$port" -P=DEMO -Q -m -AC >"$WORK/client.log" 2>&1 &
pids+=($!)

/usr/bin/python3 "$HERE/atspi_tree.py" "lumenfront - demonstração" 120
rc=$?
[ "$rc" = 0 ] || show
exit "$rc"
