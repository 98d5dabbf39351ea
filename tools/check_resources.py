#!/usr/bin/env python3
"""Reads a compiled Windows resource file (.res) back and checks it against the configuration.

Checks: every resource under language 1033; icons 1 to 5 and the icon group 32512 with
five 32-bit PNG images of 16, 32, 48, 64 and 128 pixels, byte for byte those of the .ico;
the version block 1 (fixed part, flags, OS, file type, the string table "000004b0" with
its five strings in order, the translation); the manifest 1 asking for Common Controls 6.
Prints every mismatch and exits with 1 if there is any.

Usage: check_resources.py --res quorlinth.res [--config config/app.json] [--ico icons/icon.ico]
"""

from __future__ import annotations

import argparse
import json
import struct
import sys
import xml.etree.ElementTree as ElementTree
from dataclasses import dataclass
from pathlib import Path

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
LANGUAGE_EN_US = 1033
ICON_GROUP_ID = 32512
ICON_SIDES = (16, 32, 48, 64, 128)
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
COMMON_CONTROLS = {
    "type": "win32",
    "name": "Microsoft.Windows.Common-Controls",
    "version": "6.0.0.0",
    "processorArchitecture": "*",
    "publicKeyToken": "6595b64144ccf1df",
    "language": "*",
}


@dataclass
class Resource:
    kind: int | str
    name: int | str
    language: int
    data: bytes


def align4(n: int) -> int:
    return (n + 3) & ~3


def read_id(buf: bytes, pos: int) -> tuple[int | str, int]:
    """A resource type or name: 0xFFFF and a number, or a zero-ended UTF-16 text."""
    (first,) = struct.unpack_from("<H", buf, pos)
    if first == 0xFFFF:
        return struct.unpack_from("<H", buf, pos + 2)[0], pos + 4
    end = pos
    while struct.unpack_from("<H", buf, end)[0] != 0:
        end += 2
    return buf[pos:end].decode("utf-16-le"), end + 2


def read_res(buf: bytes) -> list[Resource]:
    resources, pos = [], 0
    while pos + 8 <= len(buf):
        data_size, header_size = struct.unpack_from("<II", buf, pos)
        kind, after = read_id(buf, pos + 8)
        name, after = read_id(buf, after)
        after = align4(after)
        _, _, language, _, _ = struct.unpack_from("<IHHII", buf, after)
        data_start = pos + header_size
        data = buf[data_start:data_start + data_size]
        if len(data) != data_size:
            raise ValueError("a resource runs past the end of the file")
        # The file opens with an empty entry (type and name 0) that marks it as 32-bit.
        if not (kind == 0 and name == 0 and data_size == 0):
            resources.append(Resource(kind, name, language, data))
        pos = align4(data_start + data_size)
    return resources


@dataclass
class VersionNode:
    key: str
    value: bytes | str
    children: list["VersionNode"]


def read_version_node(buf: bytes, pos: int) -> tuple[VersionNode, int]:
    """One node of a version block: length, value length, type, key, value, children."""
    length, value_length, value_type = struct.unpack_from("<HHH", buf, pos)
    end = pos + length
    key_end = pos + 6
    while struct.unpack_from("<H", buf, key_end)[0] != 0:
        key_end += 2
    key = buf[pos + 6:key_end].decode("utf-16-le")
    cursor = align4(key_end + 2)
    value: bytes | str
    if value_type == 1:  # text: the length counts UTF-16 units, the zero included
        raw = buf[cursor:cursor + 2 * value_length]
        value = raw.decode("utf-16-le").split("\0", 1)[0]
        cursor += 2 * value_length
    else:
        value = buf[cursor:cursor + value_length]
        cursor += value_length
    children, cursor = [], align4(cursor)
    while cursor < end:
        child, cursor = read_version_node(buf, cursor)
        children.append(child)
    return VersionNode(key, value, children), align4(end)


class Checker:
    def __init__(self) -> None:
        self.failures: list[str] = []

    def equal(self, what: str, actual, expected) -> None:
        if actual != expected:
            self.failures.append(f"{what}: got {actual!r}, want {expected!r}")


def ico_images(ico: bytes) -> list[bytes]:
    _, _, count = struct.unpack_from("<HHH", ico, 0)
    images = []
    for i in range(count):
        size, offset = struct.unpack_from("<II", ico, 6 + 16 * i + 8)
        images.append(ico[offset:offset + size])
    return images


