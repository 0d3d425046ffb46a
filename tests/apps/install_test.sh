#!/usr/bin/env bash
# The installation as the README gives it, from a fresh copy of the source tree (so a fresh build
# folder): its run command `bash scripts/run-client.sh` (here with -T, which prints the build and
# ends, so that no window is needed), then `cmake --install build/release --prefix <prefix>`. Then
# both programs, their control plugins, the desktop entry (as desktop-file-validate sees it) and the icon at every size,
# each a PNG of its size; the installed programs run from there.
#   install_test.sh <source folder>
set -euo pipefail
SRC=${1:?source folder}
T=$(mktemp -d "${TMPDIR:-/tmp}/lf-install.XXXXXX")
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The tree without its build folders and Git data, as a fresh clone has it.
mkdir -p "$T/src" "$T/config" "$T/run"
chmod 700 "$T/run"
tar -C "$SRC" --exclude=./build --exclude=./.git -cf - . | tar -C "$T/src" -xf -
cd "$T/src"

# The README's run command. -T prints the build and ends with 255, like every start that shows a
# text and quits; the settings folder is a scratch one, so no settings of the user decide anything.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$T/config" XDG_RUNTIME_DIR="$T/run" \
    bash scripts/run-client.sh -Z=127.0.0.1 -Y=7890 -T >"$T/run-client.log" 2>&1
status=$?
set -e
if [ "$status" != 255 ]; then
  # The failed step with what it printed (ninja puts it right after "FAILED:"), then the end of the
  # log and the free space: a full disk leaves a compiler's error unwritten.
  grep -A 30 -m 3 '^FAILED:' "$T/run-client.log" >&2 || true
  tail -n 20 "$T/run-client.log" >&2
  df -h "$T" >&2 || true
  fail "run-client.sh -T ended with $status"
fi
grep -q "Revision: 13348" "$T/run-client.log" || { tail -n 40 "$T/run-client.log" >&2; fail "the client did not print its build"; }

# The README's install command.
PREFIX="$T/prefix"
cmake --install build/release --prefix "$PREFIX" >"$T/install.log" 2>&1 || { cat "$T/install.log" >&2; fail "cmake --install"; }
for p in lumenfront lumenfront-r11572; do
  [ -x "$PREFIX/bin/$p" ] || fail "bin/$p missing"
done
entry="$PREFIX/share/applications/lumenfront.desktop"
[ -f "$entry" ] || fail "desktop entry missing"
desktop-file-validate "$entry" || fail "desktop-file-validate"
grep -qx 'Categories=Network;' "$entry" || fail "not in the Network category"
grep -qx 'Icon=lumenfront' "$entry" || fail "not the brand icon"
grep -qx 'Exec=lumenfront' "$entry" || fail "Exec"
for size in 16 22 24 32 48 64 128 256; do
  icon="$PREFIX/share/icons/hicolor/${size}x${size}/apps/lumenfront.png"
  [ -f "$icon" ] || fail "icon $size missing"
  got=$(identify -format '%m %wx%h' "$icon")
  [ "$got" = "PNG ${size}x${size}" ] || fail "icon $size is $got"
done
# The control plugins, found by the programs in ../lib/lumenfront.
for plugin in web media charts; do
  [ -f "$PREFIX/lib/lumenfront/liblumenfront-$plugin.so" ] || fail "plugin $plugin missing"
done
# Nothing else is installed.
extra=$(cd "$PREFIX" && find . -type f | grep -v -e '^./bin/' -e '^./lib/lumenfront/liblumenfront-[a-z]*\.so$' -e '^./share/applications/' -e '^./share/icons/hicolor/' || true)
[ -z "$extra" ] || fail "unexpected files: $extra"
# The installed programs run from the prefix.
for p in lumenfront:13348 lumenfront-r11572:11572; do
  build=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$T/run" \
          "$PREFIX/bin/${p%%:*}" -T 2>/dev/null || true)
  grep -q "Revision: ${p#*:}" <<<"$build" || fail "${p%%:*} -T does not print its build: $build"
done
echo "built and installed as the README says: ok"
