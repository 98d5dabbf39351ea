#include "platform/bridge/invoke_key.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <sys/random.h>

#include "platform/bridge/z85.h"

namespace platform {

std::expected<std::string, std::string> make_invoke_key()
{
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(std::string("failed to read the random source: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    return *z85_encode(bytes);
}

}  // namespace platform