def check_icons(c: Checker, by_kind: dict, ico: bytes) -> None:
    icons = {r.name: r.data for r in by_kind.get(RT_ICON, [])}
    groups = by_kind.get(RT_GROUP_ICON, [])
    c.equal("icon ids", sorted(icons), list(range(1, len(ICON_SIDES) + 1)))
    c.equal("icon group ids", [g.name for g in groups], [ICON_GROUP_ID])
    if not groups:
        return
    group = groups[0].data
    reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    c.equal("icon group header", (reserved, kind, count), (0, 1, len(ICON_SIDES)))
    expected_images = ico_images(ico)
    for index in range(count):
        entry = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
        width, height, colours, _, planes, bits, size, icon_id = entry
        side = ICON_SIDES[index] if index < len(ICON_SIDES) else None
        what = f"icon group entry {index + 1}"
        c.equal(f"{what} (width, height, colours, planes, bits, id)",
                (width, height, colours, planes, bits, icon_id), (side, side, 0, 1, 32, index + 1))
        image = icons.get(icon_id, b"")
        c.equal(f"{what} byte count", size, len(image))
        if image[:8] == b"\x89PNG\r\n\x1a\n" and image[12:16] == b"IHDR":
            w, h, depth, colour = struct.unpack_from(">IIBB", image, 16)
            c.equal(f"icon {icon_id} PNG header", (w, h, depth, colour), (side, side, 8, 6))
        else:
            c.failures.append(f"icon {icon_id} is not a PNG image")
        if index < len(expected_images):
            c.equal(f"icon {icon_id} equals image {index + 1} of the .ico",
                    image == expected_images[index], True)


def check_version(c: Checker, by_kind: dict, config: dict) -> None:
    blocks = by_kind.get(RT_VERSION, [])
    c.equal("version block ids", [b.name for b in blocks], [1])
    if not blocks:
        return
    root, _ = read_version_node(blocks[0].data, 0)
    c.equal("version block key", root.key, "VS_VERSION_INFO")
    identity = config["identity"]
    version = identity["version"]
    major, minor, patch = (int(p) for p in version.split("."))
    fixed = struct.unpack("<13I", root.value) if len(root.value) == 52 else ()
    c.equal("fixed part", fixed, (
        FIXED_FILE_INFO_SIGNATURE, 0x00010000,
        (major << 16) | minor, patch << 16,  # file version 1.1.10.0
        (major << 16) | minor, patch << 16,  # product version
        0x3F, 0, 0x40004, 1, 0, 0, 0))
    children = {node.key: node for node in root.children}
    c.equal("version block sections", [n.key for n in root.children], ["StringFileInfo", "VarFileInfo"])
    tables = children["StringFileInfo"].children if "StringFileInfo" in children else []
    c.equal("string tables", [t.key for t in tables], ["000004b0"])
    strings = [(s.key, s.value) for s in tables[0].children] if tables else []
    c.equal("version strings", strings, [
        ("CompanyName", identity["identifier"]),
        ("FileDescription", identity["productName"]),
        ("FileVersion", version),
        ("ProductName", identity["productName"]),
        ("ProductVersion", version),
    ])
    variables = children["VarFileInfo"].children if "VarFileInfo" in children else []
    c.equal("translation", [(v.key, v.value) for v in variables],
            [("Translation", struct.pack("<HH", 0x0000, 0x04B0))])


def check_manifest(c: Checker, by_kind: dict) -> None:
    manifests = by_kind.get(RT_MANIFEST, [])
    c.equal("manifest ids", [m.name for m in manifests], [1])
    if not manifests:
        return
    try:
        root = ElementTree.fromstring(manifests[0].data)
    except ElementTree.ParseError as error:
        c.failures.append(f"manifest does not parse: {error}")
        return
    c.equal("manifest root", (root.tag, root.get("manifestVersion")), (f"{ASM_V1}assembly", "1.0"))
    # Only the dependency: no execution level, no DPI awareness.
    c.equal("manifest content", [child.tag for child in root], [f"{ASM_V1}dependency"])
    identities = root.findall(f"{ASM_V1}dependency/{ASM_V1}dependentAssembly/{ASM_V1}assemblyIdentity")
    c.equal("manifest dependency", [dict(i.attrib) for i in identities], [COMMON_CONTROLS])


def main() -> int:
    root = Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description="Checks compiled Windows resources.")
    parser.add_argument("--res", type=Path, required=True)
    parser.add_argument("--config", type=Path, default=root / "config" / "app.json")
    parser.add_argument("--ico", type=Path, default=root / "icons" / "icon.ico")
    args = parser.parse_args()

    config = json.loads(args.config.read_text(encoding="utf-8"))
    resources = read_res(args.res.read_bytes())
    c = Checker()
    by_kind: dict = {}
    for r in resources:
        by_kind.setdefault(r.kind, []).append(r)
        c.equal(f"language of resource {r.kind}/{r.name}", r.language, LANGUAGE_EN_US)
    c.equal("resource types", sorted(by_kind, key=str),
            sorted([RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST], key=str))
    check_icons(c, by_kind, args.ico.read_bytes())
    check_version(c, by_kind, config)
    check_manifest(c, by_kind)

    for failure in c.failures:
        print(f"check_resources.py: {failure}", file=sys.stderr)
    if c.failures:
        return 1
    print(f"check_resources.py: {len(resources)} resources match the configuration")
    return 0


if __name__ == "__main__":
    sys.exit(main())
