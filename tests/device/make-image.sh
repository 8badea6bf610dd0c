#!/usr/bin/env bash
# Makes the emulated validator's disk: Debian 12 arm64 with systemd, the display and touch stack,
# mosquitto, the kernel and its initrd, and everything the package depends on, so that the
# package itself installs in the machine without a network. Kestrel is NOT in the image: the
# test installs it there with apt, as an operator would.
#   make-image.sh <output folder>
# Leaves rootfs.img (raw ext4), vmlinuz, initrd.img and id_box (the harness's ssh key) there.
# Needs root, mmdebstrap and qemu-user-static (aarch64 programs run through binfmt_misc).
set -euo pipefail

OUT="$1"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
MIRROR="${KESTREL_DEVICE_MIRROR:-http://deb.debian.org/debian}"

die() { echo "make-image: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || die "needs root (a root file system of another architecture is made with chroot)"
command -v mmdebstrap >/dev/null || die "mmdebstrap is missing (scripts/setup.sh --device)"
[ -x /usr/libexec/qemu-binfmt/aarch64-binfmt-P ] || [ -x /usr/bin/qemu-aarch64-static ] ||
  die "qemu-user-static is missing (scripts/setup.sh --device)"

# The kernel runs aarch64 programs through binfmt_misc once it is mounted and the emulator registered.
if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || die "cannot mount binfmt_misc"
fi
if [ ! -e /proc/sys/fs/binfmt_misc/qemu-aarch64 ]; then
  update-binfmts --enable qemu-aarch64 >/dev/null 2>&1 || true
fi
[ -e /proc/sys/fs/binfmt_misc/qemu-aarch64 ] || die "qemu-aarch64 is not registered with binfmt_misc"

# The device: systemd, D-Bus, polkit, timedated, the broker; the window's libraries and QML
# modules, Mesa (EGL on the kernel's display through GBM, software rendering) and libinput.
PACKAGES=(
  systemd-sysv udev dbus polkitd tzdata kmod procps iproute2 adduser
  linux-image-arm64 initramfs-tools openssh-server
  mosquitto mosquitto-clients
  libqt5core5a libqt5gui5 libqt5qml5 libqt5quick5 libqt5quickcontrols2-5 libqt5quicktemplates2-5
  libqt5svg5 libqt5serialport5 libqt5network5 libqt5dbus5 libmosquitto1 libqrcodegencpp1 libsystemd0
  libxcb1 libinput10 libgl1-mesa-dri libegl-mesa0 libegl1 libgles2 libgbm1
  qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-controls2 qml-module-qtquick-templates2
  qml-module-qtquick-layouts qml-module-qtgraphicaleffects qtvirtualkeyboard-plugin
  qml-module-qtquick-virtualkeyboard qml-module-qt-labs-folderlistmodel
)

mkdir -p "$OUT"
work="$OUT/rootfs.tmp"
rm -rf "$work" "$OUT/rootfs.img.tmp"
[ -f "$OUT/id_box" ] || ssh-keygen -q -t ed25519 -N '' -C kestrel-box -f "$OUT/id_box"

# The initrd holds only what mounts the root disk (virtio, ext4): made under emulation, it is made
# several times while packages install, and the whole driver set took minutes each time.
mmdebstrap --mode=root --architectures=arm64 --variant=apt --format=directory \
  --include="$(
    IFS=,
    echo "${PACKAGES[*]}"
  )" \
  --dpkgopt='path-exclude=/usr/share/doc/*' --dpkgopt='path-exclude=/usr/share/man/*' \
  --dpkgopt='path-exclude=/usr/share/locale/*' --dpkgopt='path-include=/usr/share/locale/locale.alias' \
  --essential-hook='mkdir -p "$1/etc/initramfs-tools/conf.d" && printf "MODULES=list\nCOMPRESS=gzip\n" >"$1/etc/initramfs-tools/conf.d/box.conf" && printf "virtio_pci\nvirtio_blk\next4\n" >>"$1/etc/initramfs-tools/modules"' \
  --customize-hook="\"$HERE/customize-image.sh\" \"\$1\" \"$OUT/id_box.pub\"" \
  bookworm "$work" "$MIRROR" "${MIRROR%/debian}/debian-security bookworm-security main" >"$OUT/mmdebstrap.log" 2>&1 ||
  die "mmdebstrap failed: $(tail -n 3 "$OUT/mmdebstrap.log" | tr '\n' ' ')"

# Debian's own kernel and the initrd the guest made for it.
kernel="$(ls "$work"/boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1)"
[ -n "$kernel" ] || die "the image has no kernel (linux-image-arm64)"
initrd="$work/boot/initrd.img-${kernel##*/vmlinuz-}"
[ -f "$initrd" ] || die "the image has no initrd for ${kernel##*/}"
cp "$kernel" "$OUT/vmlinuz"
cp "$initrd" "$OUT/initrd.img"
# An ext4 file system filled from the folder, without mounting anything.
mke2fs -q -t ext4 -L box-root -d "$work" "$OUT/rootfs.img.tmp" 4G
mv "$OUT/rootfs.img.tmp" "$OUT/rootfs.img"
rm -rf "$work"
echo "make-image: $OUT/rootfs.img"
