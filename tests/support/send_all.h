#pragma once
// Writes all of `bytes` to a socket, however the kernel splits it. Header-only, so the servers
// that run as programs of their own can use it too.

#include <cerrno>
#include <string_view>

#include <sys/socket.h>

namespace test_support {

inline bool send_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

}  // namespace test_support
