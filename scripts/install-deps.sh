#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the tests and the program need.
# Does nothing when all of them are present. Run as root.
set -euo pipefail

PACKAGES=(
  # tool chain
  cmake ninja-build ccache clang lld libclang-rt-14-dev g++ python3 pkg-config
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # benchmark-only: the protobuf baseline beside the field codec
  libprotobuf-dev protobuf-compiler
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-svg-dev qt6-charts-dev
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libgl-dev
  # libraries
  zlib1g-dev libssl-dev libsparsehash-dev libp11-dev libntlm0-dev
  # the look whether DISPLAY names a running X server, before the toolkit starts
  libxcb1-dev
  # print files: QR and Data Matrix symbols made in the process; their tests read them back
  libzint-dev zbar-tools dmtx-utils
  # the user check through PAM, and the tool that makes the pam_userdb database of its test
  libpam0g-dev db-util
  # the earlier build's user check: GSSAPI with the NTLM mechanism
  gss-ntlmssp libgssapi-krb5-2 libkrb5-dev
  # locales for the locale-independence tests
  locales
  # real peers used by the tests; ping is also what the client runs for latency checks
  openssl gzip iputils-ping
  # the widget tests check saved images with ImageMagick's identify
  imagemagick
  # the free fonts built into the client
  fonts-dejavu-core
  # a real PKCS#11 token for the token tests (SoftHSM2) and the tool that writes keys and
  # certificates onto it (pkcs11-tool)
  softhsm2 opensc
  # HTTP peers of the HTTP client tests: web server (with its TLS module, which is only a
  # recommendation of lighttpd), proxies, and curl as the benchmark's baseline
  lighttpd lighttpd-mod-openssl tinyproxy squid curl
  # the TLS front of the test server in the TLS session tests
  socat
  # the CD-ROM image the open/save dialog's drive test loop-mounts where the kernel allows
  genisoimage
  fuseiso
  # a virtual display with a small window manager for the demonstration's screenshot, and the
  # tools that find, click and capture its window
  xvfb xauth jwm x11-apps imagemagick xdotool
  # the click benchmark's real pointer input, sent through the X server's XTest extension
  libxtst-dev
  # the typing tests' Brazilian keyboard map on their own display (setxkbmap), its data, and the
  # compose tables through which the toolkit turns dead keys into accented letters
  x11-xkb-utils xkb-data libx11-data
  # network namespaces, virtual links and a firewall rule for the test of a server that vanishes
  # from the network
  iproute2 nftables
  # the program tests: the installed desktop entry's check, and xprop to see the window manager up
  desktop-file-utils x11-utils
  # the edit-field pop-ups on a small Xvfb screen, with the session bus and the accessibility bus
  # that tell the toolkit a screen reader is at work
  dbus-daemon dbus-bin at-spi2-core
  # the screen reader's view of the demonstration: the accessibility tree read through AT-SPI
  python3-pyatspi
  # the browser and the media player (with its back end's plugins), and the tray host of their tests
  qt6-webengine-dev qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good trayer
  # printing: the CUPS spooler and PDF queues of the printing tests, the PDF readers that check their
  # pages, and the metric-compatible stand-ins for "Courier New" and "Arial"
  cups printer-driver-cups-pdf poppler-utils fonts-liberation
)

# One dpkg-query call for the whole list: when every package is installed nothing else runs.
declare -A installed=()
while read -r name status; do
  [ "$status" = "installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

# pt_BR.UTF-8 is used to show that number and date texts do not follow the process locale.
if ! locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$'; then
  sed -i 's/^# *\(pt_BR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^pt_BR.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
