#!/bin/sh
# Writes the mosquitto bridge that links this validator's broker to the depot's (from
# fleet-bridge.conf.in beside this script); restart the broker afterwards (it reads bridges at
# start only).
#
#   fleet-bridge.sh --depot HOST:PORT --ca FILE --cert FILE --key FILE
#                   [--serial-file FILE | --serial SERIAL] [--prefix PREFIX] [--output FILE]
#
#   --depot        the depot broker's TLS listener
#   --ca           the certificate authority that signed the depot's certificate
#   --cert, --key  this device's client certificate and its private key (the key is made readable
#                  by root and the mosquitto group only)
#   --serial-file  where the device's serial number is (default /etc/serialnumber)
#   --prefix       the depot's topics for this device (default validators/SERIAL)
#   --output       default /etc/mosquitto/conf.d/kestrel-fleet.conf
set -eu

here="$(cd "$(dirname "$0")" && pwd)"
template="$here/fleet-bridge.conf.in"
depot="" ca="" cert="" key="" serial="" prefix=""
serial_file=/etc/serialnumber
output=/etc/mosquitto/conf.d/kestrel-fleet.conf

fail() { echo "fleet-bridge.sh: $*" >&2; exit 2; }
# The whole value, on one line, matches the extended regular expression.
valid() { [ "$(printf '%s' "$1" | wc -l)" -eq 0 ] && printf '%s' "$1" | grep -Eqx "$2"; }

while [ $# -gt 0 ]; do
  case "$1" in -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;; esac
  [ $# -ge 2 ] || fail "$1 needs a value"
  case "$1" in
    --depot) depot="$2" ;;
    --ca) ca="$2" ;;
    --cert) cert="$2" ;;
    --key) key="$2" ;;
    --serial) serial="$2" ;;
    --serial-file) serial_file="$2" ;;
    --prefix) prefix="$2" ;;
    --output) output="$2" ;;
    *) fail "unknown argument: $1" ;;
  esac
  shift 2
done

if [ -z "$serial" ]; then
  [ -r "$serial_file" ] || fail "cannot read the serial number from $serial_file"
  serial="$(head -n 1 "$serial_file" | tr -d ' \t\r')"
fi
# The serial number becomes a client id and a topic level: no wildcards, separators or blanks.
valid "$serial" '[A-Za-z0-9._-]{1,64}' || fail "unusable serial number: '$serial'"
[ -n "$prefix" ] || prefix="validators/$serial"
valid "$prefix" '[A-Za-z0-9._-]+(/[A-Za-z0-9._-]+)*' || fail "unusable prefix: '$prefix'"
valid "$depot" '[A-Za-z0-9.-]+:[0-9]{1,5}' || fail "--depot HOST:PORT is needed"
for f in "$ca" "$cert" "$key"; do
  [ -n "$f" ] || fail "--ca, --cert and --key are needed"
  case "$f" in /*) ;; *) fail "not an absolute path: $f" ;; esac
  case "$f" in *[!A-Za-z0-9._/-]*) fail "unusable path: $f" ;; esac
  [ -r "$f" ] || fail "cannot read $f"
done

if [ "$(id -u)" -eq 0 ] && getent group mosquitto >/dev/null 2>&1; then
  chown root:mosquitto "$key"
  chmod 0640 "$key"
fi

umask 022
tmp="$(mktemp "$output.XXXXXX")"
trap 'rm -f "$tmp"' EXIT
sed -e "s|@SERIAL@|$serial|g" -e "s|@PREFIX@|$prefix|g" -e "s|@DEPOT@|$depot|g" \
    -e "s|@CA@|$ca|g" -e "s|@CERT@|$cert|g" -e "s|@KEY@|$key|g" "$template" >"$tmp"
chmod 0644 "$tmp"
mv -f "$tmp" "$output"
trap - EXIT
