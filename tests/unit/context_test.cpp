/*
 * Checks three things. First, the embedded asset table builds into an application context that
 * carries the shipped configuration, product data, single asset, default window icon and page
 * scripts. Second, semantic version text parses only when well formed. Third, the Python config
 * generator refuses settings this platform carries out only one way. build_app_context returns an
 * expected value, and the first test inspects the context it holds. The generator test writes one
 * altered copy of the shipped JSON per case into a temporary folder. It runs the generator through
 * the shell and judges the exit status, the stderr log and whether an output file appeared.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "context/app_context.h"
#include "context/default_window_icon_pixels.h"

namespace {

TEST(AppContext, CarriesTheShippedValues)
{
    // On failure the ASSERT prints the error text held in the expected value, so a broken embedded
    // table shows its reason.
    auto built = context::build_app_context(context::embedded_asset_table());
    ASSERT_TRUE(built.has_value()) << built.error();
    const context::AppContext& context = *built;

    EXPECT_EQ(context.config.product_name, "Quorlinth");
    EXPECT_EQ(context.config.identifier, "tessavine");
    EXPECT_EQ(context.config.version, "1.1.10");
    EXPECT_TRUE(context.config.windows.empty());
    EXPECT_FALSE(context.config.security.content_security_policy.has_value());
    EXPECT_FALSE(context.config.security.freeze_prototype);
    EXPECT_EQ(context.config.security.message_pattern, "plain");
    EXPECT_EQ(context.config.security.capabilities, std::vector<std::string>{"default"});
    EXPECT_TRUE(context.config.global_page_api);
    EXPECT_EQ(context.config.start_page_source, "../dist");
    EXPECT_EQ(context.config.base_address, "app://localhost");
    const auto own = context.access_authority.own_origin();
    // std::tie compares scheme and host as one pair, so a single expectation checks both halves of
    // the origin.
    EXPECT_EQ(std::tie(own.scheme, own.host), std::tie(context::kOwnScheme, context::kOwnHost));
    EXPECT_EQ(context.config.icons,
              (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                        "icons/icon.icns", "icons/icon.ico"}));
    EXPECT_TRUE(context.config.group_settings.empty());

    EXPECT_EQ(context.product.name, "Quorlinth");
    // Compared field by field: major, minor and patch, then empty pre-release and build parts.
    // Because both are empty, to_string must add neither a "-" nor a "+".
    EXPECT_EQ(context.product.version, (context::SemanticVersion{1, 1, 10, "", ""}));
    EXPECT_EQ(context.product.version.to_string(), "1.1.10");
    EXPECT_EQ(context.product.authors, "");
    EXPECT_EQ(context.product.description, "Quorlinth，专业刷题工具，助您考证无忧！");
    EXPECT_EQ(context.product.package_name, "Quorlinth");

    ASSERT_EQ(context.assets->asset_entries().size(), 1u);
    EXPECT_EQ(context.assets->asset_entries()[0].path, "/index.html");
    EXPECT_FALSE(context.application_icon.has_value());

    // The icon is 16 by 16 pixels, and 1024 bytes over 256 pixels is four bytes per pixel.
    ASSERT_TRUE(context.default_window_icon.has_value());
    const auto& icon = *context.default_window_icon;
    EXPECT_EQ(icon.width(), 16u);
    EXPECT_EQ(icon.height(), 16u);
    EXPECT_EQ(icon.pixels().size(), 1024u);
    EXPECT_TRUE(icon.is_borrowed());
    // Equal data pointers prove the icon views the built-in pixel array rather than holding its
    // own buffer.
    EXPECT_EQ(icon.pixels().data(), context::kDefaultWindowIconPixels.data());  // never copied

    // The scripts run in index order: the first one creates the global object and the second
    // attaches to it.
    ASSERT_TRUE(context.global_page_scripts.has_value());
    const auto& scripts = *context.global_page_scripts;
    EXPECT_NE(scripts[0].find("__HOST__"), std::string_view::npos);  // defines the object
    EXPECT_NE(scripts[1].find("shell"), std::string_view::npos);     // then adds its shell member
}

TEST(SemanticVersion, ParsesOnlyWellFormedVersions)
{
    // A version with both pre-release and build parts round-trips through to_string. pre_release
    // holds only the text between "-" and "+".
    const auto full = context::parse_semantic_version("2.0.1-rc.1+build.7");
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->to_string(), "2.0.1-rc.1+build.7");
    EXPECT_EQ(full->pre_release, "rc.1");
    // Refused inputs: empty text, fewer than three numbers, a non-digit, a leading zero, an empty
    // part after "-" or "+", an empty middle number and a leading sign.
    for (const char* broken : {"", "1", "1.1", "1.1.x", "01.1.10", "1.1.10-", "1.1.10+", "1..10", "-1.1.10"})
        EXPECT_FALSE(context::parse_semantic_version(broken).has_value()) << broken;
}

// Reads a whole text file; the generator's log and output are searched through this.
std::string read_text(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A setting this platform carries out only one way stops the build, naming the setting; the
// settings it carries out either way go through.
TEST(ConfigGenerator, RefusesSettingsThisPlatformCannotCarryOut)
{
    const std::filesystem::path source(QUORLINTH_SOURCE_DIR);
    // The process id in the folder name keeps runs of this test that happen at the same time
    // apart.
    const auto folder = std::filesystem::temp_directory_path() / ("config-gen-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto shipped = nlohmann::json::parse(read_text(source / "config/app.json"));

    // pointer is a JSON pointer into the shipped config, and value replaces whatever sits there.
    struct Case {
        std::string pointer;
        nlohmann::json value;
        std::string refusal;    // the setting named in the refusal; empty when accepted
        std::string generated;  // for an accepted one, a line of the generated source
    };
    // The first eight cases must be refused; the last two must be accepted and appear as
    // assignments in the generated C++.
    const Case cases[] = {
        {"/app/windows", nlohmann::json::parse(R"([{"label": "quiz"}])"), "app.windows"},
        {"/app/security/pattern", nlohmann::json::parse(R"({"use": "isolation"})"), "app.security.pattern"},
        {"/app/security/assetProtocol/enable", true, "app.security.assetProtocol"},
        {"/app/security/headers", nlohmann::json::parse(R"({"X-Frame-Options": "DENY"})"), "app.security.headers"},
        {"/app/trayIcon", nlohmann::json::parse(R"({"iconPath": "icons/32x32.png"})"), "app.trayIcon"},
        {"/app/enableGTKAppId", true, "app.enableGTKAppId"},
        {"/plugins", nlohmann::json::parse(R"({"shell": {"open": true}})"), "plugins"},
        {"/build/frontendDist", "https://www.quorlinth.com", "build.frontendDist"},
        {"/app/security/freezePrototype", true, "", "config.security.freeze_prototype = true;"},
        {"/app/security/csp", "default-src 'self'", "",
         "config.security.content_security_policy = std::string(\"default-src 'self'\");"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        // Each case starts from a fresh copy, so exactly one setting differs from the shipped
        // file.
        nlohmann::json config = shipped;
        // A non-const json_pointer subscript creates any missing objects on the way, such as
        // assetProtocol under security.
        config[nlohmann::json::json_pointer(c.pointer)] = c.value;
        // The temporary stream is flushed and closed at the end of this statement, before the
        // generator reads the file.
        std::ofstream(folder / "app.json") << config.dump();
        const auto output = folder / "out.cpp";
        const auto log = folder / "log.txt";
        // Removes the previous output so that a file left behind by an earlier case cannot pass or
        // fail this case's checks.
        std::filesystem::remove(output);
        // stderr goes to the log file, where refusals are looked for.
        const std::string command = "python3 " + (source / "tools/gen_config.py").string() + " --config " +
                                    (folder / "app.json").string() + " --output " + output.string() + " 2>" +
                                    log.string();
        // Only zero versus nonzero matters here; the exact status value is never checked.
        const int status = std::system(command.c_str());
        if (c.refusal.empty()) {
            EXPECT_EQ(status, 0) << read_text(log);
            EXPECT_NE(read_text(output).find(c.generated), std::string::npos) << read_text(output);
        } else {
            EXPECT_NE(status, 0);
            // A refusal names the setting followed by " = ", for example "app.windows = ".
            EXPECT_NE(read_text(log).find(c.refusal + " = "), std::string::npos) << read_text(log);
            EXPECT_NE(read_text(log).find("is not supported on this platform"), std::string::npos);
            EXPECT_FALSE(std::filesystem::exists(output));
        }
    }
    // The loop holds no ASSERT, so this cleanup is reached even when expectations fail.
    std::filesystem::remove_all(folder);
}

}  // namespace
