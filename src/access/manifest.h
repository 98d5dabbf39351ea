#pragma once
// The permission manifests of the command groups: for every command one permission that
// allows it and one that denies it, and each group's default bundle.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace access_control {

struct PermissionRule {
    std::string identifier;  // "allow-…" or "deny-…"; also its key in the manifest's rules
    std::optional<std::string> description;
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
    std::optional<std::vector<nlohmann::json>> allowed_scope;
    std::optional<std::vector<nlohmann::json>> denied_scope;
    std::optional<std::vector<std::uint8_t>> platform_codes;
    std::optional<std::uint64_t> rule_version;  // never 0 when present
};

// Members are permission identifiers of the same group, or "group key:bundle" references.
struct PermissionBundle {
    std::string identifier;
    std::string description;
    std::vector<std::string> members;
};

struct PermissionManifest {
    std::optional<PermissionBundle> default_bundle;
    std::map<std::string, PermissionRule, std::less<>> rules;
    std::map<std::string, PermissionBundle, std::less<>> bundles;
    std::optional<nlohmann::json> group_json;
};

// Keyed by group key ("core", "core:app", …, "shell"), in byte order.
using ManifestMap = std::map<std::string, PermissionManifest, std::less<>>;

// From the literals generated out of config/command-groups.json; nothing is read or parsed.
ManifestMap make_manifest_map();

}  // namespace access_control
