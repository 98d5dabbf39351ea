/*
 * Fills a caller's buffer from getrandom, asking again until every byte is set.
 */
#include "platform/system/random_bytes.h"

#include <cerrno>
#include <cstring>

#include <sys/random.h>

namespace platform {

std::expected<void, std::string> fill_random(std::span<std::uint8_t> bytes)
{
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may hand back fewer bytes than asked or be interrupted; the next call resumes
        // at `filled`, and EINTR retries without counting anything.
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            std::string text = "failed to read the random source: ";
            text += std::strerror(errno);
            return std::unexpected(std::move(text));
        }
        filled += static_cast<std::size_t>(got);
    }
    return {};
}

}  // namespace platform
