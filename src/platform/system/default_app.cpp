#include "platform/system/default_app.h"

#include <filesystem>
#include <optional>

#include <gio/gio.h>
#include <sys/stat.h>

#include "platform/gobject_ptr.h"

namespace platform {
namespace {

// One attempt: the file's URI handed to the default handler of its content type.
std::expected<void, std::string> launch_once(const std::string& path)
{
    if (path.find('\0') != std::string::npos)
        return std::unexpected(std::string("path contains a NUL byte"));
    const auto file = GObjectPtr<GFile>::adopt(g_file_new_for_path(path.c_str()));
    const GCharPtr uri{g_file_get_uri(file.get())};
    GError* raw = nullptr;
    if (g_app_info_launch_default_for_uri(uri.get(), nullptr, &raw))
        return {};
    const GErrorPtr error{raw};
    return std::unexpected(std::string(error ? error->message : "no application could open the file"));
}

// The absolute form against the current folder with "." and ".." taken out; only for a
// path that exists (following links).
std::optional<std::string> normalised(const std::string& path)
{
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    std::error_code failed;
    const auto absolute = std::filesystem::absolute(path, failed);
    if (failed)
        return std::nullopt;
    return absolute.lexically_normal().string();
}

}  // namespace

std::expected<void, std::string> open_with_default_app(const std::string& path)
{
    auto first = launch_once(path);
    if (first)
        return first;
    const auto retry_path = normalised(path);
    if (!retry_path || !launch_once(*retry_path))
        return first;
    return {};
}

}  // namespace platform
