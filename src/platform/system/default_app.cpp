#include "platform/system/default_app.h"

#include <filesystem>
#include <optional>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include "platform/gobject_ptr.h"
#include "platform/system/nul_text.h"

namespace platform {
namespace {

// One attempt: the file's URI handed to the default handler of its content type.
std::expected<void, std::string> launch_once(const std::string& path)
{
    if (has_nul(path))
        return std::unexpected(std::string(kNulInPathText));
    const auto file = GObjectPtr<GFile>::adopt(g_file_new_for_path(path.c_str()));
    const GCharPtr uri{g_file_get_uri(file.get())};
    return open_uri_with_default_app(uri.get());
}

// The default application for the URI's scheme, else (a file) for the file's type.
GObjectPtr<GAppInfo> default_handler(const std::string& uri)
{
    GObjectPtr<GAppInfo> handler;
    if (const GCharPtr scheme{g_uri_parse_scheme(uri.c_str())}; scheme && *scheme)
        handler = GObjectPtr<GAppInfo>::adopt(g_app_info_get_default_for_uri_scheme(scheme.get()));
    if (!handler) {
        const auto file = GObjectPtr<GFile>::adopt(g_file_new_for_uri(uri.c_str()));
        handler = GObjectPtr<GAppInfo>::adopt(g_file_query_default_handler(file.get(), nullptr, nullptr));
    }
    return handler;
}

// The absolute form against the current folder with "." and ".." taken out; only for a
// path that exists (following links).
std::optional<std::string> normalised(const std::string& path)
{
    if (has_nul(path))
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

std::expected<void, std::string> open_uri_with_default_app(const std::string& uri)
{
    if (has_nul(uri))
        return std::unexpected(std::string(kNulInPathText));
    GError* raw = nullptr;
    const auto handler = default_handler(uri);
    if (handler && G_IS_DESKTOP_APP_INFO(handler.get())) {
        GList target{const_cast<char*>(uri.c_str()), nullptr, nullptr};
        const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                    G_SPAWN_STDERR_TO_DEV_NULL);
        if (g_desktop_app_info_launch_uris_as_manager(G_DESKTOP_APP_INFO(handler.get()), &target, nullptr, flags,
                                                      nullptr, nullptr, nullptr, nullptr, &raw))
            return {};
    } else {
        // None in sight from here (as inside a sandbox): GIO's own way, which asks the desktop's
        // portal there and otherwise gives its own reason.
        if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw))
            return {};
    }
    const GErrorPtr error{raw};
    return std::unexpected(std::string(error ? error->message : "no application could open the target"));
}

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
