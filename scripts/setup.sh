#!/usr/bin/env bash
# Installs every Debian package Kestrel needs to build, run and test.
# Idempotent: quiet and quick when everything is already present.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake pkg-config clang-format
  # fuzzing and the soak: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev bc
  # Qt 5.15
  qtbase5-dev qtbase5-private-dev qtdeclarative5-dev qtquickcontrols2-5-dev
  libqt5svg5-dev libqt5serialport5-dev qttools5-dev qttools5-dev-tools
  qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-controls2
  qml-module-qtquick-templates2 qml-module-qtquick-layouts qml-module-qtgraphicaleffects
  qml-module-qttest qml-module-qt-labs-settings
  # on-screen keyboard (the panel needs the folder-list model without recommends)
  qtvirtualkeyboard-plugin qml-module-qtquick-virtualkeyboard qml-module-qt-labs-folderlistmodel
  # art: icon silhouettes and flags, rendered into the resources at build time
  adwaita-icon-theme iso-flags-svg
  # messaging, QR codes, fonts
  libmosquitto-dev mosquitto mosquitto-clients libqrcodegencpp-dev fonts-dejavu-core
  # systemd's readiness and watchdog notifications (sd_notify)
  libsystemd-dev
  # headless rendering and QR decoding in tests
  xvfb xauth libgl1-mesa-dri zbar-tools
  # the Debian package and its checks (dpkg-shlibdeps, lintian, systemd-analyze)
  dpkg-dev lintian systemd
  # captures of the window in a run without a display (import)
  imagemagick
  # end-to-end tests: the finger (xdotool) and window captures straight from the X server (xcb)
  xdotool libxcb1-dev
)

# --cross arm64: also what the device's build needs, cross-compiled with Debian's multiarch (the
# arm64 libraries beside the host's), and the user-mode emulator that runs its programs here.
# Asked for only: it is some 300 packages more.
# --device: the emulated validator of ./kestrel.sh device-test: the whole-system emulator, the
# root file system maker, the user-mode emulator it runs arm64 programs with, and the harness's ssh.
CROSS=""
DEVICE=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cross)
      CROSS="${2:-}"
      shift 2 || true
      ;;
    --device)
      DEVICE=1
      shift
      ;;
    *)
      echo "usage: $0 [--cross arm64] [--device]" >&2
      exit 2
      ;;
  esac
done
if [ -n "$CROSS" ]; then
  if [ "$CROSS" != arm64 ]; then
    echo "setup.sh: only arm64 is a cross target" >&2
    exit 2
  fi
  PACKAGES+=(crossbuild-essential-arm64 qemu-user-static)
  for p in qtbase5-dev qtbase5-private-dev qtdeclarative5-dev qtquickcontrols2-5-dev libqt5svg5-dev \
    libqt5serialport5-dev libmosquitto-dev libqrcodegencpp-dev libsystemd-dev libxcb1-dev \
    qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-controls2 \
    qml-module-qtquick-templates2 qml-module-qtquick-layouts qml-module-qtgraphicaleffects \
    qml-module-qttest qml-module-qt-labs-settings qtvirtualkeyboard-plugin \
    qml-module-qtquick-virtualkeyboard qml-module-qt-labs-folderlistmodel; do
    PACKAGES+=("$p:$CROSS")
  done
fi

if [ -n "$DEVICE" ]; then
  # arch-test: mmdebstrap checks with it that the foreign architecture's programs run here
  PACKAGES+=(qemu-system-arm qemu-utils ipxe-qemu mmdebstrap arch-test qemu-user-static binfmt-support e2fsprogs
    openssh-client)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
if [ -n "$CROSS" ]; then
  # A cross build that cannot be set up is an error, never a silent skip.
  if ! { dpkg --print-foreign-architectures | grep -qx "$CROSS" || $SUDO dpkg --add-architecture "$CROSS"; } ||
    ! $SUDO apt-get update -qq ||
    ! $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/kestrel-setup-$$.log 2>&1; then
    echo "setup.sh: the $CROSS cross-build packages could not be installed ($(tail -1 /tmp/kestrel-setup-$$.log 2>/dev/null))" >&2
    exit 1
  fi
  rm -f /tmp/kestrel-setup-$$.log
else
  $SUDO apt-get update -qq
  if ! $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/kestrel-setup-$$.log 2>&1; then
    echo "setup.sh: could not install ${missing[*]} ($(tail -1 /tmp/kestrel-setup-$$.log 2>/dev/null))" >&2
    exit 1
  fi
  rm -f /tmp/kestrel-setup-$$.log
fi
# The packaged broker must not hold port 1883 on its own; tests and the demo start their own.
if command -v systemctl >/dev/null 2>&1; then
  $SUDO systemctl disable --now mosquitto >/dev/null 2>&1 || true
fi
