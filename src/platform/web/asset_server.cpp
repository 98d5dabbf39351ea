/*
 * Serves the app's custom URI scheme from the asset table. register_asset_scheme installs
 * on_asset_request with a pointer to the AppContext as user data and no destroy function, so the
 * context is not copied and has to stay alive while requests can arrive. Each request is resolved
 * through resolve_asset. A miss finishes with G_IO_ERROR_NOT_FOUND. A hit streams the bytes with
 * status 200, the key's MIME type and, for HTML keys, the configured content security policy.
 */
#include "platform/web/asset_server.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "platform/gobject_ptr.h"
#include "platform/web/asset_key.h"

namespace platform {
namespace {

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) noexcept
{
    const auto& app_context = *static_cast<const context::AppContext*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    // A null path is read as "", which becomes the key "/index.html".
    auto served = resolve_asset(*app_context.assets, path ? path : "");
    if (!served) {
        GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found"));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    const auto size = static_cast<gint64>(served->bytes.size());
    // g_bytes_new copies the bytes, so the stream stays valid after served goes out of scope.
    GBytesPtr bytes(g_bytes_new(served->bytes.data(), served->bytes.size()));
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    // Copied into a std::string because the view is not guaranteed to end in a NUL byte.
    const std::string mime(served->mime_type);
    webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
    // Pages carry the configured content security policy; with none set, no header at all.
    const auto& policy = app_context.config.security.content_security_policy;
    // This tests the key that was found, so a fallback such as "/index.html" carries the policy
    // too.
    if (policy && served->key.ends_with(".html")) {
        auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
        webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes them over
    }
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_asset_scheme(WebKitWebContext* web_context, const context::AppContext& app_context)
{
    // The const_cast only fits the gpointer user-data type; the handler reads the context and
    // never changes it.
    webkit_web_context_register_uri_scheme(web_context, asset_scheme().c_str(), on_asset_request,
                                           const_cast<context::AppContext*>(&app_context), nullptr);
}

}  // namespace platform
