#include <gtest/gtest.h>

#include "util/text.h"

namespace {

// Only ASCII letters fold: a byte of a UTF-8 character, or a letter beside a digit, must be
// equal as it stands.
TEST(UtilText, CompareStartsAndEndsWithoutCaseForAsciiLettersOnly)
{
    const struct {
        const char* text;
        const char* affix;
        bool starts;
        bool ends;
    } cases[] = {
        {"Location: /next", "location:", true, false},
        {"APP://LOCALHOST", "app://localhost", true, true},
        {"notes.DESKTOP", ".desktop", false, true},
        {".desk", ".desktop", false, false},
        {"", "", true, true},
        {"x", "", true, true},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9", false, true},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t", false, false},
        {"[a", "{A", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(util::starts_with_ascii_no_case(c.text, c.affix), c.starts) << c.text << " / " << c.affix;
        EXPECT_EQ(util::ends_with_ascii_no_case(c.text, c.affix), c.ends) << c.text << " / " << c.affix;
    }
}

}  // namespace
