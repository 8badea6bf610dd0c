#!/usr/bin/env bash
# Kestrel's one entry point for people and CI.
#   ./kestrel.sh run    set up, build, start a local broker, the device simulator and the UI
#   ./kestrel.sh run --demo   the same with the simulator walking through every passenger screen
#   ./kestrel.sh test   set up, build and run every test, the gallery's checks (into build/gallery-check)
#                       and every case of the emulated validator (device-test --full)
#   ./kestrel.sh bench  set up, build and run the benchmarks
#   ./kestrel.sh gallery  render every screen into docs/gallery (PNG)
#   ./kestrel.sh package [--arch arm64]  set up, build and make the Debian package in build/package
#                          (build-arm64/package for the device, cross-built)
#   ./kestrel.sh cross-test  cross-build for arm64 and run the tests that need no X server under qemu
#   ./kestrel.sh cross-smoke  the arm64 package, and the arm64 program's smoke run under qemu (CI)
#   ./kestrel.sh reliability  the long forms of the broker-restart and power-cut tests
#   ./kestrel.sh device-test [--full]  the arm64 package on an emulated validator under real systemd
#                          (boot, first start, passenger, watchdog; --full: technician, sandbox,
#                          upgrade, purge too); captures and journal in build/device-test
#   ./kestrel.sh build  set up and build only
#   ./kestrel.sh fuzz [seconds]  every fuzz target for that long each (default 300)
#   ./kestrel.sh soak [count]    a sanitized kestrel takes count random messages (default 100000)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD="${KESTREL_BUILD_DIR:-$ROOT/build}"
JOBS="${KESTREL_JOBS:-2}"
FUZZ_BUILD="${KESTREL_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
CROSS_BUILD="${KESTREL_CROSS_BUILD_DIR:-$ROOT/build-arm64}"
FUZZ_TARGETS=(board validator barcode clock ethernet gps inspector network update transaction
  config_json config_file eventlog deviceid)

setup() { "$ROOT/scripts/setup.sh"; }

