// The permission manifests of the command groups, as the program carries them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "access/manifest.h"

namespace {

using access_control::ManifestMap;
using access_control::PermissionManifest;
using Names = std::vector<std::string>;

// One map shared by every test in this file, built on first use.
const ManifestMap& manifests()
{
    static const ManifestMap map = access_control::make_manifest_map();
    return map;
}

// The commands of a group, read back from its allow permissions in rule order.
Names commands_of(const PermissionManifest& manifest)
{
    // Each allow rule is expected to name exactly one allowed command, which is taken; deny rules
    // are skipped. Rules come in the map's key order, so the commands come in the order of their
    // allow identifiers.
    Names commands;
    for (const auto& [identifier, rule] : manifest.rules)
        if (identifier.starts_with("allow-"))
            commands.push_back(rule.allowed_commands.at(0));
    return commands;
}

// Turns a command into its allow identifier: set_title becomes allow-set-title.
std::string allow(std::string command)
{
    std::replace(command.begin(), command.end(), '_', '-');
    return "allow-" + command;
}

// The map yields keys in byte order: "core" comes before "core:app" because it is a prefix of it,
// and every "core:" key comes before "shell".
TEST(AccessManifests, hold_eleven_groups_in_byte_order)
{
    Names keys;
    for (const auto& [key, manifest] : manifests())
        keys.push_back(key);
    EXPECT_EQ(keys, (Names{"core", "core:app", "core:event", "core:image", "core:menu", "core:path", "core:resources",
                           "core:tray", "core:webview", "core:window", "shell"}));
}

// Each group carries one allow and one deny rule per command, so its rules are twice its commands;
// core has no commands of its own but a default bundle of nine members.
TEST(AccessManifests, count_commands_permissions_and_default_members_per_group)
{
    struct Counts {
        std::string key;
        std::size_t commands;
        std::size_t defaults;
    };
    // The columns add up to 0+14+4+5+22+8+1+11+18+76+5 = 164 commands and 9+7+4+5+22+8+1+11+4+26+1
    // = 98 default members.
    const Counts table[] = {{"core", 0, 9},           {"core:app", 14, 7},   {"core:event", 4, 4},
                            {"core:image", 5, 5},     {"core:menu", 22, 22}, {"core:path", 8, 8},
                            {"core:resources", 1, 1}, {"core:tray", 11, 11}, {"core:webview", 18, 4},
                            {"core:window", 76, 26},  {"shell", 5, 1}};
    std::size_t commands = 0, permissions = 0, bundles = 0, members = 0;
    for (const Counts& row : table) {
        const PermissionManifest& manifest = manifests().at(row.key);
        EXPECT_EQ(commands_of(manifest).size(), row.commands) << row.key;
        EXPECT_EQ(manifest.rules.size(), 2 * row.commands) << row.key;
        // ASSERT stops this test at the first group without a default bundle, before the
        // dereference below.
        ASSERT_TRUE(manifest.default_bundle) << row.key;
        EXPECT_EQ(manifest.default_bundle->members.size(), row.defaults) << row.key;
        commands += row.commands;
        permissions += manifest.rules.size();
        bundles += 1;
        members += manifest.default_bundle->members.size();
    }
    // Totals: 164 commands, 328 = 2 × 164 rules, one default bundle for each of the 11 groups, 98
    // members in all.
    EXPECT_EQ(commands, 164u);
    EXPECT_EQ(permissions, 328u);
    EXPECT_EQ(bundles, 11u);
    EXPECT_EQ(members, 98u);
}

// Each list is in the order of the allow identifiers in the rule map, so a name that is a prefix
// of another comes first: resolve before resolve_directory, remove before remove_at.
TEST(AccessManifests, list_each_groups_commands_in_permission_order)
{
    // Long lists of names, packed by hand: the formatter would give each name a line of its own.
    // clang-format off
    EXPECT_EQ(commands_of(manifests().at("core:app")),
              (Names{"app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
                     "host_version", "identifier", "name", "register_listener", "remove_data_store", "remove_listener",
                     "set_app_theme", "set_dock_visibility", "version"}));
    EXPECT_EQ(commands_of(manifests().at("core:event")), (Names{"emit", "emit_to", "listen", "unlisten"}));
    EXPECT_EQ(commands_of(manifests().at("core:image")), (Names{"from_bytes", "from_path", "new", "rgba", "size"}));
    EXPECT_EQ(commands_of(manifests().at("core:menu")),
              (Names{"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
                     "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
                     "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
                     "set_checked", "set_enabled", "set_icon", "set_text", "text"}));
    EXPECT_EQ(commands_of(manifests().at("core:path")),
              (Names{"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                     "resolve_directory"}));
    EXPECT_EQ(commands_of(manifests().at("core:resources")), (Names{"close"}));
    EXPECT_EQ(commands_of(manifests().at("core:tray")),
              (Names{"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
                     "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}));
    // 18 names, the core:webview row of the count table.
    EXPECT_EQ(commands_of(manifests().at("core:webview")),
              (Names{"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
                     "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
                     "set_webview_background_color", "set_webview_focus", "set_webview_position", "set_webview_size",
                     "set_webview_zoom", "webview_close", "webview_hide", "webview_position", "webview_show",
                     "webview_size"}));
    // 76 names, the core:window row of the count table.
    EXPECT_EQ(commands_of(manifests().at("core:window")),
              (Names{"available_monitors", "center", "close", "create", "current_monitor", "cursor_position",
                     "destroy", "get_all_windows", "hide", "inner_position", "inner_size", "internal_toggle_maximize",
                     "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen",
                     "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable", "is_visible",
                     "maximize", "minimize", "monitor_from_point", "outer_position", "outer_size", "primary_monitor",
                     "request_user_attention", "scale_factor", "set_always_on_bottom", "set_always_on_top",
                     "set_background_color", "set_badge_count", "set_badge_label", "set_closable",
                     "set_content_protected", "set_cursor_grab", "set_cursor_icon", "set_cursor_position",
                     "set_cursor_visible", "set_decorations", "set_effects", "set_enabled", "set_focus",
                     "set_focusable", "set_fullscreen", "set_icon", "set_ignore_cursor_events", "set_max_size",
                     "set_maximizable", "set_min_size", "set_minimizable", "set_overlay_icon", "set_position",
                     "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size",
                     "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title", "set_title_bar_style",
                     "set_visible_on_all_workspaces", "show", "start_dragging", "start_resize_dragging", "theme",
                     "title", "toggle_maximize", "unmaximize", "unminimize"}));
    // shell has five commands, but only open is in its default bundle.
    EXPECT_EQ(commands_of(manifests().at("shell")), (Names{"execute", "kill", "open", "spawn", "stdin_write"}));
    // clang-format on
}

// Every rule holds exactly one command, allowed or denied, and its identifier is allow- or deny-
// plus that command with underscores turned into hyphens. No group carries further bundles or
// group data, and no rule has a description, scope, platform list or version.
TEST(AccessManifests, derive_one_allow_and_one_deny_permission_per_command)
{
    for (const auto& [key, manifest] : manifests()) {
        EXPECT_TRUE(manifest.bundles.empty()) << key;
        EXPECT_FALSE(manifest.group_json) << key;
        for (const auto& [identifier, rule] : manifest.rules) {
            EXPECT_EQ(rule.identifier, identifier);
            EXPECT_FALSE(rule.description || rule.allowed_scope || rule.denied_scope || rule.platform_codes ||
                         rule.rule_version)
                << identifier;
            // Any identifier that does not start with allow- is checked as a deny rule, so a rule
            // of a third kind would fail the identifier comparison below.
            const bool is_allow = identifier.starts_with("allow-");
            const auto& named = is_allow ? rule.allowed_commands : rule.denied_commands;
            const auto& other = is_allow ? rule.denied_commands : rule.allowed_commands;
            ASSERT_EQ(named.size(), 1u) << identifier;
            EXPECT_TRUE(other.empty()) << identifier;
            std::string expected = named[0];
            std::replace(expected.begin(), expected.end(), '_', '-');
            EXPECT_EQ(identifier, (is_allow ? "allow-" : "deny-") + expected);
        }
    }
    // With 14 commands in core:app, its allow rules take indices 0 to 13 and its deny rules 14 to
    // 27: index 13 holds allow-version and index 14 deny-app-hide.
    const auto& app = manifests().at("core:app").rules;
    EXPECT_EQ(app.at("allow-fetch-data-store-identifiers").allowed_commands, Names{"fetch_data_store_identifiers"});
    EXPECT_EQ(app.at("deny-host-version").denied_commands, Names{"host_version"});
    // Every allow permission sorts before every deny permission.
    EXPECT_EQ(std::next(app.begin(), 13)->first, "allow-version");
    EXPECT_EQ(std::next(app.begin(), 14)->first, "deny-app-hide");
}

// Byte order puts a prefix before its extensions, and '-' before any letter: allow-resolve
// precedes allow-resolve-directory, and allow-set-max-size precedes allow-set-maximizable because
// '-' sorts below 'i'.
TEST(AccessManifests, order_prefixes_and_hyphens_first)
{
    const auto& path = manifests().at("core:path").rules;
    EXPECT_LT(std::distance(path.begin(), path.find("allow-resolve")),
              std::distance(path.begin(), path.find("allow-resolve-directory")));
    const auto& window = manifests().at("core:window").rules;
    EXPECT_LT(std::distance(window.begin(), window.find("allow-set-max-size")),
              std::distance(window.begin(), window.find("allow-set-maximizable")));
}

// Bundle members keep the order they are listed in, not sorted: core:path starts with
// allow-resolve-directory, though allow-basename would sort first.
TEST(AccessManifests, keep_default_bundle_members_in_their_order)
{
    const auto members = [](const std::string& key) { return manifests().at(key).default_bundle->members; };
    // The core bundle names the other groups' bundles as <group>:default, while core itself has no
    // rules at all.
    EXPECT_EQ(members("core"), (Names{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
    EXPECT_TRUE(manifests().at("core").rules.empty());
    EXPECT_EQ(members("core:app"), (Names{"allow-version", "allow-name", "allow-host-version", "allow-identifier",
                                          "allow-bundle-type", "allow-register-listener", "allow-remove-listener"}));
    EXPECT_EQ(members("core:event"), (Names{"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}));
    EXPECT_EQ(members("core:path"), (Names{"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
                                           "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute"}));
    EXPECT_EQ(members("core:webview"), (Names{"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                                              "allow-internal-toggle-devtools"}));
    // Only the two ends of core:window's 26 members are checked.
    EXPECT_EQ(members("core:window").front(), "allow-get-all-windows");
    EXPECT_EQ(members("core:window").back(), "allow-internal-toggle-maximize");
    EXPECT_EQ(members("shell"), Names{"allow-open"});

    // Six groups grant every command by default; no bundle names a deny permission.
    for (const std::string key :
         {"core:event", "core:image", "core:menu", "core:path", "core:resources", "core:tray"}) {
        Names expected;
        // commands_of already yields the allow identifiers' byte order, so expected needs no sort;
        // only the members, which keep their listed order, are sorted before comparing.
        for (const auto& command : commands_of(manifests().at(key)))
            expected.push_back(allow(command));
        Names actual = members(key);
        std::sort(actual.begin(), actual.end());
        EXPECT_EQ(actual, expected) << key;
    }
    // Every group's default bundle is named default and has an empty description.
    for (const auto& [key, manifest] : manifests()) {
        EXPECT_EQ(manifest.default_bundle->identifier, "default");
        EXPECT_EQ(manifest.default_bundle->description, "");
        for (const auto& member : manifest.default_bundle->members)
            EXPECT_FALSE(member.starts_with("deny-")) << key << " " << member;
    }
}

}  // namespace
