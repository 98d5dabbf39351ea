#include "platform/bridge/invoke_key.h"

#include <array>
#include <cstdint>

#include "platform/bridge/z85.h"
#include "platform/system/random_bytes.h"

namespace platform {

std::expected<std::string, std::string> make_invoke_key()
{
    std::array<std::uint8_t, 16> bytes{};
    if (auto filled = fill_random(bytes); !filled)
        return std::unexpected(std::move(filled.error()));
    return *z85_encode(bytes);
}

}  // namespace platform
