#!/usr/bin/env bash
# The soak: a sanitized kestrel on a private broker takes COUNT random and mutated messages on every
# topic it subscribes to, then must still show a valid result, answer a status request and leave
# by SIGTERM with exit code 0 and no leak.
#   tools/soak/soak.sh KESTREL SOAK_DRIVER SIMULATOR WORKDIR COUNT [RATE]
set -euo pipefail
KESTREL="$1" DRIVER="$2" SIM="$3" WORK="$4" COUNT="$5" RATE="${6:-2000}"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

fail() { echo "SOAK FAILED: $*" >&2; [ -f "$WORK/ui.log" ] && tail -30 "$WORK/ui.log" >&2; exit 1; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
# Waits until the log holds the line after the first SKIP lines.
wait_line() {
  local skip="$1" line="$2" seconds="$3"
  for _ in $(seq $((seconds * 10))); do
    tail -n +"$((skip + 1))" "$WORK/ui.log" | grep -qF "$line" && return 0
    kill -0 "$UI" 2>/dev/null || fail "kestrel ended while waiting for '$line'"
    sleep 0.1
  done
  return 1
}

rm -rf "$WORK" && mkdir -p "$WORK"
PORT=""
for _ in $(seq 100); do
  p=$((20000 + RANDOM % 40000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then PORT=$p; break; fi
done
printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$PORT" >"$WORK/mosquitto.conf"
/usr/sbin/mosquitto -c "$WORK/mosquitto.conf" >"$WORK/mosquitto.log" 2>&1 &
BROKER=$!
UI=""
SIMPID=""
trap 'kill "$BROKER" 2>/dev/null || true; [ -n "$SIMPID" ] && kill "$SIMPID" 2>/dev/null || true
  [ -n "$UI" ] && kill -KILL "$UI" 2>/dev/null || true' EXIT
sleep 0.3
# The device services, answering the program's requests throughout (no passengers of their own).
"$SIM" -H 127.0.0.1 -P "$PORT" -i 0 </dev/null >"$WORK/sim.log" 2>&1 &
SIMPID=$!

printf '[gui]\ndeviceId=%s\n' "$WORK/serialnumber" >"$WORK/gui.conf"
echo "KST-SOAK-0001" >"$WORK/serialnumber"
cd "$WORK"
# Logic only: the software scene graph offscreen, no GL driver in the leak report.
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0${SOAK_ASAN_OPTIONS:+:$SOAK_ASAN_OPTIONS}" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  LSAN_OPTIONS="exitcode=0" \
  "$KESTREL" -f "$WORK/gui.conf" -H 127.0.0.1 -P "$PORT" >"$WORK/ui.log" 2>&1 &
UI=$!
wait_line 0 "[QML] Screen changed : ScanScreens" 60 || fail "no scan screen at start"
sleep 2
RSS_BEFORE=$(rss "$UI")

START=$(date +%s.%N)
"$DRIVER" -H 127.0.0.1 -P "$PORT" -n "$COUNT" -r "$RATE" -s "${SOAK_SEED:-1}" -m "$HERE/messages.txt" ||
  fail "driver"
kill -0 "$UI" 2>/dev/null || fail "kestrel ended during the soak"
SENT=$(date +%s.%N)

# The services as they are on a healthy device again, then one valid card.
"$SIM" -H 127.0.0.1 -P "$PORT" --once >"$WORK/sim-once.log" 2>&1
sleep 3
MARK=$(wc -l <"$WORK/ui.log")
VALID='{"transaction":{"card":{"balanceAfter":1785,"balanceBefore":1905,"uid":"048D9C8C0651C8"},"fareProductName":"E-Purse","passengerTypeName":"Student","result":true,"ticketId":"C05565170","type":2}}'
mosquitto_pub -h 127.0.0.1 -p "$PORT" -t tessel/zuv/rfid/scanned -m "$VALID"
wait_line "$MARK" "[QML] Screen changed : Valid" 30 || fail "a valid result did not reach Valid"

mosquitto_sub -h 127.0.0.1 -p "$PORT" -R -C 1 -W 20 -t tessel/ui/status >"$WORK/status.txt" &
SUB=$!
sleep 0.5
mosquitto_pub -h 127.0.0.1 -p "$PORT" -t tessel/ui/status/get -m '{}'
wait "$SUB" || fail "tessel/ui/status/get not answered"
grep -q '"service": true' "$WORK/status.txt" || fail "status answer: $(cat "$WORK/status.txt")"
RSS_AFTER=$(rss "$UI")

kill -TERM "$UI"
set +e
wait "$UI"
CODE=$?
set -e
UI=""
if grep -qE "ERROR: AddressSanitizer|runtime error:|^Direct leak" "$WORK/ui.log"; then
  grep -E -A20 "ERROR: AddressSanitizer|runtime error:|^Direct leak" "$WORK/ui.log" | head -60 >&2
  fail "sanitizer report"
fi
[ "$CODE" -eq 0 ] || fail "exit code $CODE after SIGTERM"
# Only indirect leaks are let through: what Qt's offscreen platform keeps in cycles at exit (its
# screen, backing-store images, raster engines), the same after one message as after 100,000.
LEFT=$(grep -oE "[0-9]+ byte\(s\) leaked in [0-9]+ allocation\(s\)" "$WORK/ui.log" || echo "nothing leaked")
echo "SOAK PASSED: $COUNT messages in $(echo "$SENT - $START" | bc) s; RSS ${RSS_BEFORE} kB before, ${RSS_AFTER} kB after;" \
  "exit 0 after SIGTERM; no direct leak (indirect, Qt at exit: $LEFT)"
