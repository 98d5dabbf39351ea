#!/usr/bin/env python3
"""Renders the application icons from icon.svg beside this script.

A manual step: the outputs are committed, so the build never needs the renderer.
Needs rsvg-convert (Debian package librsvg2-bin) and Python 3's standard library.

Writes, next to this script:
  32x32.png, 128x128.png, 128x128@2x.png (256 px)  the Linux icons
  icon.ico   five PNG images, 16, 32, 48, 64 and 128 px, in that order
  icon.icns  the macOS container, PNG images from 16 to 1024 px

Every image is an 8-bit RGBA PNG (colour type 6), so the Windows icon group gets
32 bits per pixel and the window icon decoder at build time has one format to read.
"""

from __future__ import annotations

import argparse
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Only what a decoder needs; renderers add ancillary chunks (background colour and
# the like) that would make the committed bytes depend on the renderer's mood.
KEPT_CHUNKS = {b"IHDR", b"IDAT", b"IEND"}

ICO_SIDES = (16, 32, 48, 64, 128)
LINUX_PNGS = {"32x32.png": 32, "128x128.png": 128, "128x128@2x.png": 256}
# ICNS element types that hold PNG data, with their side in pixels.
ICNS_TYPES = (
    (b"icp4", 16), (b"icp5", 32), (b"icp6", 64), (b"ic07", 128), (b"ic08", 256),
    (b"ic09", 512), (b"ic10", 1024), (b"ic11", 32), (b"ic12", 64), (b"ic13", 256),
    (b"ic14", 512),
)


def chunks(png: bytes):
    if not png.startswith(PNG_SIGNATURE):
        raise ValueError("not a PNG image")
    pos = len(PNG_SIGNATURE)
    while pos < len(png):
        (length,) = struct.unpack_from(">I", png, pos)
        kind = png[pos + 4:pos + 8]
        yield kind, png[pos:pos + 12 + length]
        pos += 12 + length


def normalised(png: bytes, side: int) -> bytes:
    """The PNG with ancillary chunks dropped, after checking it is side × side RGBA8."""
    kept = []
    for kind, raw in chunks(png):
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", raw[8:21])
            if (width, height, depth, colour, interlace) != (side, side, 8, 6, 0):
                raise ValueError(
                    f"renderer gave {width}x{height}, depth {depth}, colour type {colour}, "
                    f"interlace {interlace}; want {side}x{side} 8-bit RGBA, not interlaced")
        if kind in KEPT_CHUNKS:
            # A chunk's CRC covers type and data; check it so a bad copy never gets committed.
            (crc,) = struct.unpack(">I", raw[-4:])
            if zlib.crc32(raw[4:-4]) != crc:
                raise ValueError(f"bad CRC in {kind.decode()} chunk")
            kept.append(raw)
    return PNG_SIGNATURE + b"".join(kept)


def render(svg: Path, side: int, renderer: str, scratch: Path) -> bytes:
    out = scratch / f"{side}.png"
    subprocess.run([renderer, "--width", str(side), "--height", str(side),
                    "--keep-aspect-ratio", "--format", "png", "--output", str(out), str(svg)],
                   check=True)
    return normalised(out.read_bytes(), side)


def ico(images: list[tuple[int, bytes]]) -> bytes:
    """An ICO container of PNG images: one directory entry each, data after the directory."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, data = [], []
    for side, png in images:
        # A side of 256 is written as 0; the colour count is 0 for 32-bit images.
        byte_side = 0 if side == 256 else side
        entries.append(struct.pack("<BBBBHHII", byte_side, byte_side, 0, 0, 1, 32, len(png), offset))
        data.append(png)
        offset += len(png)
    return header + b"".join(entries) + b"".join(data)


def icns(images: list[tuple[bytes, bytes]]) -> bytes:
    """An ICNS container: big-endian lengths that include each element's 8-byte header."""
    body = b"".join(kind + struct.pack(">I", 8 + len(png)) + png for kind, png in images)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--svg", type=Path, default=HERE / "icon.svg")
    parser.add_argument("--out-dir", type=Path, default=HERE)
    args = parser.parse_args()

    renderer = shutil.which("rsvg-convert")
    if renderer is None:
        print("render.py: rsvg-convert not found (apt-get install librsvg2-bin)", file=sys.stderr)
        return 1

    sides = sorted(set(ICO_SIDES) | set(LINUX_PNGS.values()) | {s for _, s in ICNS_TYPES})
    with tempfile.TemporaryDirectory() as scratch:
        pngs = {side: render(args.svg, side, renderer, Path(scratch)) for side in sides}

    args.out_dir.mkdir(parents=True, exist_ok=True)
    for name, side in LINUX_PNGS.items():
        (args.out_dir / name).write_bytes(pngs[side])
    (args.out_dir / "icon.ico").write_bytes(ico([(side, pngs[side]) for side in ICO_SIDES]))
    (args.out_dir / "icon.icns").write_bytes(icns([(kind, pngs[side]) for kind, side in ICNS_TYPES]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
