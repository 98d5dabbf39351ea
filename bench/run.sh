#!/usr/bin/env bash
# Runs every benchmark program of a build folder, one after the other.
set -euo pipefail
build=${1:-build}
for program in "$build"/bench/*; do
  [ -x "$program" ] && [ -f "$program" ] || continue
  echo "== $(basename "$program")"
  case "$program" in
    *_e2e_bench) xvfb-run -a -s "-screen 0 1280x1024x24" "$program" ;;
    *) "$program" ;;
  esac
done
