#include "platform/web/web_context.h"

#include "platform/web/asset_server.h"
#include "platform/bridge/bridge.h"

namespace platform {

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
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, kBridgeScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kBridgeScheme);
    return context;
}

}  // namespace platform
