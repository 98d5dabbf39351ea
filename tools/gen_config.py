#!/usr/bin/env python3
"""Turns config/app.json into C++ constants: make_app_config(), the product texts and the
application's own origin. A setting that this platform can carry out only one way stops the
build when the file asks for another."""
import argparse
import json
import pathlib
import sys

# The origin the platform serves the packaged pages under. A caller on it is local.
OWN_SCHEME = "app"
OWN_HOST = "localhost"


def unsupported(setting: str, value, only: str) -> None:
    sys.exit("config/app.json: %s = %s is not supported on this platform; %s"
             % (setting, json.dumps(value, ensure_ascii=False), only))


def check_supported(config) -> None:
    app, build = config["app"], config["build"]
    security = app["security"]
    if app["windows"]:
        unsupported("app.windows", app["windows"], "the setup step makes the only window, so the list stays empty")
    if security["pattern"] != "plain":
        unsupported("app.security.pattern", security["pattern"], "page calls go straight to the bridge (\"plain\")")
    if security["assetProtocol"]["enable"] or security["assetProtocol"]["scope"]:
        unsupported("app.security.assetProtocol", security["assetProtocol"], "pages get no scheme for local files")
    if security["headers"] is not None:
        unsupported("app.security.headers", security["headers"], "asset responses carry no extra headers (null)")
    if app["trayIcon"] is not None:
        unsupported("app.trayIcon", app["trayIcon"], "there is no notification-area icon (null)")
    if app["enableGTKAppId"]:
        unsupported("app.enableGTKAppId", True, "the program registers no GTK application id (false)")
    if config["plugins"]:
        unsupported("plugins", config["plugins"], "every command group runs with its own defaults ({})")
    if "://" in build["frontendDist"]:
        unsupported("build.frontendDist", build["frontendDist"],
                    "the start pages are a folder packaged into the program")


def base_address(build) -> str:
    """Where window addresses resolve and which pages count as local: the start-page source
    when that is a web address, otherwise the application's own origin."""
    source = build["frontendDist"]
    return source if "://" in source else "%s://%s" % (OWN_SCHEME, OWN_HOST)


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

    check_supported(config)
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
        "    config.base_address = %s;" % literal(base_address(build)),
        "    config.dev_url = %s;" % optional_text(build["devUrl"]),
        "    config.remove_unused_commands = %s;" % str(build["removeUnusedCommands"]).lower(),
        "    config.additional_watch_folders = %s;" % text_list(build["additionalWatchFolders"]),
        "    config.icons = %s;" % text_list(config["bundle"]["icon"]),
        "    config.group_settings = nlohmann::json::parse(%s);" % literal(json.dumps(config["plugins"])),
        "    return config;",
        "}",
        "",
        "const std::string_view kOwnScheme = %s;" % literal(OWN_SCHEME),
        "const std::string_view kOwnHost = %s;" % literal(OWN_HOST),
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
