#pragma once
// The access table: for every command key ("plugin:window|close") the grants that admit a
// call of it, resolved from the capabilities at build time and compiled at start-up.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "access/access_grant.h"
#include "access/caller_origin.h"

namespace access_control {

using GrantMap = std::map<std::string, std::vector<AccessGrant>, std::less<>>;

struct ScopeValues {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

struct ResolvedAccess {
    GrantMap allowed;
    GrantMap denied;
    std::map<std::uint64_t, ScopeValues> command_scopes;
    std::map<std::string, ScopeValues, std::less<>> global_scopes;
    bool has_app_rules = false;
    // Every origin that some capability admits (local pages and each remote pattern), in
    // the capabilities' order: the program's own commands are admitted from these alone.
    std::vector<CallerContext> capability_origins;
};

// Compiles every label and page-origin pattern of the generated table. Fails only when a
// pattern does not compile, with a text that names the capability, the pattern and why.
std::expected<ResolvedAccess, std::string> make_resolved_access();

// The grants under the exact key (byte for byte) that admit this caller from this window
// and web view, copied in table order; nothing when none does, or when a denied grant
// matches the caller's origin.
std::optional<std::vector<AccessGrant>> find_grants(const ResolvedAccess& table, std::string_view command,
                                                    std::string_view window_label, std::string_view webview_label,
                                                    const CallerOrigin& origin);

}  // namespace access_control
