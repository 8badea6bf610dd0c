#!/bin/sh
# Gives every client of the validator's broker its own random password: one per device service,
# one for the user interface and one for the management client. Run at install time, and again
# at will: passwords already made are kept, missing ones are made, the broker's password file is
# rebuilt from them and every file's owner and mode are put right. The broker reads the password
# file when it starts or reloads (SIGHUP).
#
#   make-passwords.sh [--passwd FILE] [--clients DIR] [--ui-config FILE]
#
#   --passwd FILE     the broker's hashed password file (default /etc/mosquitto/kestrel.passwd),
#                     readable by root and the mosquitto group only
#   --clients DIR     one file per client, "name:password" (default /etc/tessel/mqtt); the file of
#                     client NAME is readable by root and, when it exists, the group mqtt-NAME
#   --ui-config FILE  the user interface's configuration file, whose [mqtt] username and password
#                     are set to the "ui" client's (default /var/lib/kestrel/gui.conf; an empty
#                     value leaves it alone); created when missing, kept owner-only, and written
#                     as the owner of its folder
set -eu

CLIENTS="zuv rfid barcode board inspector network device ui management"

passwd_file=/etc/mosquitto/kestrel.passwd
clients_dir=/etc/tessel/mqtt
ui_config=/var/lib/kestrel/gui.conf
edit_only=false

while [ $# -gt 0 ]; do
  case "$1" in
    --passwd) passwd_file="$2"; shift 2 ;;
    --clients) clients_dir="$2"; shift 2 ;;
    --ui-config) ui_config="$2"; shift 2 ;;
    # Internal: the configuration file's edit alone, run as its folder's owner (below).
    --ui-config-as-owner) ui_config="$2"; edit_only=true; shift 2 ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) echo "make-passwords.sh: unknown argument: $1" >&2; exit 2 ;;
  esac
done

# The [mqtt] username and password of the user interface's INI file, the rest left as it is;
# written beside it, synced and renamed over it, so that it is whole after a power cut.
edit_ui_config() {
  umask 077
  tmp="$(mktemp "$ui_config.XXXXXX")"
  trap 'rm -f "$tmp"' EXIT
  if [ -f "$ui_config" ]; then
    src="$ui_config"
  else
    src=/dev/null
  fi
  awk '
    function keys() { print "username=ui"; print "password=" ENVIRON["KESTREL_UI_PASSWORD"]; done = 1 }
    /^[ \t]*\[/ { in_mqtt = ($0 ~ /^[ \t]*\[mqtt\][ \t]*$/); print; if (in_mqtt) keys(); next }
    in_mqtt && /^[ \t]*(username|password)[ \t]*=/ { next }
    { print }
    END { if (!done) { if (NR > 0) print ""; print "[mqtt]"; keys() } }
  ' "$src" >"$tmp"
  chmod 0600 "$tmp"
  sync "$tmp"
  mv -f "$tmp" "$ui_config"
  trap - EXIT
}

if $edit_only; then
  edit_ui_config
  exit 0
fi

# Folders others may pass through (each file keeps its own mode), then private files.
mkdir -p "$clients_dir" "$(dirname "$passwd_file")"
chmod 0755 "$clients_dir"
umask 077
is_root=false
[ "$(id -u)" -eq 0 ] && is_root=true

# Owner and group only where we may change them (a demo runs as an ordinary user).
own() { # file mode group
  chmod "$2" "$1"
  if $is_root; then chown "root:$3" "$1"; fi
}

has_group() { getent group "$1" >/dev/null 2>&1; }

new_password() { od -An -tx1 -N24 /dev/urandom | tr -d ' \n'; }

plain="$(mktemp "$passwd_file.XXXXXX")"
trap 'rm -f "$plain"' EXIT
for name in $CLIENTS; do
  file="$clients_dir/$name"
  password=""
  if [ -s "$file" ]; then
    password="$(sed -n "s/^$name:\\([0-9A-Za-z]\\{16,\\}\\)\$/\\1/p" "$file" | head -n 1)"
  fi
  if [ -z "$password" ]; then
    password="$(new_password)"
    tmp="$(mktemp "$file.XXXXXX")"
    printf '%s:%s\n' "$name" "$password" >"$tmp"
    mv -f "$tmp" "$file"
  fi
  if has_group "mqtt-$name"; then own "$file" 0640 "mqtt-$name"; else own "$file" 0600 root; fi
  printf '%s:%s\n' "$name" "$password" >>"$plain"
done

# Hash the whole list at once, then swap it in: the broker never sees a half-written file.
mosquitto_passwd -U "$plain" >/dev/null
if has_group mosquitto; then own "$plain" 0640 mosquitto; else own "$plain" 0600 root; fi
mv -f "$plain" "$passwd_file"
trap - EXIT

[ -n "$ui_config" ] || exit 0

# Someone else's folder (the service's state directory) is written as that someone: whoever owns
# a folder may put links in it, and root would follow them. The password goes in the environment,
# which only the same user may read, never on a command line.
KESTREL_UI_PASSWORD="$(cut -d: -f2 "$clients_dir/ui")"
export KESTREL_UI_PASSWORD
mkdir -p "$(dirname "$ui_config")"
owner="$(stat -L -c %u:%g "$(dirname "$ui_config")")"
if $is_root && [ "${owner%%:*}" -ne 0 ]; then
  exec setpriv --reuid="${owner%%:*}" --regid="${owner#*:}" --clear-groups --no-new-privs -- \
    "$0" --ui-config-as-owner "$ui_config"
fi
edit_ui_config
