/*
 * Builds the manifest map from the generated literals. Each group gets a default bundle named
 * "default", and each command an allow rule and a deny rule that each name only that command.
 */
#include "access/manifest.h"

#include "access/table_literals.h"

namespace access_control {

ManifestMap make_manifest_map()
{
    ManifestMap map;
    for (const literals::ManifestLiteral& group : literals::kManifests) {
        PermissionManifest manifest;
        manifest.default_bundle = PermissionBundle{
            "default", "", {group.default_members.begin(), group.default_members.end()}};
        for (const literals::CommandLiteral& command : group.commands) {
            PermissionRule allow{.identifier = std::string(command.allow)};
            allow.allowed_commands.emplace_back(command.name);
            // emplace keeps the first rule stored under an identifier, so a repeated identifier
            // does not replace the earlier rule.
            manifest.rules.emplace(allow.identifier, std::move(allow));
            PermissionRule deny{.identifier = std::string(command.deny)};
            deny.denied_commands.emplace_back(command.name);
            manifest.rules.emplace(deny.identifier, std::move(deny));
        }
        map.emplace(group.key, std::move(manifest));
    }
    return map;
}

}  // namespace access_control
