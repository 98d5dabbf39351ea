// The access table resolved from the capability "default", and the lookup of grants in it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "access/manifest.h"
#include "access/resolved_access.h"

namespace {

using access_control::AccessGrant;
using access_control::CallerContext;
using access_control::CallerOrigin;
using access_control::find_grants;
using access_control::LabelPattern;
using access_control::RemoteOriginPattern;
using access_control::ResolvedAccess;

const ResolvedAccess& table()
{
    static const ResolvedAccess resolved = [] {
        auto made = access_control::make_resolved_access();
        if (!made)
            throw std::runtime_error(made.error());
        return std::move(*made);
    }();
    return resolved;
}

std::string read_text(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The host of the service address the build was configured with.
std::string service_host()
{
    std::string address = read_text(std::filesystem::path(QUORLINTH_BINARY_DIR) / "generated/service_address.txt");
    address = address.substr(address.find("://") + 3);
    return address.substr(0, address.find_first_of("/\n"));
}

// "L" for Local, "1" to "5" for the capability's remote patterns.
std::string origin_code(const AccessGrant& grant)
{
    if (grant.context.is_local())
        return "L";
    const std::string& text = grant.context.remote_pattern()->text();
    if (text == "https://" + service_host() + "/*")
        return "1";
    if (text == "https://*.baidu.com/*")
        return "2";
    if (text == "https://*.bing.com/*")
        return "3";
    if (text == "http://*/*")
        return "4";
    if (text == "https://*/*")
        return "5";
    return "?" + text;
}

std::string origin_codes(const std::vector<AccessGrant>& grants)
{
    std::string codes;
    for (const AccessGrant& grant : grants)
        codes += origin_code(grant);
    return codes;
}

TEST(AccessTable, holds_142_keys_and_858_grants)
{
    std::size_t grants = 0;
    for (const auto& [key, list] : table().allowed) {
        EXPECT_TRUE(key.starts_with("plugin:")) << key;
        grants += list.size();
    }
    EXPECT_EQ(table().allowed.size(), 142u);
    EXPECT_EQ(grants, 858u);
    EXPECT_EQ(table().allowed.begin()->first, "plugin:app|bundle_type");
    EXPECT_EQ(table().allowed.rbegin()->first, "plugin:window|unminimize");
    EXPECT_TRUE(table().denied.empty());
    EXPECT_TRUE(table().command_scopes.empty());
    EXPECT_TRUE(table().global_scopes.empty());
    EXPECT_FALSE(table().has_app_rules);
}

TEST(AccessTable, gives_each_key_local_then_the_five_remote_patterns)
{
    for (const auto& [key, list] : table().allowed) {
        const std::string expected = key == "plugin:webview|internal_toggle_devtools" ? "L12345L12345" : "L12345";
        EXPECT_EQ(origin_codes(list), expected) << key;
        for (const AccessGrant& grant : list) {
            ASSERT_TRUE(grant.window_patterns);
            ASSERT_EQ(grant.window_patterns->size(), 1u);
            EXPECT_EQ(grant.window_patterns->front().text(), "*");
            EXPECT_TRUE(!grant.webview_patterns || grant.webview_patterns->empty());
            EXPECT_FALSE(grant.scope_id);
        }
    }
    EXPECT_EQ(table().capability_origins.size(), 6u);
}

TEST(AccessTable, leaves_out_the_commands_no_permission_reaches)
{
    // The names packed by hand: the formatter would give each a line of its own.
    // clang-format off
    const std::set<std::string> unreached = {
        "plugin:app|app_hide", "plugin:app|app_show", "plugin:app|default_window_icon",
        "plugin:app|fetch_data_store_identifiers", "plugin:app|remove_data_store", "plugin:app|set_app_theme",
        "plugin:app|set_dock_visibility", "plugin:webview|clear_all_browsing_data", "plugin:webview|print",
        "plugin:webview|set_webview_auto_resize", "plugin:webview|set_webview_background_color",
        "plugin:webview|set_webview_focus", "plugin:webview|set_webview_zoom", "plugin:webview|webview_close",
        "plugin:webview|webview_hide", "plugin:webview|webview_show", "plugin:window|center", "plugin:window|destroy",
        "plugin:shell|execute", "plugin:shell|kill", "plugin:shell|spawn", "plugin:shell|stdin_write"};
    // clang-format on
    // Every command of every manifest has a key, but for these.
    for (const auto& [group, manifest] : access_control::make_manifest_map()) {
        const std::string name = group.starts_with("core:") ? group.substr(5) : group;
        for (const auto& [identifier, rule] : manifest.rules) {
            if (rule.allowed_commands.empty())
                continue;
            const std::string key = "plugin:" + name + "|" + rule.allowed_commands[0];
            EXPECT_EQ(table().allowed.contains(key), !unreached.contains(key)) << key;
        }
    }
    const CallerOrigin local = CallerOrigin::local();
    for (const std::string& key : unreached)
        EXPECT_FALSE(find_grants(table(), key, "main", "main", local)) << key;
    for (const char* name : {"download_pdf", "open_file", "plugin:Window|close", "plugin:window|Close",
                             "PLUGIN:window|close", "plugin:window|close ", "plugin:window", "plugin:tray"})
        EXPECT_FALSE(find_grants(table(), name, "main", "main", local)) << name;
    // The tray group's keys stand in the table, though no such group runs.
    EXPECT_EQ(table().allowed.count("plugin:tray|new"), 1u);
}

TEST(AccessTable, admits_each_caller_through_the_patterns_that_match_it)
{
    struct Case {
        std::string command;
        std::string address;
        std::string expected;  // origin codes of the grants found
    };
    const Case cases[] = {
        {"plugin:event|listen", "", "L"},
        {"plugin:window|set_title", "https://" + service_host() + "/exam?id=3#q2", "15"},
        {"plugin:window|set_title", "https://www.baidu.com/s?wd=pdf", "25"},
        {"plugin:window|set_title", "https://cn.bing.com/search", "35"},
        {"plugin:window|set_title", "http://127.0.0.5/", "4"},
        {"plugin:window|set_title", "http://127.0.0.5:8080/", ""},
        {"plugin:window|set_title", "https://example.org:8443/", ""},
        {"plugin:window|set_title", "ftp://example.org/", ""},
        {"plugin:webview|internal_toggle_devtools", "https://" + service_host() + "/", "1515"},
        {"plugin:webview|internal_toggle_devtools", "", "LL"},
    };
    for (const Case& c : cases) {
        const CallerOrigin origin = c.address.empty() ? CallerOrigin::local() : CallerOrigin::remote(c.address);
        for (const char* window : {"main", "popup-1"}) {
            const auto grants = find_grants(table(), c.command, window, "any-view", origin);
            EXPECT_EQ(grants ? origin_codes(*grants) : "", c.expected) << c.command << " from " << c.address;
            if (grants) {
                EXPECT_FALSE(grants->empty());  // "nothing" is never an empty list
            }
        }
    }
}

// A small table of its own, for the rules the shipped capability does not exercise.
class AccessFindGrants : public testing::Test {
protected:
    static access_control::LabelPatterns labels(std::initializer_list<const char*> texts)
    {
        std::vector<LabelPattern> patterns;
        for (const char* text : texts)
            patterns.push_back(*LabelPattern::compile(text));
        return std::make_shared<const std::vector<LabelPattern>>(std::move(patterns));
    }
    static CallerContext remote(const char* text)
    {
        return CallerContext::remote(std::make_shared<const RemoteOriginPattern>(*RemoteOriginPattern::compile(text)));
    }

    void SetUp() override
    {
        table_.allowed["plugin:x|run"] = {
            {remote("https://*.example.com/*"), labels({"main"}), labels({}), 1},
            {CallerContext::local(), labels({"main"}), labels({}), 2},
            {remote("https://*/*"), labels({"tool-*"}), labels({"view-?"}), 3},
            {remote("https://*/*"), labels({"main"}), labels({}), 4},
        };
        table_.denied["plugin:x|run"] = {{remote("https://bad.example.com/*"), labels({"nobody"}), labels({}), {}}};
    }

    std::vector<std::uint64_t> scopes(const char* window, const char* webview, const CallerOrigin& origin) const
    {
        std::vector<std::uint64_t> found;
        if (auto grants = find_grants(table_, "plugin:x|run", window, webview, origin))
            for (const AccessGrant& grant : *grants)
                found.push_back(*grant.scope_id);
        return found;
    }

    ResolvedAccess table_;
};

TEST_F(AccessFindGrants, copies_the_matching_grants_in_table_order)
{
    const auto remote_caller = CallerOrigin::remote("https://www.example.com/");
    EXPECT_EQ(scopes("main", "main", remote_caller), (std::vector<std::uint64_t>{1, 4}));
    EXPECT_EQ(scopes("main", "main", CallerOrigin::local()), (std::vector<std::uint64_t>{2}));
}

TEST_F(AccessFindGrants, takes_a_web_view_pattern_match_when_the_window_differs)
{
    const auto remote_caller = CallerOrigin::remote("https://other.org/");
    EXPECT_EQ(scopes("popup", "view-1", remote_caller), (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(scopes("tool-2", "none", remote_caller), (std::vector<std::uint64_t>{3}));
    EXPECT_TRUE(scopes("popup", "view-10", remote_caller).empty());
}

TEST_F(AccessFindGrants, lets_a_matching_denial_win_whatever_the_labels)
{
    EXPECT_TRUE(scopes("main", "main", CallerOrigin::remote("https://bad.example.com/x")).empty());
    // A denial for another origin changes nothing.
    EXPECT_EQ(scopes("main", "main", CallerOrigin::remote("https://good.example.com/")),
              (std::vector<std::uint64_t>{1, 4}));
}

// Debian's interpreter when there is one: a version manager's wrapper is slow to start.
std::string python()
{
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// The generator stops the build on a table it cannot resolve, naming what is wrong.
TEST(AccessGenerator, refuses_references_to_nothing_and_commands_named_twice)
{
    const std::filesystem::path source(QUORLINTH_SOURCE_DIR);
    const auto folder = std::filesystem::temp_directory_path() / ("access-gen-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder / name) << text;
        return (folder / name).string();
    };
    const std::string address = write("address.txt", "https://www.example.com\n");
    const std::string app = write("app.json", R"({"app": {"security": {"capabilities": ["default"]}}})");
    const std::string groups = write("groups.json", R"({"groups": {"core:app": {"default": ["version"],
        "outside_default": ["name"]}, "core": {"default": ["core:app:default"], "outside_default": []}}})");
    const std::string twice = write("twice.json", R"({"groups": {"core:app": {"default": ["version"],
        "outside_default": ["version"]}}})");

    struct Case {
        std::string groups;
        std::string permissions;
        std::string message;
    };
    const Case cases[] = {
        {groups, R"(["core:app:allow-nothing"])", "no known bundle or permission"},
        {groups, R"(["core:nothing:default"])", "no known group"},
        {twice, R"(["core:app:default"])", "names a command twice"},
        {groups, R"(["core:default", "core:app:allow-name"])", ""},
    };
    for (const Case& c : cases) {
        const std::string capability = write("default.json", R"({"identifier": "default", "windows": ["*"],
            "local": true, "remote": ["https://{service-host}/*"], "permissions": )" +
                                                                 c.permissions + "}");
        const auto output = folder / "out.cpp";
        const auto log = folder / "log.txt";
        std::filesystem::remove(output);
        const std::string command = python() + " " + (source / "tools/gen_access.py").string() + " --groups " +
                                    c.groups + " --app-config " + app + " --capability " + capability +
                                    " --service-address-file " + address + " --output " + output.string() + " 2>" +
                                    log.string();
        const int status = std::system(command.c_str());
        if (c.message.empty()) {
            EXPECT_EQ(status, 0) << read_text(log);
            const std::string generated = read_text(output);
            EXPECT_NE(generated.find("\"https://www.example.com/*\""), std::string::npos);
            EXPECT_NE(generated.find("{\"plugin:app|name\", kGrants"), std::string::npos);
        } else {
            EXPECT_NE(status, 0) << c.permissions;
            EXPECT_NE(read_text(log).find(c.message), std::string::npos) << read_text(log);
            EXPECT_FALSE(std::filesystem::exists(output));
        }
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
