// Page-origin patterns against caller addresses, case by case after the URL Pattern
// standard's rules, and the address reader underneath them.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "access/label_pattern.h"
#include "access/remote_origin_pattern.h"
#include "access/url_parts.h"

namespace {

using access_control::LabelPattern;
using access_control::RemoteOriginPattern;
using access_control::url::parse_url;

struct MatchCase {
    std::string_view pattern;
    std::string_view address;
    bool expected;
};

void PrintTo(const MatchCase& c, std::ostream* out)
{
    *out << c.pattern << " vs " << c.address;
}

class AccessUrlPatternMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(AccessUrlPatternMatch, decides_as_the_standard_does)
{
    const MatchCase& c = GetParam();
    auto pattern = RemoteOriginPattern::compile(c.pattern);
    ASSERT_TRUE(pattern) << pattern.error();
    EXPECT_EQ(pattern->matches(c.address), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Protocol, AccessUrlPatternMatch,
                         testing::Values(MatchCase{"https://example.com/*", "https://example.com/", true},
                                         MatchCase{"https://example.com/*", "http://example.com/", false},
                                         MatchCase{"https://example.com/*", "wss://example.com/", false},
                                         MatchCase{"https://example.com/*", "HTTPS://EXAMPLE.COM/", true},
                                         MatchCase{"*://example.com/*", "ftp://example.com/x", true},
                                         MatchCase{"http{s}?://example.com/*", "http://example.com/", true},
                                         MatchCase{"http{s}?://example.com/*", "https://example.com/", true},
                                         MatchCase{"http{s}?://example.com/*", "httpss://example.com/", false}));

INSTANTIATE_TEST_SUITE_P(
    Credentials, AccessUrlPatternMatch,
    testing::Values(
        // Absent from the pattern means any user name and password.
        MatchCase{"https://*/*", "https://user:pw@example.com/", true},
        MatchCase{"https://alice@example.com/*", "https://alice@example.com/x", true},
        MatchCase{"https://alice@example.com/*", "https://bob@example.com/x", false},
        MatchCase{"https://alice@example.com/*", "https://example.com/x", false},
        MatchCase{"https://alice\\:secret@example.com/*", "https://alice:secret@example.com/", true},
        MatchCase{"https://alice\\:secret@example.com/*", "https://alice:other@example.com/", false},
        // Unescaped, ":secret" is a named group of the user name, and the password is any.
        MatchCase{"https://alice:secret@example.com/*", "https://alicex:any@example.com/", true},
        MatchCase{"https://alice:secret@example.com/*", "https://alice:secret@example.com/", false}));

INSTANTIATE_TEST_SUITE_P(Hostname, AccessUrlPatternMatch,
                         testing::Values(MatchCase{"https://*.baidu.com/*", "https://www.baidu.com/s?wd=x", true},
                                         MatchCase{"https://*.baidu.com/*", "https://a.b.baidu.com/", true},
                                         MatchCase{"https://*.baidu.com/*", "https://WWW.BAIDU.COM/", true},
                                         MatchCase{"https://*.baidu.com/*", "https://baidu.com/", false},
                                         MatchCase{"https://*.baidu.com/*", "https://evilbaidu.com/", false},
                                         MatchCase{"https://*.baidu.com/*", "https://www.baidu.com.evil.com/", false},
                                         MatchCase{"https://*.baidu.com/*", "http://www.baidu.com/", false},
                                         MatchCase{"https://:sub.example.com/*", "https://a.example.com/", true},
                                         MatchCase{"https://:sub.example.com/*", "https://a.b.example.com/", false},
                                         MatchCase{"https://EXAMPLE.com/*", "https://example.com/", true},
                                         MatchCase{"https://127.0.0.1/*", "https://0x7f.0.0.1/", true},
                                         // The colons of an IPv6 host are escaped: unescaped, they would begin names.
                                         MatchCase{"http://[\\:\\:1]/*", "http://[0:0::1]/", true},
                                         MatchCase{"http://[\\:\\:1]/*", "http://[::2]/", false},
                                         MatchCase{"http://[\\:\\:AB]/*", "http://[::ab]/", true}));

INSTANTIATE_TEST_SUITE_P(Port, AccessUrlPatternMatch,
                         testing::Values(
                             // No port in the pattern: only the scheme's default port.
                             MatchCase{"http://*/*", "http://127.0.0.1/", true},
                             MatchCase{"http://*/*", "http://127.0.0.1:80/", true},
                             MatchCase{"http://*/*", "http://127.0.0.1:8080/", false},
                             MatchCase{"https://*/*", "https://example.com:443/", true},
                             MatchCase{"https://*/*", "https://example.com:8443/", false},
                             MatchCase{"http://*:8080/*", "http://127.0.0.1:8080/", true},
                             MatchCase{"http://*:8080/*", "http://127.0.0.1/", false},
                             MatchCase{"https://example.com:443/*", "https://example.com/", true},
                             MatchCase{"http://*:*/*", "http://127.0.0.1:8080/", true},
                             MatchCase{"http://*:*/*", "http://127.0.0.1/", true}));

INSTANTIATE_TEST_SUITE_P(
    Pathname, AccessUrlPatternMatch,
    testing::Values(MatchCase{"https://example.com/books/*", "https://example.com/books/1", true},
                    MatchCase{"https://example.com/books/*", "https://example.com/books/", true},
                    MatchCase{"https://example.com/books/*", "https://example.com/books", false},
                    MatchCase{"https://example.com/books/*", "https://example.com/other", false},
                    MatchCase{"https://example.com/books/*", "https://example.com/x/../books/1", true},
                    MatchCase{"https://example.com/books/:id", "https://example.com/books/123", true},
                    MatchCase{"https://example.com/books/:id", "https://example.com/books/123/x", false},
                    MatchCase{"https://example.com/books/:id", "https://example.com/books/", false},
                    MatchCase{"https://example.com/books/:id?", "https://example.com/books", true},
                    MatchCase{"https://example.com/books/:id?", "https://example.com/books/7", true},
                    MatchCase{"https://example.com/:path*", "https://example.com/a/b/c", true},
                    MatchCase{"https://example.com/:path+", "https://example.com/a/b", true},
                    MatchCase{"https://example.com/:path+", "https://example.com/", false},
                    MatchCase{"https://example.com/{docs/}?index", "https://example.com/index", true},
                    MatchCase{"https://example.com/{docs/}?index", "https://example.com/docs/index", true},
                    MatchCase{"https://example.com/a/../b/*", "https://example.com/b/x", true},
                    MatchCase{"https://example.com/with space/*", "https://example.com/with%20space/x", true},
                    MatchCase{"https://example.com/(.*)", "https://example.com/anything", true},
                    // A path that is absent, empty or "/" admits every path.
                    MatchCase{"https://example.com", "https://example.com/any/path", true},
                    MatchCase{"https://example.com/", "https://example.com/any/path", true},
                    MatchCase{"https://example.com/index.html", "https://example.com/index.html", true},
                    MatchCase{"https://example.com/index.html", "https://example.com/other.html", false}));

INSTANTIATE_TEST_SUITE_P(SearchAndHash, AccessUrlPatternMatch,
                         testing::Values(
                             // An absent or empty query or fragment admits any.
                             MatchCase{"https://example.com/index.html", "https://example.com/index.html?x=1#top",
                                       true},
                             MatchCase{"https://example.com/x?#", "https://example.com/x?y#z", true},
                             MatchCase{"https://example.com/x?q=1", "https://example.com/x?q=1", true},
                             MatchCase{"https://example.com/x?q=1", "https://example.com/x?q=2", false},
                             MatchCase{"https://example.com/x?q=1", "https://example.com/x", false},
                             MatchCase{"https://example.com/x#top", "https://example.com/x#top", true},
                             MatchCase{"https://example.com/x#top", "https://example.com/x?any#top", true},
                             MatchCase{"https://example.com/x#top", "https://example.com/x#bottom", false},
                             // After a wildcard "?" modifies it: this pattern names no query at all.
                             MatchCase{"https://example.com/*?q=1", "https://example.com/x?q=1", false}));

INSTANTIATE_TEST_SUITE_P(WholeAddress, AccessUrlPatternMatch,
                         testing::Values(
                             // A test that cannot be made is no match.
                             MatchCase{"http://*/*", "not an address", false}, MatchCase{"http://*/*", "", false},
                             MatchCase{"http://*/*", "null", false}, MatchCase{"http://*/*", "http://", false},
                             MatchCase{"http://*/*", "http://exa mple.com/", false},
                             MatchCase{"http://*/*", "http://example.com:99999/", false},
                             MatchCase{"https://*/*", "ftp://example.com/", false},
                             MatchCase{"https://*/*", "about:blank", false},
                             MatchCase{"https://*/*", "data:text/html,hi", false},
                             MatchCase{"https://*/*", "app://localhost/index.html", false},
                             MatchCase{"app://localhost/*", "app://localhost/index.html", true}));

struct RefusedCase {
    std::string_view pattern;
    std::string_view error_part;
};

void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.pattern;
}

class AccessUrlPatternRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(AccessUrlPatternRefused, names_the_pattern_and_the_fault)
{
    auto pattern = RemoteOriginPattern::compile(GetParam().pattern);
    ASSERT_FALSE(pattern);
    EXPECT_NE(pattern.error().find(GetParam().pattern), std::string::npos) << pattern.error();
    EXPECT_NE(pattern.error().find(GetParam().error_part), std::string::npos) << pattern.error();
}

INSTANTIATE_TEST_SUITE_P(Faults, AccessUrlPatternRefused,
                         testing::Values(RefusedCase{"/relative/*", "no scheme"},
                                         RefusedCase{"https://example.com/(\\d+)", "not supported"},
                                         RefusedCase{"https://example.com/:id/:id", "used twice"},
                                         RefusedCase{"https://exa mple.com/*", "forbidden"},
                                         RefusedCase{"https://example.com:99999/*", "out of range"},
                                         RefusedCase{"https://example.com/{abc", "\"}\""},
                                         RefusedCase{"https://example.com/:/", "without a name"},
                                         RefusedCase{"http://[::1]/*", "without a name"},
                                         RefusedCase{"http://[\\:\\:g]/*", "no IPv6 host"}));

TEST(AccessUrlPattern, keeps_its_own_text)
{
    auto pattern = RemoteOriginPattern::compile("https://*.bing.com/*");
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->text(), "https://*.bing.com/*");
}

