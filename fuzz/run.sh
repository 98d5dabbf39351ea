#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, a few at once, each from its
# seeds in fuzz/corpus/<target>/ (copied: what a run learns stays out of the tree). Prints
# the inputs each one tried and fails when any target found something; the input that
# shows it is kept in <build>/fuzz/findings/.
#   fuzz/run.sh <build dir> <seconds per target> <targets at once>
set -euo pipefail
build=${1:?build dir}
seconds=${2:-30}
jobs=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
work="$build/fuzz/work"
findings="$build/fuzz/findings"
rm -rf "$work"
mkdir -p "$work" "$findings"

run_one() {
  local target=$1 seconds=$2 here=$3 work=$4 findings=$5 build=$6
  local corpus="$work/$target"
  mkdir -p "$corpus"
  cp "$here/corpus/$target/"* "$corpus/"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
      -print_final_stats=1 -artifact_prefix="$findings/$target-" "$corpus" >"$work/$target.log" 2>&1
}
export -f run_one

targets=()
for source in "$here"/*.cpp; do
  targets+=("$(basename "$source" .cpp)")
done

status=0
printf '%s\n' "${targets[@]}" |
  xargs -P "$jobs" -I{} bash -c 'run_one "$@" || echo "{}" >>"$6/fuzz/work/failed"' _ {} "$seconds" "$here" "$work" \
    "$findings" "$build" || status=1

printf '%-16s %12s %10s %8s\n' target inputs execs/s edges
for target in "${targets[@]}"; do
  log="$work/$target.log"
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  edges=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  printf '%-16s %12s %10s %8s\n' "$target" "${inputs:-?}" "${speed:-?}" "${edges:-?}"
done
if [ -s "$work/failed" ]; then
  while read -r target; do
    echo "== fuzz_$target found something (input kept in $findings/):"
    grep -E -A30 '^==[0-9]+==ERROR|runtime error|^fuzz: property|deadly signal|timeout|out-of-memory' \
      "$work/$target.log" | head -60
  done <"$work/failed"
  status=1
fi
exit $status
