#!/usr/bin/env bash
# scripts/run-client.sh (and install-deps.sh under it) with every package present: one dpkg-query
# call, no apt-get; a build folder that exists is built but not configured again; a new one is
# configured once. The client that starts is a stand-in that records its arguments.
#   run_client_test.sh <source folder>
set -euo pipefail
SRC=${1:?source folder}
T=$(mktemp -d "${TMPDIR:-/tmp}/lf-scripts.XXXXXX")
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; echo "--- calls:" >&2; cat "$T/calls" >&2 || true; exit 1; }

mkdir -p "$T/tree/scripts" "$T/bin"
cp "$SRC/scripts/common.sh" "$SRC/scripts/install-deps.sh" "$SRC/scripts/run-client.sh" "$T/tree/scripts/"
: >"$T/calls"
# dpkg-query: every package installed (as `dpkg-query -W -f=...` prints it); apt-get must not run.
cat >"$T/bin/dpkg-query" <<'SH'
#!/usr/bin/env bash
echo "dpkg-query $*" >>"$CALLS"
shift 2
for p in "$@"; do [ "$p" = "${MISSING:-}" ] || echo "$p installed"; done
SH
cat >"$T/bin/apt-get" <<'SH'
#!/usr/bin/env bash
echo "apt-get $*" >>"$CALLS"
[ -n "${MISSING:-}" ]
SH
cat >"$T/bin/locale" <<'SH'
#!/usr/bin/env bash
echo pt_BR.utf8
SH
# cmake: a configure makes the build folder's build.ninja; a build makes the client stand-in.
cat >"$T/bin/cmake" <<'SH'
#!/usr/bin/env bash
echo "cmake $*" >>"$CALLS"
if [ "$1" = "-S" ]; then
  mkdir -p "$4" && : >"$4/build.ninja"
elif [ "$1" = "--build" ]; then
  mkdir -p "$2/apps/lumenfront"
  printf '#!/usr/bin/env bash\necho "client $*" >>"$CALLS"\n' >"$2/apps/lumenfront/lumenfront"
  chmod +x "$2/apps/lumenfront/lumenfront"
fi
SH
chmod +x "$T/bin/"*
export CALLS="$T/calls" PATH="$T/bin:$PATH" XDG_CONFIG_HOME="$T/config"

# First start: the build folder is new, so it is configured once.
bash "$T/tree/scripts/run-client.sh" -Z=erp -Y=7000 >/dev/null
[ "$(grep -c '^dpkg-query' "$T/calls")" = 1 ] || fail "first start: dpkg-query not called once"
[ "$(grep -c '^cmake -S' "$T/calls")" = 1 ] || fail "first start: not configured once"
grep -q '^client -Z=erp -Y=7000$' "$T/calls" || fail "first start: the client did not start"

# Second start, nothing changed: one package query, no configure, the build, the client.
: >"$T/calls"
bash "$T/tree/scripts/run-client.sh" -Z=erp -Y=7000 >/dev/null
[ "$(grep -c '^dpkg-query' "$T/calls")" = 1 ] || fail "second start: dpkg-query not called once"
grep -q '^apt-get' "$T/calls" && fail "second start: apt-get ran"
grep -q '^cmake -S' "$T/calls" && fail "second start: configured again"
grep -q '^cmake --build' "$T/calls" || fail "second start: not built"
grep -q '^client -Z=erp -Y=7000$' "$T/calls" || fail "second start: the client did not start"

# A package missing: only that one is installed.
: >"$T/calls"
MISSING=xdotool bash "$T/tree/scripts/install-deps.sh" >/dev/null
grep -q '^apt-get .* install .*--no-install-recommends xdotool$' "$T/calls" || fail "the missing package not installed alone"
echo ok
