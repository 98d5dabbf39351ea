#!/usr/bin/env python3
"""Turns config/app.json into C++ constants: make_app_config() and the product texts."""
import argparse
import json
import pathlib


def literal(value) -> str:
    """A C++ string literal for a text (UTF-8 bytes as octal escapes where needed)."""
    out = []
    for byte in value.encode("utf-8"):
        ch = chr(byte)
        if ch in '\\"':
            out.append("\\" + ch)
        elif ch == "?":
            out.append("\\?")
        elif 0x20 <= byte < 0x7F:
            out.append(ch)
        else:
            out.append("\\%03o" % byte)
    return '"' + "".join(out) + '"'


def optional_text(value) -> str:
    return "std::nullopt" if value is None else "std::string(%s)" % literal(value)


def optional_json(value) -> str:
    if value is None:
        return "std::nullopt"
    return "nlohmann::json::parse(%s)" % literal(json.dumps(value))


def text_list(values) -> str:
    return "{" + ", ".join(literal(v) for v in values) + "}"


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--config", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    config = json.loads(pathlib.Path(args.config).read_text(encoding="utf-8"))

    identity, app, build = config["identity"], config["app"], config["build"]
    security, product = app["security"], config["product"]
    lines = [
        "// Generated from config/app.json; do not edit.",
        '#include "context/app_config.h"',
        "",
        "namespace context {",
        "",
        "AppConfig make_app_config()",
        "{",
        "    AppConfig config;",
        "    config.product_name = %s;" % literal(identity["productName"]),
        "    config.version = %s;" % literal(identity["version"]),
        "    config.identifier = %s;" % literal(identity["identifier"]),
        "    config.main_binary_name = %s;" % optional_text(identity.get("mainBinaryName")),
    ]
    for window in app["windows"]:
        lines.append("    config.windows.push_back(nlohmann::json::parse(%s));" % literal(json.dumps(window)))
    lines += [
        "    config.security.content_security_policy = %s;" % optional_text(security["csp"]),
        "    config.security.dev_content_security_policy = %s;" % optional_text(security["devCsp"]),
        "    config.security.freeze_prototype = %s;" % str(security["freezePrototype"]).lower(),
        "    config.security.dangerous_disable_asset_policy_changes = %s;"
        % str(security["dangerousDisableAssetCspModification"]).lower(),
        "    config.security.local_file_scheme = %s;" % str(security["assetProtocol"]["enable"]).lower(),
        "    config.security.local_file_scope = %s;" % text_list(security["assetProtocol"]["scope"]),
        "    config.security.message_pattern = %s;" % literal(security["pattern"]),
        "    config.security.capabilities = %s;" % text_list(security["capabilities"]),
        "    config.security.extra_headers = %s;" % optional_json(security["headers"]),
        "    config.tray_icon = %s;" % optional_json(app["trayIcon"]),
        "    config.global_page_api = %s;" % str(app["withGlobalHost"]).lower(),
        "    config.macos_private_api = %s;" % str(app["macOSPrivateApi"]).lower(),
        "    config.gtk_application_id = %s;" % str(app["enableGTKAppId"]).lower(),
        "    config.start_page_source = %s;" % literal(build["frontendDist"]),
        "    config.dev_url = %s;" % optional_text(build["devUrl"]),
        "    config.remove_unused_commands = %s;" % str(build["removeUnusedCommands"]).lower(),
        "    config.additional_watch_folders = %s;" % text_list(build["additionalWatchFolders"]),
        "    config.icons = %s;" % text_list(config["bundle"]["icon"]),
        "    config.group_settings = nlohmann::json::parse(%s);" % literal(json.dumps(config["plugins"])),
        "    return config;",
        "}",
        "",
        "const std::string_view kProductDescription = %s;" % literal(product["description"]),
        "const std::string_view kProductAuthors = %s;" % literal(product["authors"]),
        "const std::string_view kProductPackageName = %s;" % literal(product["packageName"]),
        "",
        "}  // namespace context",
        "",
    ]
    source = "\n".join(lines)
    out = pathlib.Path(args.output)
    if not out.exists() or out.read_text(encoding="utf-8") != source:
        out.write_text(source, encoding="utf-8")


if __name__ == "__main__":
    main()
