#pragma once
// Bytes from the kernel's random source, for secrets and for names nobody may guess.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace platform {

// Fills every byte, or fails with "failed to read the random source: …".
std::expected<void, std::string> fill_random(std::span<std::uint8_t> bytes);

}  // namespace platform
