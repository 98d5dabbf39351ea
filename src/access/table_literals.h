#pragma once
// The shapes of the literals that tools/gen_access.py writes: the manifests of the command
// groups and the access table resolved from the capabilities, as constant data.

#include <cstdint>
#include <span>
#include <string_view>

namespace access_control::literals {

struct CommandLiteral {
    std::string_view name;
    std::string_view allow;  // "allow-" and the name with "_" turned into "-"
    std::string_view deny;
};

struct ManifestLiteral {
    std::string_view key;
    std::span<const CommandLiteral> commands;  // in the order of their permission identifiers
    std::span<const std::string_view> default_members;
};

// One origin of a capability: its local pages, or one remote pattern.
struct OriginLiteral {
    bool local;
    std::string_view remote_pattern;
};

struct CapabilityLiteral {
    std::string_view identifier;
    std::span<const std::string_view> windows;
    std::span<const std::string_view> webviews;
    std::span<const OriginLiteral> origins;
};

// One grant: an origin of a capability.
struct GrantLiteral {
    std::uint16_t capability;
    std::uint16_t origin;
};

struct KeyLiteral {
    std::string_view key;
    std::span<const GrantLiteral> grants;  // in table order
};

extern const std::span<const ManifestLiteral> kManifests;       // in key order
extern const std::span<const CapabilityLiteral> kCapabilities;  // in the configuration's order
extern const std::span<const KeyLiteral> kAllowed;              // in key order
extern const std::span<const KeyLiteral> kDenied;               // in key order
extern const bool kHasAppRules;

}  // namespace access_control::literals
