#include "platform/system/exclusive_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "platform/system/nul_text.h"
#include "util/format.h"

namespace platform {

void UniqueFd::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

std::expected<void, std::string> UniqueFd::close()
{
    const int fd = std::exchange(fd_, -1);
    if (fd < 0)
        return {};
    // No retry on EINTR: on Linux the descriptor is gone either way.
    if (::close(fd) != 0 && errno != EINTR)
        return std::unexpected(os_error_text(errno));
    return {};
}

std::expected<UniqueFd, CreateError> create_new_file(const std::string& path)
{
    if (has_nul(path))
        return std::unexpected(CreateError::failed(kNulInPathText));
    int fd;
    do
        fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0)
        return UniqueFd(fd);
    // O_EXCL reports EEXIST for any entry, dangling links included, without following it.
    if (errno == EEXIST)
        return std::unexpected(CreateError::present());
    return std::unexpected(CreateError::failed(os_error_text(errno)));
}

std::expected<void, std::string> write_all(int fd, std::span<const std::byte> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(os_error_text(errno));
        }
        if (written == 0)
            return std::unexpected(std::string("failed to write whole buffer"));
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

void remove_file(const std::string& path) noexcept
{
    ::unlink(path.c_str());
}

std::string os_error_text(int code)
{
    char buffer[256];
    // GNU strerror_r: returns the message, which may or may not live in `buffer`.
    const char* message = ::strerror_r(code, buffer, sizeof buffer);
    return util::format("{} (os error {})", message, code);
}

}  // namespace platform
