#!/usr/bin/env bash
# The device's program as its package ships it, run here under user-mode emulation: unpacked from
# the .deb (QML is compiled into it), with the offscreen platform, a broker on loopback and the
# simulator playing the device services, it must reach the passenger screen, show "Valid" for a card
# tap, answer a status request and end cleanly on SIGTERM.
#   smoke.sh <emulator> <kestrel .deb> <kestrel-sim> <work directory>
# The simulator may be a host program; pass "" as the emulator's place to run kestrel natively.
set -uo pipefail

EMU="$1" DEB="$2" SIM="$3" WORK="$4"
TIMEOUT="${KESTREL_SMOKE_TIMEOUT:-180}"
rm -rf "$WORK" && mkdir -p "$WORK/state" || exit 1
dpkg-deb -x "$DEB" "$WORK/package" || { echo "smoke: FAIL: cannot unpack $DEB" >&2; exit 1; }
cd "$WORK" || exit 1
WORK="$PWD"
APP="$WORK/package/opt/tessel/kestrel/kestrel"
[ -x "$APP" ] || { echo "smoke: FAIL: no program in $DEB" >&2; exit 1; }

PIDS=()
cleanup() {
  local i
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    kill "${PIDS[$i]}" 2>/dev/null
    wait "${PIDS[$i]}" 2>/dev/null
  done
}
trap cleanup EXIT
fail() {
  echo "smoke: FAIL: $*" >&2
  echo "--- last lines of the program's log" >&2
  tail -30 "$WORK/kestrel.log" >&2
  exit 1
}
# Waits for a fixed string in a file; the time it took goes to stdout.
wait_for() {
  local text="$1" file="$2" start=$SECONDS
  while ! grep -qF -- "$text" "$file" 2>/dev/null; do
    [ $((SECONDS - start)) -lt "$TIMEOUT" ] || return 1
    sleep 0.2
  done
}

port=""
for _ in $(seq 50); do
  p=$((20000 + RANDOM % 40000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then port=$p; break; fi
done
[ -n "$port" ] || fail "no free port"
printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$port" >mosquitto.conf
[ "$(id -u)" -ne 0 ] || echo "user root" >>mosquitto.conf
/usr/sbin/mosquitto -c mosquitto.conf >mosquitto.log 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done

echo "KST-SMOKE-0001" >state/serialnumber
printf '[gui]\ndeviceId=%s\nlocale=en_IE\n' "$WORK/state/serialnumber" >state/gui.conf

# The simulator takes its commands on standard input.
mkfifo sim.in
$EMU "$SIM" -H 127.0.0.1 -P "$port" <sim.in >sim.log 2>&1 &
PIDS+=($!)
exec 7>sim.in

start=$(date +%s.%N)
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software $EMU "$APP" -d "$WORK/state" -H 127.0.0.1 -P "$port" -e \
  >kestrel.log 2>&1 &
app=$!
PIDS+=("$app")

wait_for "[QML] Screen changed : ScanScreens" kestrel.log || fail "never reached ScanScreens"
echo "smoke: ScanScreens after $(echo "$(date +%s.%N) - $start" | bc) s"

echo valid >&7
wait_for "[QML] Screen changed : Valid" kestrel.log || fail "no Valid screen for a card tap"
grep -q "Screen changed : Valid$" kestrel.log || fail "the screen shown was not Valid"
echo "smoke: Valid shown"

# -R: the retained status is not an answer.
timeout 60 mosquitto_sub -h 127.0.0.1 -p "$port" -t tessel/ui/status -R -C 1 -W 60 >status.json &
sub=$!
sleep 1
mosquitto_pub -h 127.0.0.1 -p "$port" -t tessel/ui/status/get -m '{}' || fail "could not publish"
wait $sub || fail "no answer on tessel/ui/status"
grep -q '"service"' status.json || fail "the status answer has no service field: $(cat status.json)"
echo "smoke: status answered: $(tr -d ' \n' <status.json)"

kill -TERM "$app"
wait "$app"
code=$?
[ "$code" -eq 0 ] || fail "exit code $code on SIGTERM"
grep -q "Application started" state/events.ini || fail "no event log in the state directory"
echo "smoke: PASS (exit 0 on SIGTERM)"
