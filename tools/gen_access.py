#!/usr/bin/env python3
"""Writes the access-control literals as C++: the permission manifests of the command groups
and the access table resolved from the capabilities named by the configuration.

Inputs: config/command-groups.json (each group's commands and default bundle), the
configuration (its capability list), the capability files, and the service address, whose
host replaces "{service-host}" in the capabilities' remote patterns. Any reference that names
no group, bundle or permission stops the build.
"""
import argparse
import json
import pathlib
import sys
import urllib.parse

SERVICE_HOST = "{service-host}"


class GenerationError(Exception):
    pass


def load_json(path):
    def no_duplicates(pairs):
        seen = {}
        for key, value in pairs:
            if key in seen:
                raise GenerationError(f"{path}: the key {key!r} appears twice")
            seen[key] = value
        return seen

    with open(path, encoding="utf-8") as handle:
        return json.load(handle, object_pairs_hook=no_duplicates)


def byte_order(text):
    return text.encode("utf-8")


def permission_name(command):
    return command.replace("_", "-")


def split_reference(reference):
    """'core:window:allow-close' names group 'core:window', identifier 'allow-close'."""
    group, sep, identifier = reference.rpartition(":")
    if not sep or not group or not identifier:
        raise GenerationError(f"the reference {reference!r} is not 'group:identifier'")
    return group, identifier


def group_name(key):
    return key[len("core:"):] if key.startswith("core:") else key


def build_manifests(groups_file):
    """Returns {key: {"commands": [...], "default": [...], "rules": {id: (allowed, denied)}}}."""
    data = load_json(groups_file)
    manifests = {}
    for key, group in data["groups"].items():
        members = []
        commands = []
        for entry in group["default"]:
            if ":" in entry:
                members.append(entry)
            else:
                commands.append(entry)
                members.append("allow-" + permission_name(entry))
        commands += group["outside_default"]
        if len(set(commands)) != len(commands):
            raise GenerationError(f"group {key!r} names a command twice")
        if len({permission_name(c) for c in commands}) != len(commands):
            raise GenerationError(f"two commands of group {key!r} give the same permission identifier")
        commands.sort(key=lambda c: byte_order(permission_name(c)))
        rules = {}
        for command in commands:
            rules["allow-" + permission_name(command)] = ([command], [])
            rules["deny-" + permission_name(command)] = ([], [command])
        manifests[key] = {"commands": commands, "default": members, "rules": rules}
    for key, manifest in manifests.items():
        for member in manifest["default"]:
            if ":" in member:
                group, identifier = split_reference(member)
                if group not in manifests or identifier != "default":
                    raise GenerationError(f"the default bundle of {key!r} names {member!r}, which does not exist")
    return dict(sorted(manifests.items(), key=lambda item: byte_order(item[0])))


def service_host(address):
    parts = urllib.parse.urlsplit(address)
    if not parts.hostname:
        raise GenerationError(f"the service address {address!r} has no host")
    host = f"[{parts.hostname}]" if ":" in parts.hostname else parts.hostname
    if parts.port is not None and parts.port != 443:
        host += f":{parts.port}"
    return host


def reached_permissions(manifests, reference, trail=()):
    """Every permission a reference stands for, in order; bundles expand member by member."""
    group, identifier = split_reference(reference)
    if reference in trail:
        raise GenerationError(f"the bundle {reference!r} contains itself")
    manifest = manifests.get(group)
    if manifest is None:
        raise GenerationError(f"{reference!r} names no known group")
    if identifier == "default":
        for member in manifest["default"]:
            inner = member if ":" in member else f"{group}:{member}"
            yield from reached_permissions(manifests, inner, trail + (reference,))
    elif identifier in manifest["rules"]:
        yield group, manifest["rules"][identifier]
    else:
        raise GenerationError(f"{reference!r} names no known bundle or permission")


def resolve(manifests, capabilities):
    """The allowed and denied maps: key -> [(capability index, origin index), ...]."""
    allowed, denied = {}, {}
    for index, capability in enumerate(capabilities):
        origin_count = len(capability["origins"])
        for reference in capability["permissions"]:
            for group, (allows, denies) in reached_permissions(manifests, reference):
                for target, commands in ((allowed, allows), (denied, denies)):
                    for command in commands:
                        key = f"plugin:{group_name(group)}|{command}"
                        target.setdefault(key, []).extend((index, o) for o in range(origin_count))
    order = lambda table: dict(sorted(table.items(), key=lambda item: byte_order(item[0])))
    return order(allowed), order(denied)


def load_capabilities(app_config, capability_files, host):
    by_identifier = {}
    for path in capability_files:
        capability = load_json(path)
        identifier = capability["identifier"]
        if identifier in by_identifier:
            raise GenerationError(f"two capability files declare {identifier!r}")
        origins = [None] if capability.get("local", False) else []
        origins += [pattern.replace(SERVICE_HOST, host) for pattern in capability.get("remote", [])]
        by_identifier[identifier] = {
            "identifier": identifier,
            "windows": capability.get("windows", []),
            "webviews": capability.get("webviews", []),
            "origins": origins,
            "permissions": capability["permissions"],
        }
    names = load_json(app_config)["app"]["security"]["capabilities"]
    missing = [name for name in names if name not in by_identifier]
    if missing:
        raise GenerationError(f"the configuration names capabilities without a file: {missing}")
    return [by_identifier[name] for name in names]


