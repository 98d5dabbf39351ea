#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform {

// Z85: every big-endian group of four bytes as five characters of its 85-letter alphabet.
// The input length must be a multiple of four.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace platform
