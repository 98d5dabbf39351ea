#!/usr/bin/env bash
# Generates the Windows resource script and the desktop entry from the configuration,
# compiles the script with the MinGW resource compiler, reads the result back and checks
# it (tools/check_resources.py), and validates the desktop entry. Exits non-zero on any
# mismatch. Needs binutils-mingw-w64-x86-64, cpp and desktop-file-utils.
# Usage: tools/check-resources.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
windres=${WINDRES:-x86_64-w64-mingw32-windres}
python=${PYTHON:-python3}
for tool in "$windres" cpp desktop-file-validate "$python"; do
  command -v "$tool" >/dev/null || { echo "check-resources: $tool not found" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$python" "$root/tools/gen_resources.py" --config "$root/config/app.json" --source-dir "$root" \
  --rc "$work/quorlinth.rc" \
  --desktop-template "$root/packaging/quorlinth.desktop.in" --desktop "$work/quorlinth.desktop"
"$windres" --preprocessor=cpp -O res -i "$work/quorlinth.rc" -o "$work/quorlinth.res"
# The compiler must be able to read its own output back into a script, too.
"$windres" -i "$work/quorlinth.res" -O rc -o "$work/readback.rc"
"$python" "$root/tools/check_resources.py" --res "$work/quorlinth.res" \
  --config "$root/config/app.json" --ico "$root/icons/icon.ico"
desktop-file-validate "$work/quorlinth.desktop"
echo "check-resources: resource script and desktop entry are sound"
