/*
 * Checks Z85 encoding against known vectors and checks that invoke keys are 20-character Z85
 * strings that differ on every call.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/bridge/invoke_key.h"
#include "platform/bridge/z85.h"

namespace {

TEST(Z85, EncodesTheReferenceVectors)
{
    const std::vector<std::uint8_t> hello{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(platform::z85_encode(hello), "HelloWorld");
    EXPECT_EQ(platform::z85_encode(std::vector<std::uint8_t>(4, 0)), "00000");
    EXPECT_EQ(platform::z85_encode(std::vector<std::uint8_t>(4, 0xFF)), "%nSc0");
    // Three bytes are not a whole group of four, so no encoding is given.
    EXPECT_EQ(platform::z85_encode(std::vector<std::uint8_t>{1, 2, 3}), std::nullopt);
}

TEST(InvokeKey, IsTwentyZ85CharactersAndFreshEachTime)
{
    std::set<std::string> keys;
    for (int i = 0; i < 32; ++i) {
        auto key = platform::make_invoke_key();
        ASSERT_TRUE(key.has_value());
        // Twenty Z85 characters are what four groups of four bytes encode to, sixteen bytes in
        // all.
        EXPECT_EQ(key->size(), 20u);
        keys.insert(*key);
    }
    // All 32 keys must differ from one another.
    EXPECT_EQ(keys.size(), 32u);
}

}  // namespace
