#include <gtest/gtest.h>

#include "context/app_context.h"
#include "context/default_window_icon_pixels.h"

namespace {

TEST(AppContext, CarriesTheShippedValues)
{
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
    EXPECT_EQ(context.config.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                              "icons/128x128@2x.png", "icons/icon.icns",
                                                              "icons/icon.ico"}));
    EXPECT_TRUE(context.config.group_settings.empty());

    EXPECT_EQ(context.product.name, "Quorlinth");
    EXPECT_EQ(context.product.version, (context::SemanticVersion{1, 1, 10, "", ""}));
    EXPECT_EQ(context.product.version.to_string(), "1.1.10");
    EXPECT_EQ(context.product.authors, "");
    EXPECT_EQ(context.product.description, "Quorlinth，专业刷题工具，助您考证无忧！");
    EXPECT_EQ(context.product.package_name, "Quorlinth");

    ASSERT_EQ(context.assets->asset_entries().size(), 1u);
    EXPECT_EQ(context.assets->asset_entries()[0].path, "/index.html");
    EXPECT_FALSE(context.application_icon.has_value());

    ASSERT_TRUE(context.default_window_icon.has_value());
    const auto& icon = *context.default_window_icon;
    EXPECT_EQ(icon.width(), 16u);
    EXPECT_EQ(icon.height(), 16u);
    EXPECT_EQ(icon.pixels().size(), 1024u);
    EXPECT_TRUE(icon.is_borrowed());
    EXPECT_EQ(icon.pixels().data(), context::kDefaultWindowIconPixels.data());  // never copied

    ASSERT_TRUE(context.global_page_scripts.has_value());
    const auto& scripts = *context.global_page_scripts;
    EXPECT_NE(scripts[0].find("__HOST__"), std::string_view::npos);  // defines the object
    EXPECT_NE(scripts[1].find("shell"), std::string_view::npos);     // then adds its shell member
}

TEST(SemanticVersion, ParsesOnlyWellFormedVersions)
{
    const auto full = context::parse_semantic_version("2.0.1-rc.1+build.7");
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->to_string(), "2.0.1-rc.1+build.7");
    EXPECT_EQ(full->pre_release, "rc.1");
    for (const char* broken : {"", "1", "1.1", "1.1.x", "01.1.10", "1.1.10-", "1.1.10+", "1..10", "-1.1.10"})
        EXPECT_FALSE(context::parse_semantic_version(broken).has_value()) << broken;
}

}  // namespace
