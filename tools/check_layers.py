#!/usr/bin/env python3
"""Keeps the includes of src/ running down the layers: a file may include its own part and the
parts of lower layers, never a part of its own layer or of one above it. Each fault is named with
its file and line; the check fails when there is any, or when a source file lies in no part."""

import re
import sys
from pathlib import Path

# The layers, lowest first. A part is a folder ("…/") or the files of one name ("….").
LAYERS = [
    ["util/"],
    ["access/"],
    ["context/"],
    ["platform/gobject_ptr."],
    # The platform's floor: the main loop and tasks, the system's files and folders, the look.
    ["platform/runtime/", "platform/system/", "platform/screen_style."],
    ["platform/net/"],
    ["platform/web/"],
    ["platform/downloads/", "platform/groups/"],
    ["platform/bridge/"],
    # The platform's top: the application and what builds it.
    ["platform/application/"],
    ["app/"],
    ["main."],
]

# Modules of their own (loaded into another process): they may include the layers, and no part
# of the program includes them.
SEPARATE = ["platform/web_process/"]

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def part_of(path):
    """The part a path under src/ belongs to and its layer (None for a separate module)."""
    best = None
    for level, parts in enumerate(LAYERS):
        for part in parts:
            if path.startswith(part) and (best is None or len(part) > len(best[0])):
                best = (part, level)
    for part in SEPARATE:
        if path.startswith(part) and (best is None or len(part) > len(best[0])):
            best = (part, None)
    return best


def resolve(source_root, including, target):
    """The included file as a path under src/, or None when it lies outside (a generated file)."""
    for base in (source_root, (source_root / including).parent):
        candidate = (base / target).resolve()
        if candidate.is_file():
            try:
                return candidate.relative_to(source_root.resolve()).as_posix()
            except ValueError:
                return None
    return None


def faults(source_root):
    found = []
    for file in sorted(source_root.rglob("*")):
        if file.suffix not in SOURCE_SUFFIXES or not file.is_file():
            continue
        path = file.relative_to(source_root).as_posix()
        own = part_of(path)
        if own is None:
            found.append(f"src/{path}: lies in no layer; give its folder a place in {Path(__file__).name}")
            continue
        for number, line in enumerate(file.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = resolve(source_root, path, match.group(1))
            if target is None:
                continue
            theirs = part_of(target)
            if theirs is None:
                found.append(f"src/{path}:{number}: includes {target}, which lies in no layer")
            elif theirs[0] == own[0]:
                continue
            elif theirs[1] is None:
                found.append(f"src/{path}:{number}: includes {target}, of the separate module {theirs[0]}")
            elif own[1] is not None and theirs[1] >= own[1]:
                where = "beside" if theirs[1] == own[1] else "above"
                found.append(f"src/{path}:{number}: includes {target}: {theirs[0]} is {where} {own[0]}")
    return found


def main(argv):
    source_root = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parents[1] / "src"
    found = faults(source_root)
    for fault in found:
        print(fault, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