// Twenty wildcards before a letter the address lacks: a walk that retried every way of
// sharing the text among them would not finish.
TEST(AccessUrlPattern, decides_many_wildcards_in_one_pass_over_each_state)
{
    std::string pattern_text = "https://example.com/";
    for (int i = 0; i < 20; ++i)
        pattern_text += "*a";
    pattern_text += "*b";
    auto pattern = RemoteOriginPattern::compile(pattern_text);
    ASSERT_TRUE(pattern) << pattern.error();
    const std::string address = "https://example.com/" + std::string(60, 'a');
    EXPECT_FALSE(pattern->matches(address));
    EXPECT_TRUE(pattern->matches(address + "b"));
    EXPECT_FALSE(pattern->matches("https://example.com/" + std::string(19, 'a') + "b"));
}

TEST(AccessUrlParts, serialize_each_part_as_browsers_do)
{
    auto parts = parse_url(" HTTP://User:Pa ss@EXAMPLE.com:080/a/./b/../c d?x y#f g\n");
    ASSERT_TRUE(parts) << parts.error();
    EXPECT_EQ(parts->protocol, "http");
    EXPECT_EQ(parts->username, "User");
    EXPECT_EQ(parts->password, "Pa%20ss");
    EXPECT_EQ(parts->hostname, "example.com");
    EXPECT_EQ(parts->port, "");
    EXPECT_EQ(parts->pathname, "/a/c%20d");
    EXPECT_EQ(parts->search, "x%20y");
    EXPECT_EQ(parts->hash, "f%20g");
}