build() {
  setup
  # Configured once; the build re-runs CMake by itself when a list file or a globbed folder changes.
  # Configuring every time made the Qt Quick Compiler rewrite its resource list and everything relink.
  [ -f "$BUILD/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" -j"$JOBS" "$@"
}

# A loopback port nobody listens on.
free_port() {
  local p
  for _ in $(seq 100); do
    p=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return
    fi
  done
  echo 18830
}

stop_all() {
  local i p
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    p="${PIDS[$i]}"
    pkill -TERM -P "$p" 2>/dev/null || true
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  PIDS=()
}

run() {
  local sim_args=()
  if [ "${1:-}" = "--demo" ]; then
    sim_args=(--demo)
    shift
  fi
  local port rundir headless=""
  rundir="$BUILD/run"
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    headless=1
    echo "No display: the UI runs under Xvfb, and every screen it shows is saved as a PNG in $rundir/screens/"
  fi
  build --target kestrel kestrel-sim
  PIDS=()
  port="$(free_port)"
  mkdir -p "$rundir"
  # The device's broker as it ships (configuration, ACL), on a free port, with passwords of its own.
  local shipped="$ROOT/packaging/broker"
  [ -f "$rundir/gui.conf" ] || printf '[gui]\ndeviceId=%s\n' "$rundir/serialnumber" >"$rundir/gui.conf"
  "$shipped/make-passwords.sh" --passwd "$rundir/broker/kestrel.passwd" --clients "$rundir/broker/clients" \
    --ui-config "$rundir/gui.conf"
  sed -e "s|^listener 1883 127.0.0.1\$|listener $port 127.0.0.1|" \
    -e "s|/etc/mosquitto/kestrel.passwd|$rundir/broker/kestrel.passwd|" \
    -e "s|/etc/mosquitto/kestrel.acl|$shipped/kestrel.acl|" "$shipped/kestrel.conf" >"$rundir/mosquitto.conf"
  # As root the broker would become "mosquitto", who may not read the build tree.
  [ "$(id -u)" -ne 0 ] || echo "user root" >>"$rundir/mosquitto.conf"
  /usr/sbin/mosquitto -c "$rundir/mosquitto.conf" >"$rundir/mosquitto.log" 2>&1 &
  PIDS+=($!)
  # Last started, first stopped, each waited for: the UI ends its orderly way while its X server and
  # broker still run. Children of the background jobs (the captures' tail and helpers) go with them.
  trap 'stop_all' EXIT INT TERM
  sleep 0.3
  echo "Broker on 127.0.0.1:$port (log: $rundir/mosquitto.log)"
  # The device's serial-number file lives in /etc on a validator; the demo keeps its own.
  [ -f "$rundir/serialnumber" ] || echo "KST-DEMO-0001" >"$rundir/serialnumber"
  local ui=("$BUILD/kestrel" -f "$rundir/gui.conf" -H 127.0.0.1 -P "$port" -e "$@")
  : >"$rundir/ui.log"
  if [ -n "$headless" ]; then
    # Our own X server, so that the captures know its display; it says which one when ready.
    rm -f "$rundir/xvfb.display" "$rundir"/screens/*.png
    Xvfb -displayfd 3 -screen 0 480x800x24 -nolisten tcp 3>"$rundir/xvfb.display" >"$rundir/xvfb.log" 2>&1 &
    PIDS+=($!)
    for _ in $(seq 100); do
      grep -q '[0-9]' "$rundir/xvfb.display" 2>/dev/null && break
      sleep 0.1
    done
    grep -q '[0-9]' "$rundir/xvfb.display" || { echo "Xvfb did not start (log: $rundir/xvfb.log)" >&2; return 1; }
    DISPLAY=":$(tr -dc 0-9 <"$rundir/xvfb.display")"
    export DISPLAY
    "$ROOT/scripts/screen-captures.sh" "$rundir/ui.log" "$rundir/screens" &
    PIDS+=($!)
    echo "Xvfb on $DISPLAY"
  fi
  local sim=("$BUILD/tools/kestrel-sim" -H 127.0.0.1 -P "$port" "${sim_args[@]}")
  for service in zuv rfid barcode board inspector network device; do
    sim+=(--credentials "$rundir/broker/clients/$service")
  done
  cd "$rundir"
  if [ -t 0 ]; then
    # At a terminal the simulator takes commands (valid, invalid 103, ignition off, quit, ...).
    "${ui[@]}" >"$rundir/ui.log" 2>&1 &
    PIDS+=($!)
    echo "UI running (log: $rundir/ui.log); simulator commands here, 'help' lists them, 'quit' ends the demo"
    "${sim[@]}"
  else
    "${sim[@]}" </dev/null >"$rundir/sim.log" 2>&1 &
    PIDS+=($!)
    echo "Simulator running (log: $rundir/sim.log)"
    "${ui[@]}" 2>&1 | tee -a "$rundir/ui.log"
  fi
}

bench() {
  local benches=(bench_mqtt_roundtrip bench_eventmanager bench_ticket_reaction bench_startup bench_idle bench_result_frame
    bench_memory bench_flood)
  build --target "${benches[@]}"
  local status=0
  for b in "${benches[@]}"; do
    echo "== $b"
    xvfb-run -a -s "-screen 0 480x800x24" "$BUILD/bench/$b" || status=1
  done
  return $status
}

gallery() {
  build --target kestrel-gallery
  local out="$ROOT/docs/gallery"
  mkdir -p "$out"
  # The tinted symbols are shader effects: OpenGL through Mesa on an X server.
  xvfb-run -a -s "-screen 0 480x800x24" "$BUILD/tools/gallery/kestrel-gallery" "$out"
}

# Every capture of the gallery and its checks, into a scratch folder: a fault fails the run, and the
# captures and the log stay there to be looked at. Both languages take about a minute.
gallery_check() {
  local out="$BUILD/gallery-check"
  rm -rf "$out"
  mkdir -p "$out"
  if ! xvfb-run -a -s "-screen 0 480x800x24" "$BUILD/tools/gallery/kestrel-gallery" "$out" >"$out/gallery.log" 2>&1; then
    grep -E '^FAILED|checks failed' "$out/gallery.log" >&2 || tail -n 40 "$out/gallery.log" >&2
    echo "The gallery's checks failed: the captures and gallery.log are in $out" >&2
    return 1
  fi
  tail -n 1 "$out/gallery.log"
}

# The device's build: arm64 with Debian's multiarch, its programs run here under qemu.
cross_build() {
  "$ROOT/scripts/setup.sh" --cross arm64
  [ -f "$CROSS_BUILD/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$CROSS_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-arm64.cmake" >/dev/null
  cmake --build "$CROSS_BUILD" -j"$JOBS" "$@"
}

package() {
  local arch=""
  if [ "${1:-}" = "--arch" ]; then
    arch="${2:-}"
  fi
  case "$arch" in
    "" | "$(dpkg --print-architecture)")
      build --target kestrel kestrel-sounds
      cpack -G DEB -B "$BUILD/package" --config "$BUILD/CPackConfig.cmake"
      ;;
    arm64)
      cross_build --target kestrel kestrel-sounds
      # dpkg-shlibdeps finds the dependencies among the arm64 libraries.
      DEB_HOST_ARCH=arm64 cpack -G DEB -B "$CROSS_BUILD/package" --config "$CROSS_BUILD/CPackConfig.cmake"
      lintian --fail-on error --no-tag-display-limit "$CROSS_BUILD"/package/kestrel_*_arm64.deb
      ;;
    *)
      echo "package: --arch takes arm64 (or this machine's architecture)" >&2
      return 2
      ;;
  esac
}

# Every test that needs no X server, each test program under qemu; tests that start programs of
# their own besides the broker run only natively (tests/CMakeLists.txt says why).
cross_test() {
  cross_build
  cd "$CROSS_BUILD"
  ctest --output-on-failure --no-tests=error -j"$JOBS" -LE 'display|spawns' "$@"
}

# What CI checks of the device's build: the package, and the program from it in a smoke run. The
# package is made (and checked by lintian) here, so the fixture that would make it again is left out.
cross_smoke() {
  package --arch arm64
  cross_build --target kestrel-sim
  cd "$CROSS_BUILD"
  ctest --output-on-failure --no-tests=error -FS deb -R '^smoke_emulated$'
}

# The previous release's arm64 package (the last one that kept its data beside the program), for
# the upgrade case: built once from its commit and kept, versioned just below this one.
OLD_RELEASE=e4b574d
old_package() {
  local dir="$BUILD/device/old" deb
  deb="$dir/kestrel-previous_arm64.deb"
  if [ ! -f "$deb" ]; then
    rm -rf "$dir/src" "$dir/build" "$dir/repack"
    mkdir -p "$dir"
    git -C "$ROOT" archive --format=tar --prefix=src/ "$OLD_RELEASE" | tar -x -C "$dir"
    cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-arm64.cmake" >/dev/null
    # Standard output carries only the package's path: the build talks on standard error.
    cmake --build "$dir/build" -j"$JOBS" --target kestrel kestrel-sounds >&2
    (cd "$dir/build" && DEB_HOST_ARCH=arm64 cpack -G DEB -B "$dir/build/package" --config CPackConfig.cmake >/dev/null)
    # That release predates the device's build: today's toolchain file cross-builds it, and its
    # package is named and labelled for the build machine although it holds arm64 programs.
    dpkg-deb -R "$(ls "$dir"/build/package/kestrel_*.deb)" "$dir/repack"
    sed -i -e 's/^Version: .*/Version: 1.0.20-1/' -e 's/^Architecture: .*/Architecture: arm64/' \
      "$dir/repack/DEBIAN/control"
    dpkg-deb -b --root-owner-group "$dir/repack" "$deb.tmp" >/dev/null
    mv "$deb.tmp" "$deb"
  fi
  echo "$deb"
}

# The emulated validator: the image (made once, kept in build/device/image), the arm64 package and
# simulator, and the harness that boots the machine and drives it from outside.
device_test() {
  local full=""
  if [ "${1:-}" = "--full" ]; then
    full=1
    shift
  fi
  "$ROOT/scripts/setup.sh" --device
  local tool
  for tool in qemu-system-aarch64 qemu-img mmdebstrap ssh; do
    command -v "$tool" >/dev/null || { echo "device-test: $tool is missing" >&2; return 1; }
  done
  package --arch arm64
  cross_build --target kestrel-sim
  build --target tst_device
  local image="$BUILD/device/image" old=""
  if [ ! -f "$image/rootfs.img" ]; then
    echo "device-test: making the machine's image (once; several minutes)"
    "$ROOT/tests/device/make-image.sh" "$image"
  fi
  [ -z "$full" ] || old="$(old_package)"
  KESTREL_DEVICE_IMAGE="$image" KESTREL_DEVICE_OUT="$BUILD/device-test" KESTREL_DEVICE_FULL="${full:-0}" \
    KESTREL_DEVICE_DEB="$(ls "$CROSS_BUILD"/package/kestrel_*_arm64.deb)" KESTREL_DEVICE_OLD_DEB="$old" \
    KESTREL_DEVICE_SIM="$CROSS_BUILD/tools/kestrel-sim" QT_QPA_PLATFORM=offscreen \
    "$BUILD/tests/tst_device" "$@"
}

# The fuzz targets and a kestrel under AddressSanitizer and UndefinedBehaviorSanitizer (clang).
fuzz_build() {
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_FUZZ=ON \
    -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$FUZZ_BUILD" -j"$JOBS" --target "$@"
}

# Each target from its committed corpus (found crashes are kept there and replayed first), for
# a number of runs or of seconds; new inputs go to the build directory, not the committed corpus.
fuzz_each() {
  local limit="$1" t status=0
  mkdir -p "$FUZZ_BUILD/artifacts"
  for t in "${FUZZ_TARGETS[@]}"; do
    mkdir -p "$FUZZ_BUILD/corpus/$t"
    echo "== fuzz_$t $limit"
    if ! ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" "$FUZZ_BUILD/fuzz/fuzz_$t" "$limit" -max_len=8192 -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$FUZZ_BUILD/artifacts/$t-" \
      "$FUZZ_BUILD/corpus/$t" "$ROOT/fuzz/corpus/$t" >"$FUZZ_BUILD/fuzz_$t.log" 2>&1; then
      tail -40 "$FUZZ_BUILD/fuzz_$t.log"
      status=1
    fi
    grep -E "^(stat::number_of_executed_units|stat::average_exec_per_sec|Done )" "$FUZZ_BUILD/fuzz_$t.log" || true
  done
  return $status
}

fuzz() {
  setup
  fuzz_build fuzzers
  fuzz_each "-max_total_time=${1:-300}"
}

soak() {
  build --target kestrel-sim
  fuzz_build kestrel kestrel-soak
  "$ROOT/tools/soak/soak.sh" "$FUZZ_BUILD/kestrel" "$FUZZ_BUILD/tools/soak/kestrel-soak" \
    "$BUILD/tools/kestrel-sim" "$FUZZ_BUILD/soak" "${1:-100000}" "${2:-2000}"
}

test_all() {
  build
  cd "$BUILD"
  # Rendering tests need OpenGL through Mesa on an X server; the rest run offscreen.
  xvfb-run -a -s "-screen 0 480x800x24" ctest --output-on-failure --no-tests=error -j"$JOBS" "$@"
  gallery_check
  # The device's package and its program's smoke run under qemu.
  (cross_smoke)
  # The short forms of the fuzzing and the soak.
  fuzz_build fuzzers kestrel kestrel-soak
  fuzz_each "-runs=${KESTREL_FUZZ_RUNS:-2000}"
  "$ROOT/tools/soak/soak.sh" "$FUZZ_BUILD/kestrel" "$FUZZ_BUILD/tools/soak/kestrel-soak" \
    "$BUILD/tools/kestrel-sim" "$FUZZ_BUILD/soak" "${KESTREL_SOAK_COUNT:-3000}"
  # The package on the emulated validator, every case: boot, first start, a passenger, the technician,
  # the watchdog, upgrade from the previous release, purge, the sandbox (the image made from nothing
  # on a new machine).
  device_test --full
}

# The long forms: 20 broker restarts after 30 s without one, 200 kills of each file writer.
reliability() {
  build
  cd "$BUILD"
  KESTREL_RELIABILITY=1 ctest --output-on-failure --no-tests=error -R '^tst_(brokerrestarts|powercuts)$' "$@"
}

cmd="${1:-}"
shift || true
case "$cmd" in
  run) run "$@" ;;
  test) test_all "$@" ;;
  build) build ;;
  gallery) gallery ;;
  bench) bench ;;
  package) package "$@" ;;
  cross-test) cross_test "$@" ;;
  cross-smoke) cross_smoke ;;
  reliability) reliability "$@" ;;
  device-test) device_test "$@" ;;
  fuzz) fuzz "$@" ;;
  soak) soak "$@" ;;
  *) echo "usage: $0 run [--demo]|test|build|bench|gallery|package [--arch arm64]|cross-test|cross-smoke|reliability|device-test [--full]|fuzz|soak" >&2; exit 2 ;;
esac
