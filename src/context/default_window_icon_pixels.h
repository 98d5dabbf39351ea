#pragma once
// The default window icon's pixels, decoded at build time from the first image of
// icons/icon.ico (tools/gen_icon_pixels.py): 16 × 16 pixels, four bytes each in the
// order red, green, blue, alpha, rows from the top with no gaps. Constant data that
// windows borrow; nothing copies or frees it.

#include <array>
#include <cstdint>

namespace context {

inline constexpr std::uint32_t kDefaultWindowIconSide = 16;

extern const std::array<std::uint8_t, 1024> kDefaultWindowIconPixels;

}  // namespace context
