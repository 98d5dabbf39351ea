#!/usr/bin/env bash
# Runs every benchmark program of a build folder, one after the other; a second argument runs
# only those whose names hold it (`bash bench/run.sh build startup`).
#
# The start-up benchmark times the program itself, started as a user starts it, so the
# program is built once more, in "<build>-startup" with the same build type, with its service
# address on the loopback site that the benchmark serves.
set -euo pipefail
build=${1:-build}
only=${2:-}
startup_address=http://127.254.0.1/

build_startup_program() {
  local tree="$build-startup"
  local type
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
  cmake -S "$(dirname "$0")/.." -B "$tree" -DCMAKE_BUILD_TYPE="${type:-RelWithDebInfo}" -DQUORLINTH_WERROR=ON \
    -DQUORLINTH_TESTS=OFF -DQUORLINTH_BENCH=OFF -DQUORLINTH_SERVICE_ADDRESS="$startup_address" >/dev/null
  cmake --build "$tree" --target quorlinth -j "${JOBS:-$(nproc)}" >/dev/null
  startup_program="$tree/quorlinth"
}

for program in "$build"/bench/*; do
  [ -x "$program" ] && [ -f "$program" ] || continue
  name=$(basename "$program")
  [[ "$name" == *"$only"* ]] || continue
  echo "== $name"
  case "$name" in
    startup_e2e_bench)
      build_startup_program
      xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "$startup_program" ;;
    *_e2e_bench) xvfb-run -a -s "-screen 0 1280x1024x24" "$program" ;;
    *) "$program" ;;
  esac
done
