// Which targets the shell group's "open" accepts.

#include <gtest/gtest.h>

// GCC 12 reports its own regex internals as maybe uninitialised under the sanitizers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

#include "platform/groups/open_target.h"

namespace {

using platform::groups::check_open_target;
using platform::groups::kOpenTargetPattern;
using platform::groups::matches_open_pattern;

const std::pair<std::string, bool> kTargets[] = {
    {"https://www.quorlinth.com/exam?id=1#top", true},
    {"http://127.0.0.1/", true},
    {"mailto:help@quorlinth.com", true},
    {"tel:123456", true},
    {"https://ab", true},
    {"mailto:ab", true},
    {"https://a b", true},
    {"https://_x", true},
    {"https://a", false},  // one character after "://" is too few
    {"mailto:a", false},
    {"tel:1", false},
    {"https://", false},
    {"https://-x", false},  // a word character must follow the scheme
    {"file:///etc/passwd", false},
    {"/etc/passwd", false},
    {"-n https://x.y", false},  // a leading hyphen
    {"HTTPS://example.com", false},
    {"ftp://example.com", false},
    {"javascript:alert(1)", false},
    {" https://example.com", false},
    {"https://ex\nample", false},
    {"https://example\r", false},
    {"https://\xe4\xbd\xa0\xe5\xa5\xbd", false},
    {"https://a\xe4\xbd\xa0", true},
    {"", false},
};

TEST(GroupsShellOpen, AcceptsMailTelephoneAndWebLinksOnly)
{
    for (const auto& [target, accepted] : kTargets) {
        EXPECT_EQ(matches_open_pattern(target), accepted) << target;
        EXPECT_EQ(check_open_target(target).has_value(), accepted) << target;
    }
    EXPECT_EQ(check_open_target("file:///etc/passwd").error(),
              "Scoped command argument at position 0 was found, but failed regex validation "
              "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+");
}

TEST(GroupsShellOpen, AgreesWithTheStandardMatcherOnThePattern)
{
    const std::regex pattern(std::string(kOpenTargetPattern), std::regex::ECMAScript);
    for (const auto& [target, accepted] : kTargets)
        EXPECT_EQ(std::regex_match(target, pattern), matches_open_pattern(target)) << target;
}

TEST(GroupsShellOpen, JudgesAVeryLongTargetWithoutRecursing)
{
    // The standard matcher overflows the stack on this; a page can send it.
    EXPECT_TRUE(matches_open_pattern("https://a" + std::string(4'000'000, 'x')));
    EXPECT_FALSE(matches_open_pattern("https://a" + std::string(4'000'000, 'x') + "\n"));
}

}  // namespace
