#!/bin/sh
# Runs in mmdebstrap's customize hook: makes the root file system boot as the emulated validator.
#   customize-image.sh <root> <ssh public key>
set -eu
R="$1"
KEY="$2"

echo box >"$R/etc/hostname"
printf '127.0.0.1 localhost\n127.0.1.1 box\n' >"$R/etc/hosts"
echo '/dev/vda / ext4 defaults,errors=remount-ro 0 1' >"$R/etc/fstab"
# The harness logs in as root with its own key; nothing else may.
mkdir -p "$R/root/.ssh"
chmod 0700 "$R/root/.ssh"
cp "$KEY" "$R/root/.ssh/authorized_keys"
chmod 0600 "$R/root/.ssh/authorized_keys"
printf 'PasswordAuthentication no\nUseDNS no\n' >"$R/etc/ssh/sshd_config.d/box.conf"
# The harness's link: user-mode networking, an address by DHCP.
printf '[Match]\nName=en* eth*\n[Network]\nDHCP=ipv4\n' >"$R/etc/systemd/network/10-box.network"
chroot "$R" systemctl enable systemd-networkd.service >/dev/null 2>&1
# The journal across reboots, for the cases that restart the machine.
mkdir -p "$R/var/log/journal"
# An unprovisioned device: no serial number yet.
rm -f "$R/etc/serialnumber"
# The packaged broker is enabled and started by the package's own scripts.

# The device services, played by the simulator (copied in by the harness): commands through a FIFO
# that the wrapper holds open itself, so that a writer's end is never the simulator's end.
cat >"$R/usr/local/bin/box-sim" <<'SIM'
#!/bin/sh
set -e
[ -p /run/box-sim.in ] || mkfifo -m 0600 /run/box-sim.in
exec 3<>/run/box-sim.in
set --
for s in zuv rfid barcode board inspector network device; do set -- "$@" --credentials "/etc/tessel/mqtt/$s"; done
exec /usr/local/bin/kestrel-sim -i 0 "$@" <&3
SIM
chmod 0755 "$R/usr/local/bin/box-sim"
cat >"$R/etc/systemd/system/box-sim.service" <<'UNIT'
[Unit]
Description=Device services played by kestrel-sim
After=mosquitto.service
ConditionPathExists=/usr/local/bin/kestrel-sim
ConditionPathExists=/etc/tessel/mqtt/zuv

[Service]
ExecStart=/usr/local/bin/box-sim
Restart=always
RestartSec=1

[Install]
WantedBy=multi-user.target
UNIT
chroot "$R" systemctl enable box-sim.service >/dev/null 2>&1
