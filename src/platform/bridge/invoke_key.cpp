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

bool invoke_key_matches(std::string_view own, std::string_view given) noexcept
{
    // Every byte of `own` is compared, whatever was found before; volatile keeps the
    // compiler from stopping at the first difference.
    volatile unsigned char difference = own.size() == given.size() ? 0 : 1;
    for (std::size_t i = 0; i < own.size(); ++i) {
        const char other = i < given.size() ? given[i] : '\0';
        difference = difference | static_cast<unsigned char>(own[i] ^ other);
    }
    return difference == 0 && !own.empty();
}

}  // namespace platform