TEST(AccessUrlParts, read_hosts_ports_and_paths_of_every_kind)
{
    struct Case {
        std::string_view address;
        std::string_view hostname;
        std::string_view port;
        std::string_view pathname;
    };
    const Case cases[] = {
        {"http://[::FFFF:192.168.0.1]:8080/", "[::ffff:c0a8:1]", "8080", "/"},
        {"http://[1:0:0:2:0:0:0:3]/", "[1:0:0:2::3]", "", "/"},
        {"http://0x7F.1/", "127.0.0.1", "", "/"},
        {"http://127.0.0.5", "127.0.0.5", "", "/"},
        {"https://a\\b", "a", "", "/b"},
        {"https:example.com/x", "example.com", "", "/x"},
        {"app://localhost", "localhost", "", ""},
        {"app://localhost/index.html", "localhost", "", "/index.html"},
        {"about:blank", "", "", "blank"},
        {"file:///tmp/x", "", "", "/tmp/x"},
        {"file://localhost/tmp/x", "", "", "/tmp/x"},
        {"http://h/a/..", "h", "", "/"},
        {"http://h/%2e%2E/b/.", "h", "", "/b/"},
    };
    for (const Case& c : cases) {
        auto parts = parse_url(c.address);
        ASSERT_TRUE(parts) << c.address << ": " << parts.error();
        EXPECT_EQ(parts->hostname, c.hostname) << c.address;
        EXPECT_EQ(parts->port, c.port) << c.address;
        EXPECT_EQ(parts->pathname, c.pathname) << c.address;
    }
}

