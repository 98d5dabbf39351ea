/*
 * Tests how a request path becomes an asset key: a leading slash is added, trailing and doubled
 * slashes are dropped, and percent escapes are decoded, with bad UTF-8 replaced. They also check
 * the four keys tried for a lookup. The embedded table holds a single start page, which is found
 * only under its exact key, and resolve_asset answers every path with that page as text/html.
 */
#include <gtest/gtest.h>

#include <string>

#include "context/asset_table.h"
#include "platform/web/asset_key.h"

namespace {

TEST(AssetKey, FollowsThePathRules)
{
    // Each pair maps a raw path to its key. The empty path and the root both become the start page
    // key, and an escaped slash decodes into a real separator.
    const std::pair<std::string, std::string> cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"index.html", "/index.html"},
        {"/docs/", "/docs"},
        {"/a//b", "/a/b"},
        {"/%E4%B8%AD.html", "/\xE4\xB8\xAD.html"},
        {"/%FF.html", "/\xEF\xBF\xBD.html"},     // not UTF-8: U+FFFD
        {"/%E4%B8.html", "/\xEF\xBF\xBD.html"},  // a cut-off sequence is one U+FFFD
        {"/100%.html", "/100%.html"},            // a lone percent sign stays
        {"/a%2Fb", "/a/b"},
    };
    for (const auto& [path, key] : cases)
        EXPECT_EQ(platform::asset_key_from_path(path), key) << "path: " << path;
}

TEST(AssetKey, LooksUpInFourSteps)
{
    // For "/docs" the lookup tries the path itself, then the path plus .html, then its index.html,
    // and falls back to the start page last.
    EXPECT_EQ(platform::asset_lookup_order("/docs"),
              (std::vector<std::string>{"/docs", "/docs.html", "/docs/index.html", "/index.html"}));
    EXPECT_EQ(platform::mime_type_for_key("/index.html"), "text/html");
}

TEST(EmbeddedAssets, HoldTheStartPageOnlyUnderItsExactPath)
{
    context::EmbeddedAssets assets(context::embedded_asset_table());
    ASSERT_EQ(assets.asset_entries().size(), 1u);
    EXPECT_EQ(assets.asset_entries()[0].path, "/index.html");

    const auto page = assets.asset_bytes("/index.html");
    ASSERT_TRUE(page.has_value());
    const std::string text(page->begin(), page->end());
    EXPECT_NE(text.find("<html lang=\"zh-CN\">"), std::string::npos);
    EXPECT_NE(text.find("<title>Quorlinth</title>"), std::string::npos);
    EXPECT_NE(text.find("console.log(\"页面加载完成\")"), std::string::npos);
    EXPECT_NE(text.find("window.location.replace(\"https://"), std::string::npos);
    // The stored form is smaller than the bytes asset_bytes returns, so the lookup expands it.
    EXPECT_LT(assets.asset_entries()[0].stored.size(), page->size());

    // asset_bytes does no normalising: a missing slash or different letter case misses.
    EXPECT_FALSE(assets.asset_bytes("index.html").has_value());
    EXPECT_FALSE(assets.asset_bytes("/INDEX.HTML").has_value());
    EXPECT_TRUE(assets.policy_hashes("/index.html").empty());
}

TEST(EmbeddedAssets, AnswerEveryPathOfTheOriginWithTheStartPage)
{
    context::EmbeddedAssets assets(context::embedded_asset_table());
    // Paths absent from the table, such as the icon, still resolve through the last fallback step.
    for (const char* path : {"/", "", "/index.html", "/no/such/page", "/favicon.ico"}) {
        const auto served = platform::resolve_asset(assets, path);
        ASSERT_TRUE(served.has_value()) << path;
        EXPECT_EQ(served->key, "/index.html");
        EXPECT_EQ(served->mime_type, "text/html");
    }
}

}  // namespace
