#include "platform/system/file_placement.h"

#include <cerrno>

#include <glib.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/system/exclusive_file.h"

namespace platform {

std::expected<std::string, std::string> create_private_file(const std::string& folder)
{
    if (folder.find('\0') != std::string::npos)
        return std::unexpected(std::string(kNulInPathText));
    std::string path = folder;
    if (!path.ends_with('/'))
        path += '/';
    // Hidden, so that a file manager does not offer an unfinished file.
    path += ".download-XXXXXX";
    const int fd = g_mkstemp_full(path.data(), O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::unexpected(os_error_text(errno));
    ::close(fd);
    return path;
}

std::expected<std::string, std::string> link_under_first_free_name(
    const std::string& from, const std::string& folder, const std::function<std::string(long long)>& candidate)
{
    std::string prefix = folder;
    if (!prefix.ends_with('/'))
        prefix += '/';
    for (long long n = 0;; ++n) {
        const std::string path = prefix + candidate(n);
        if (path.find('\0') != std::string::npos)
            return std::unexpected(std::string(kNulInPathText));
        // link(2) fails with EEXIST for any entry of that name, a dangling link included.
        if (::link(from.c_str(), path.c_str()) == 0) {
            ::unlink(from.c_str());
            return path;
        }
        if (errno != EEXIST)
            return std::unexpected(os_error_text(errno));
    }
}

}  // namespace platform
