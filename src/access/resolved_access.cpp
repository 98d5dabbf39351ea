/*
 * Builds the runtime access table from the generated literals and answers lookups against it.
 * make_resolved_access compiles each capability's window and web view label patterns and its
 * origins in kCapabilities order, then builds the allowed and denied maps, whose grant literals
 * point back into those compiled capabilities by index. find_grants reads the finished table, and
 * a matching denial ends a lookup before any allowed grant is tested.
 */
#include "access/resolved_access.h"

#include <memory>

#include "access/table_literals.h"
#include "util/format.h"

namespace access_control {

namespace {

// Origins keep the order of the literal's origins, so a GrantLiteral's origin index selects the
// same entry here.
struct CompiledCapability {
    LabelPatterns windows;
    LabelPatterns webviews;
    std::vector<CallerContext> origins;
};

// Stops at the first pattern that fails and prefixes its error with the capability identifier; an
// empty list of texts gives an empty shared list.
std::expected<LabelPatterns, std::string> compile_labels(std::span<const std::string_view> texts,
                                                         std::string_view capability)
{
    std::vector<LabelPattern> patterns;
    for (std::string_view text : texts) {
        auto pattern = LabelPattern::compile(text);
        if (!pattern)
            return std::unexpected(util::format("capability \"{}\": {}", capability, pattern.error()));
        patterns.push_back(std::move(*pattern));
    }
    return std::make_shared<const std::vector<LabelPattern>>(std::move(patterns));
}

// Each pattern text is compiled once and shared by every grant that names it.
std::expected<CompiledCapability, std::string> compile_capability(const literals::CapabilityLiteral& literal)
{
    auto windows = compile_labels(literal.windows, literal.identifier);
    if (!windows)
        return std::unexpected(windows.error());
    auto webviews = compile_labels(literal.webviews, literal.identifier);
    if (!webviews)
        return std::unexpected(webviews.error());
    CompiledCapability capability{std::move(*windows), std::move(*webviews), {}};
    for (const literals::OriginLiteral& origin : literal.origins) {
        // A local origin has no pattern to compile, but it still takes a slot so later origin
        // indices stay aligned.
        if (origin.local) {
            capability.origins.push_back(CallerContext::local());
            continue;
        }
        auto pattern = RemoteOriginPattern::compile(origin.remote_pattern);
        if (!pattern)
            return std::unexpected(util::format("capability \"{}\": {}", literal.identifier, pattern.error()));
        capability.origins.push_back(
            CallerContext::remote(std::make_shared<const RemoteOriginPattern>(std::move(*pattern))));
    }
    return capability;
}

// With the literals in key order each emplace_hint at the end inserts in constant time; a repeated
// key keeps its first grant list.
GrantMap make_grant_map(std::span<const literals::KeyLiteral> keys, const std::vector<CompiledCapability>& capabilities)
{
    GrantMap map;
    for (const literals::KeyLiteral& key : keys) {
        std::vector<AccessGrant> grants;
        grants.reserve(key.grants.size());
        for (const literals::GrantLiteral& grant : key.grants) {
            // Both indices must lie inside the compiled tables; at throws std::out_of_range
            // otherwise.
            const CompiledCapability& capability = capabilities.at(grant.capability);
            grants.push_back(
                {capability.origins.at(grant.origin), capability.windows, capability.webviews, std::nullopt});
        }
        map.emplace_hint(map.end(), key.key, std::move(grants));
    }
    return map;
}

// Only the origin is tested here, not the labels; an empty list gives false.
bool any_matches(const std::vector<AccessGrant>& grants, const CallerOrigin& origin)
{
    for (const AccessGrant& grant : grants)
        if (grant.context.matches(origin))
            return true;
    return false;
}

}  // namespace

std::expected<ResolvedAccess, std::string> make_resolved_access()
{
    std::vector<CompiledCapability> capabilities;
    ResolvedAccess table;
    // The first capability that fails aborts the whole build, so no partial table is ever
    // returned.
    for (const literals::CapabilityLiteral& literal : literals::kCapabilities) {
        auto capability = compile_capability(literal);
        if (!capability)
            return std::unexpected(capability.error());
        table.capability_origins.insert(table.capability_origins.end(), capability->origins.begin(),
                                        capability->origins.end());
        capabilities.push_back(std::move(*capability));
    }
    // The maps are built only after every capability has compiled, so each grant index resolves
    // against the full list.
    table.allowed = make_grant_map(literals::kAllowed, capabilities);
    table.denied = make_grant_map(literals::kDenied, capabilities);
    table.has_app_rules = literals::kHasAppRules;
    return table;
}

std::optional<std::vector<AccessGrant>> find_grants(const ResolvedAccess& table, std::string_view command,
                                                    std::string_view window_label, std::string_view webview_label,
                                                    const CallerOrigin& origin)
{
    // A denial blocks the command for a matching origin whatever window or web view the call comes
    // from.
    if (const auto denied = table.denied.find(command); denied != table.denied.end())
        if (any_matches(denied->second, origin))
            return std::nullopt;
    const auto allowed = table.allowed.find(command);
    if (allowed == table.allowed.end())
        return std::nullopt;
    std::vector<AccessGrant> found;
    for (const AccessGrant& grant : allowed->second) {
        if (grant.context.matches(origin) && grant.admits_labels(window_label, webview_label)) {
            // Reserving waits for the first match, so a lookup that finds nothing allocates
            // nothing.
            if (found.empty())
                found.reserve(allowed->second.size());
            found.push_back(grant);
        }
    }
    // Callers never receive an empty list: no matching grant reads the same as no key.
    if (found.empty())
        return std::nullopt;
    return found;
}

}  // namespace access_control
