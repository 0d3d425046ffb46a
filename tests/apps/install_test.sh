#!/usr/bin/env bash
# `cmake --install` of a build folder into a scratch prefix: both programs, their control plugins, the desktop entry (as
# desktop-file-validate sees it) and the icon at every size, each a PNG of its size; the installed
# programs run from there.
#   install_test.sh <build folder>
set -euo pipefail
B=${1:?build folder}
PREFIX=$(mktemp -d "${TMPDIR:-/tmp}/lf-install.XXXXXX")
trap 'rm -rf "$PREFIX"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$B" --prefix "$PREFIX" >"$PREFIX.log" 2>&1 || { cat "$PREFIX.log" >&2; rm -f "$PREFIX.log"; fail "cmake --install"; }
rm -f "$PREFIX.log"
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
mkdir -m 700 "$PREFIX/run"
# (-T ends with -1 like every start that shows a text and quits.)
for p in lumenfront:13348 lumenfront-r11572:11572; do
  build=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$PREFIX/run" \
          "$PREFIX/bin/${p%%:*}" -T 2>/dev/null || true)
  grep -q "Revision: ${p#*:}" <<<"$build" || fail "${p%%:*} -T does not print its build: $build"
done
echo "installed into $PREFIX: ok"