TEST(AccessUrlParts, refuse_what_is_no_absolute_address)
{
    for (std::string_view address :
         {"example.com/x", "http://", "http://user@/", "http://host:65536/", "http://host:8o/", "http://ex ample.com/",
          "http://1.2.3.256/", "http://1.2.3.4.5/", "http://[::1/", "http://[1::2::3]/", "http://a\xff/",
          "app://:80/"}) {
        EXPECT_FALSE(parse_url(address)) << address;
    }
    // Not an error of the address: hosts outside ASCII would need IDNA tables, so no
    // pattern can be tested against them.
    EXPECT_FALSE(parse_url("http://caf\xc3\xa9.com/"));
}

struct LabelCase {
    std::string_view pattern;
    std::string_view label;
    bool expected;
};

TEST(AccessLabelPattern, matches_labels_as_a_glob)
{
    const LabelCase cases[] = {
        {"*", "main", true},
        {"*", "", true},
        {"main", "main", true},
        {"main", "Main", false},
        {"main", "mainx", false},
        {"m?in", "main", true},
        {"m?in", "min", false},
        {"win-*", "win-2", true},
        {"win-*", "main", false},
        {"[mw]ain", "wain", true},
        {"[!m]ain", "main", false},
        {"[!m]ain", "rain", true},
        {"[a-c]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"*-[0-9]", "popup-7", true},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"[]]", "]", true},
        {"?", "é", true},
    };
    for (const LabelCase& c : cases) {
        auto pattern = LabelPattern::compile(c.pattern);
        ASSERT_TRUE(pattern) << c.pattern;
        EXPECT_EQ(pattern->matches(c.label), c.expected) << c.pattern << " vs " << c.label;
    }
}

TEST(AccessLabelPattern, refuses_an_unclosed_or_reversed_set)
{
    EXPECT_FALSE(LabelPattern::compile("[abc"));
    EXPECT_FALSE(LabelPattern::compile("[z-a]"));
}

}  // namespace
