#!/usr/bin/env python3
"""Writes the Debian packaging texts from the application configuration, for
tools/make-deb.sh: the control file that dpkg-gencontrol completes (name, version and the
long description, which is the product description, from config/app.json; run-time
dependencies left to dpkg-shlibdeps), the
changelog that carries the version, and the copyright file.

Usage:
  gen_deb.py --config config/app.json --template packaging/debian-control.in
             --maintainer "Name <address>" --out-dir build/packaging/debian
"""

from __future__ import annotations

import argparse
import email.utils
import json
import os
import re
import subprocess
import sys
from datetime import datetime, timezone
from pathlib import Path

from gen_resources import ConfigError, write_if_changed

# Debian's rules: a package name of lower-case letters, digits and "+-."; a native
# package's version (no revision, so no hyphen) starting with a digit.
PACKAGE_NAME = re.compile(r"[a-z0-9][a-z0-9+.-]+")
NATIVE_VERSION = re.compile(r"[0-9][A-Za-z0-9.+~]*")
MAINTAINER = re.compile(r"[^<>,\n]+ <[^<>@\s]+@[^<>@\s]+>")


def package_name(config) -> str:
    name = config["product"]["packageName"].lower()
    if not PACKAGE_NAME.fullmatch(name):
        raise ConfigError(f"product.packageName {name!r} is no Debian package name")
    return name


def native_version(config) -> str:
    version = config["identity"]["version"]
    if not NATIVE_VERSION.fullmatch(version):
        raise ConfigError(f"identity.version {version!r} is no Debian version")
    return version


def long_description(text: str) -> str:
    """The product description as the long description of a control field: each line
    indented by one space, an empty line as " ."."""
    lines = [line.strip() for line in text.strip().splitlines()]
    if not lines:
        raise ConfigError("product.description is empty")
    return "\n".join(" " + line if line else " ." for line in lines)


def control(template: str, name: str, product: str, maintainer: str, description: str) -> str:
    if not MAINTAINER.fullmatch(maintainer):
        raise ConfigError(f"maintainer {maintainer!r} is not \"Name <address>\"")
    fields = {"@PACKAGE@": name, "@PRODUCT@": product, "@MAINTAINER@": maintainer,
              "@LONG_DESCRIPTION@": description}
    for placeholder, value in fields.items():
        template = template.replace(placeholder, value)
    leftover = re.search(r"@[A-Z_]+@", template)
    if leftover:
        raise ConfigError(f"control template has an unknown placeholder {leftover.group(0)}")
    return template


def changelog(name: str, version: str, product: str, maintainer: str, when: int) -> str:
    date = email.utils.format_datetime(datetime.fromtimestamp(when, timezone.utc))
    return (f"{name} ({version}) unstable; urgency=medium\n\n"
            f"  * {product} {version}, packaged from its own sources.\n\n"
            f" -- {maintainer}  {date}\n")


def copyright_text(product: str, authors: str) -> str:
    # The configuration names no publisher, copyright or licence; the file says so rather
    # than invent one.
    holder = authors.strip() or "no author is named"
    return (f"{product}\n\n"
            f"Authors: {holder}.\n"
            "The application's configuration names no copyright holder and no licence.\n")


def release_time(source_dir: Path) -> int:
    """The time the changelog entry carries: SOURCE_DATE_EPOCH when the caller sets it,
    else the last commit's, so that a rebuild of the same sources writes the same text."""
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        out = subprocess.run(["git", "-C", str(source_dir), "log", "-1", "--format=%ct"],
                             capture_output=True, text=True, check=True).stdout.strip()
        return int(out)
    except (OSError, subprocess.CalledProcessError, ValueError):
        return int(Path(source_dir).stat().st_mtime)


def main() -> int:
    root = Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description="Writes the Debian packaging texts from the configuration.")
    parser.add_argument("--config", type=Path, default=root / "config" / "app.json")
    parser.add_argument("--template", type=Path, default=root / "packaging" / "debian-control.in")
    parser.add_argument("--maintainer", required=True)
    parser.add_argument("--out-dir", type=Path, required=True)
    args = parser.parse_args()
    try:
        config = json.loads(args.config.read_text(encoding="utf-8"))
        name, version = package_name(config), native_version(config)
        product = config["identity"]["productName"]
        description = long_description(config["product"]["description"])
        template = args.template.read_text(encoding="utf-8")
        write_if_changed(args.out_dir / "control", control(template, name, product, args.maintainer, description))
        write_if_changed(args.out_dir / "changelog",
                         changelog(name, version, product, args.maintainer, release_time(root)))
        write_if_changed(args.out_dir / "copyright", copyright_text(product, config["product"]["authors"]))
    except (OSError, ValueError, KeyError, TypeError, ConfigError) as error:
        print(f"gen_deb.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
