#!/usr/bin/env bash
# Runs the demonstration: the test server with the demonstration form on the loopback address, and
# the client (from the build folder given first) against it. Further arguments go to the client.
#   bash scripts/run-demo.sh build/release [client arguments]
set -euo pipefail
B=${1:?build folder}
shift
SERVER="$B/tests/server/lf-testserver"
CLIENT="$B/apps/lumenfront/lumenfront"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/lumenfront-demo.XXXXXX")
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

"$SERVER" --demo --broker accept --port-file "$WORK/port" >"$WORK/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  [ -s "$WORK/port" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$WORK/server.log" >&2; exit 1; }
  sleep 0.1
done
port=$(cat "$WORK/port")
echo "demonstration server on 127.0.0.1 port $port (log: messages of the client)"

# Settings of the demonstration only, in the scratch folder; a ".4gl" program (-P=DEMO.4gl) reads
# the settings file of its own brand.
for name in lumenfront dariveriraredid; do
  mkdir -p "$WORK/config/$name"
  printf '[config]\r\nlastmainprog = DEMO\r\n[drivers]\r\nactive = demo\r\n[demo]\r\nserver = 127.0.0.1\r\nport = %s\r\n' \
    "$port" >"$WORK/config/$name/$name.ini"
done
XDG_CONFIG_HOME="$WORK/config" "$CLIENT" -Z=127.0.0.1 -Y="$port" -P=DEMO "$@"
