#include "platform/web/web_context.h"

#include <filesystem>

#include "platform/web/asset_server.h"
#include "platform/bridge/bridge.h"

namespace platform {

namespace {

// The bridge's module for the web process: beside a program that runs from the build tree
// (the program, its tests, its benchmarks), else where installing puts it.
std::string web_process_folder()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto within_build = program.lexically_relative(QUORLINTH_BUILD_TREE);
    if (!error && !within_build.empty() && *within_build.begin() != "..")
        return QUORLINTH_WEB_PROCESS_DIR;
    return (program.parent_path() / QUORLINTH_WEB_PROCESS_FROM_BIN).lexically_normal().string();
}

}  // namespace

std::string web_data_folder(std::string_view identifier)
{
    GCharPtr path(g_build_filename(g_get_user_data_dir(), std::string(identifier).c_str(), nullptr));
    return path.get();
}

std::string web_cache_folder(std::string_view identifier)
{
    GCharPtr path(g_build_filename(g_get_user_cache_dir(), std::string(identifier).c_str(), nullptr));
    return path.get();
}

GObjectPtr<WebKitWebContext> make_web_context(std::string_view identifier)
{
    const std::string data = web_data_folder(identifier);
    const std::string cache = web_cache_folder(identifier);
    auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));

    // Base folders alone do not keep cookies across runs; the cookie store must be told.
    GCharPtr cookies(g_build_filename(data.c_str(), "cookies.sqlite", nullptr));
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                                 cookies.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    auto context = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
    webkit_web_context_set_web_extensions_directory(context.get(), web_process_folder().c_str());
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, asset_scheme().c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, asset_scheme().c_str());
    webkit_security_manager_register_uri_scheme_as_secure(security, kBridgeScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kBridgeScheme);
    return context;
}

}  // namespace platform
