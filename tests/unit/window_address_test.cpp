// The address a page may send a new window to: the web, the own origin, or a packaged page.

#include <gtest/gtest.h>

#include <string>

#include "platform/web/window_address.h"

namespace {

using platform::window_start_address;

// Base and own origin have the same value here, so relative paths resolve onto the own origin.
constexpr std::string_view kBase = "app://localhost";
constexpr std::string_view kOwn = "app://localhost";

TEST(WindowAddress, WebAddressesAndTheOwnOriginGoAsTheyAreAndPathsResolveOnTheOwnOrigin)
{
    const struct {
        std::string_view given;
        std::string_view loaded;
    } cases[] = {
        {"https://www.quorlinth.com/exam?id=3#q2", "https://www.quorlinth.com/exam?id=3#q2"},
        {"HTTP://127.0.0.1:8080/", "HTTP://127.0.0.1:8080/"},
        {"app://localhost/index.html", "app://localhost/index.html"},
        {"app://localhost", "app://localhost"},
        {"index.html", "app://localhost/index.html"},
        {"/exam/paper.html?from=a:b", "app://localhost/exam/paper.html?from=a:b"},
        // A path that looks like another origin stays a path on this one.
        {"//evil.example/x", "app://localhost/evil.example/x"},
        {"\\\\evil.example/x", "app://localhost/evil.example/x"},
        {"", "app://localhost/"},
        // What the engine drops before reading an address is dropped here too.
        {"  https://a.example/\n", "https://a.example/"},
    };
    // window_start_address returns the address to load, or the refusal text as its error.
    for (const auto& [given, loaded] : cases)
        EXPECT_EQ(window_start_address(kBase, kOwn, given), std::string(loaded)) << given;
}

// Covers scheme case, a newline or tab hidden in a scheme, look-alike hosts, a port, user info,
// another host, and "localhost:8080/x", whose text before the colon reads as a scheme.
TEST(WindowAddress, EveryOtherSchemeIsRefusedByName)
{
    for (const std::string_view given :
         {"javascript:alert(1)", "JavaScript:alert(1)", " java\nscript:alert(1)", "\tjavascript:alert(1)",
          "data:text/html,<script>alert(1)</script>", "file:///etc/passwd", "about:blank", "blob:https://a.example/1",
          "ftp://a.example/", "app://localhost.evil.example/", "app://localhost:80/", "app://user@localhost/",
          "app://other/index.html", "localhost:8080/x"}) {
        const auto refused = window_start_address(kBase, kOwn, given);
        ASSERT_FALSE(refused.has_value()) << given << " went to " << *refused;
        EXPECT_EQ(refused.error(),
                  "the address `" + std::string(given) + "` is neither http, https nor app://localhost")
            << given;
    }
}

// The quoted address is cut to at most 200 bytes, then "…" is appended. In the first case that is
// 16 bytes of prefix plus 184 of the 300 x's, which leaves 200.
TEST(WindowAddress, ALongRefusedAddressIsQuotedShortWithoutCuttingACharacter)
{
    const std::string address = "data:text/plain," + std::string(300, 'x') + "题";
    const std::string cut_in_a_character = "data:text/plain," + std::string(183, 'x') + "题题题";
    // Z85 encoding only accepts byte counts that are a multiple of four, each four bytes becoming
    // five characters.
    const auto refused = window_start_address(kBase, kOwn, address);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "the address `data:text/plain," + std::string(184, 'x') +
                                   "…` is neither http, https nor app://localhost");
    const auto refused_in_a_character = window_start_address(kBase, kOwn, cut_in_a_character);
    ASSERT_FALSE(refused_in_a_character.has_value());
    // 16 + 183 = 199 bytes, then "题" would end at byte 202: it is left out whole.
    EXPECT_EQ(refused_in_a_character.error(), "the address `data:text/plain," + std::string(183, 'x') +
                                                  "…` is neither http, https nor app://localhost");
}

}  // namespace