def literal(text):
    out = []
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch in '\\"?':
            out.append("\\" + ch)
        elif 0x20 <= byte < 0x7F:
            out.append(ch)
        else:
            out.append("\\%03o" % byte)
    return '"' + "".join(out) + '"'


def span(name, count):
    return name if count else "{}"


def emit(manifests, capabilities, allowed, denied, sources):
    lines = [
        f"// Generated by tools/gen_access.py from {', '.join(sources)}; do not edit.",
        '#include "access/table_literals.h"',
        "",
        "namespace access_control::literals {",
        "",
        "namespace {",
        "",
    ]
    manifest_rows = []
    for number, (key, manifest) in enumerate(manifests.items()):
        commands = manifest["commands"]
        if commands:
            lines.append(f"constexpr CommandLiteral kCommands{number}[] = {{  // {key}")
            for command in commands:
                name = permission_name(command)
                lines.append(f"    {{{literal(command)}, {literal('allow-' + name)}, {literal('deny-' + name)}}},")
            lines.append("};")
        lines.append(f"constexpr std::string_view kDefault{number}[] = {{  // {key}")
        lines += [f"    {literal(member)}," for member in manifest["default"]]
        lines.append("};")
        manifest_rows.append(
            f"    {{{literal(key)}, {span(f'kCommands{number}', len(commands))}, kDefault{number}}},")
    lines.append("constexpr ManifestLiteral kManifestArray[] = {")
    lines += manifest_rows
    lines += ["};", ""]

    capability_rows = []
    for number, capability in enumerate(capabilities):
        for field in ("windows", "webviews"):
            if capability[field]:
                lines.append(f"constexpr std::string_view k{field.capitalize()}{number}[] = {{")
                lines += [f"    {literal(text)}," for text in capability[field]]
                lines.append("};")
        lines.append(f"constexpr OriginLiteral kOrigins{number}[] = {{")
        for origin in capability["origins"]:
            lines.append("    {true, {}}," if origin is None else f"    {{false, {literal(origin)}}},")
        lines.append("};")
        capability_rows.append(
            f"    {{{literal(capability['identifier'])}, "
            f"{span(f'kWindows{number}', len(capability['windows']))}, "
            f"{span(f'kWebviews{number}', len(capability['webviews']))}, kOrigins{number}}},")
    lines.append("constexpr CapabilityLiteral kCapabilityArray[] = {")
    lines += capability_rows
    lines += ["};", ""]

    # Most keys share one run of grants; each distinct run is written once.
    runs = {}
    for table in (allowed, denied):
        for grants in table.values():
            runs.setdefault(tuple(grants), len(runs))
    for grants, number in runs.items():
        items = ", ".join(f"{{{c}, {o}}}" for c, o in grants)
        lines.append(f"constexpr GrantLiteral kGrants{number}[] = {{{items}}};")
    lines.append("")
    for name, table in (("kAllowedArray", allowed), ("kDeniedArray", denied)):
        if not table:
            continue
        lines.append(f"constexpr KeyLiteral {name}[] = {{")
        lines += [f"    {{{literal(key)}, kGrants{runs[tuple(grants)]}}}," for key, grants in table.items()]
        lines += ["};", ""]

    lines += [
        "}  // namespace",
        "",
        "const std::span<const ManifestLiteral> kManifests{kManifestArray};",
        "const std::span<const CapabilityLiteral> kCapabilities{kCapabilityArray};",
        f"const std::span<const KeyLiteral> kAllowed{{{'kAllowedArray' if allowed else ''}}};",
        f"const std::span<const KeyLiteral> kDenied{{{'kDeniedArray' if denied else ''}}};",
        "// The program declares no permissions for its own commands.",
        "const bool kHasAppRules = false;",
        "",
        "}  // namespace access_control::literals",
        "",
    ]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--groups", required=True)
    parser.add_argument("--app-config", required=True)
    parser.add_argument("--capability", action="append", default=[])
    parser.add_argument("--service-address-file", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    try:
        address = pathlib.Path(args.service_address_file).read_text(encoding="utf-8").strip()
        manifests = build_manifests(args.groups)
        capabilities = load_capabilities(args.app_config, args.capability, service_host(address))
        allowed, denied = resolve(manifests, capabilities)
    except (GenerationError, KeyError, OSError, ValueError) as error:
        print(f"gen_access.py: {error}", file=sys.stderr)
        sys.exit(1)

    sources = [pathlib.Path(args.groups).name] + [pathlib.Path(c).name for c in args.capability]
    source = emit(manifests, capabilities, allowed, denied, sources)
    out = pathlib.Path(args.output)
    if not out.exists() or out.read_text(encoding="utf-8") != source:
        out.write_text(source, encoding="utf-8")


if __name__ == "__main__":
    main()
