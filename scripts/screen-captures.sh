#!/usr/bin/env bash
# Saves a PNG of the X screen ($DISPLAY) each time the user interface logs a screen change, so
# that a person who ran the UI without a display can see what it showed.
#   scripts/screen-captures.sh UI_LOG OUT_DIR
# Files are OUT_DIR/NNN-Screen.png in order of the changes. Runs until killed.
set -uo pipefail

log="$1"
out="$2"
# The new page is drawn a frame or two after the log line.
settle="${KESTREL_CAPTURE_SETTLE:-0.4}"
mkdir -p "$out"
latest="$out/.latest"
n=0
tail -n +1 -F "$log" 2>/dev/null | while IFS= read -r line; do
  case "$line" in
    *"[QML] Screen changed : "*) ;;
    *) continue ;;
  esac
  # Colour escapes and anything unfit for a file name go.
  name="$(printf '%s' "${line##*Screen changed : }" | sed 's/\x1b\[[0-9;]*m//g; s/[^A-Za-z0-9_-]//g')"
  n=$((n + 1))
  echo "$n" >"$latest"
  file="$(printf '%s/%03d-%s.png' "$out" "$n" "${name:-unknown}")"
  (
    sleep "$settle"
    # A screen replaced before it could be drawn would be saved showing the next one.
    [ "$(cat "$latest" 2>/dev/null)" = "$n" ] || exit 0
    import -display "$DISPLAY" -window root "$file" 2>/dev/null || echo "screen-captures: no capture of $name" >&2
  ) &
done
