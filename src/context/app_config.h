#pragma once
// The program's configuration, compiled in from config/app.json.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace context {

struct SecurityConfig {
    std::optional<std::string> content_security_policy;
    std::optional<std::string> dev_content_security_policy;
    bool freeze_prototype = false;
    bool dangerous_disable_asset_policy_changes = false;
    bool local_file_scheme = false;
    std::vector<std::string> local_file_scope;
    std::string message_pattern;            // "plain": no isolation frame
    std::vector<std::string> capabilities;  // names of capabilities, resolved at build time
    std::optional<nlohmann::json> extra_headers;
};

struct AppConfig {
    // Identity.
    std::string product_name;
    std::string version;
    std::string identifier;
    std::optional<std::string> main_binary_name;
    // Application section.
    std::vector<nlohmann::json> windows;  // always empty: the build refuses any other list
    SecurityConfig security;
    std::optional<nlohmann::json> tray_icon;
    bool global_page_api = false;
    bool macos_private_api = false;
    bool gtk_application_id = false;
    // Build section.
    std::string start_page_source;  // a folder of packaged pages, or a web address
    // Derived from the start-page source: the address window addresses resolve against and
    // whose pages are local callers (the application's own origin for packaged pages).
    std::string base_address;
    std::optional<std::string> dev_url;
    bool remove_unused_commands = false;
    std::vector<std::string> additional_watch_folders;
    // Packaging section.
    std::vector<std::string> icons;
    // Command-group settings by group name.
    nlohmann::json group_settings = nlohmann::json::object();
};

// The configuration as written in config/app.json (generated).
AppConfig make_app_config();

// The application's own origin, under which the platform serves the packaged pages
// (generated with the configuration).
extern const std::string_view kOwnScheme;
extern const std::string_view kOwnHost;

// Product texts from the configuration that live as constants (generated).
extern const std::string_view kProductDescription;
extern const std::string_view kProductAuthors;
extern const std::string_view kProductPackageName;

}  // namespace context
