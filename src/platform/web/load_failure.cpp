#include "platform/web/load_failure.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include "platform/web/load_failure_page.h"

namespace platform {
namespace {

constexpr const char* kStateKey = "quorlinth-load-failure";

// Whether the view's committed document is the error page, and the address that failed.
struct FailureState {
    bool showing = false;
    std::string address;
};

FailureState& state_of(WebKitWebView* view)
{
    return *static_cast<FailureState*>(g_object_get_data(G_OBJECT(view), kStateKey));
}

bool is_error_page_address(const char* uri)
{
    return uri && std::strncmp(uri, kLoadFailurePageAddress, std::strlen(kLoadFailurePageAddress)) == 0;
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* failing_uri, GError* error, gpointer) noexcept
{
    if (!error || !failing_uri)
        return FALSE;
    const auto kind = classify_load_failure(*error,
                                            g_network_monitor_get_network_available(g_network_monitor_get_default()));
    if (!kind)
        return FALSE;  // called off, not failed: the engine shows nothing for it either
    try {
        const std::string page = render_load_failure_page(*kind, failing_uri, error->message ? error->message : "");
        // For the failed address, from inside this signal: the engine puts the page in the
        // failed load's place in the history instead of adding an entry.
        webkit_web_view_load_alternate_html(view, page.c_str(), failing_uri, kLoadFailurePageAddress);
        return TRUE;
    } catch (...) {
        std::fputs("web view: the error page could not be made; the engine's own is shown\n", stderr);
        return FALSE;
    }
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) noexcept
{
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    // The error page's document is the only one whose main resource has the page's address.
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
    auto& state = state_of(view);
    state.showing = resource && is_error_page_address(webkit_web_resource_get_uri(resource));
    const char* address = webkit_web_view_get_uri(view);  // the failed one, on the error page
    state.address = state.showing && address ? address : "";
}

// Once for each change the monitor reports with the network there, and only while the error
// page is up and nothing loads: a burst of changes never stacks loads.
void on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) noexcept
{
    auto* view = static_cast<WebKitWebView*>(data);
    if (available && state_of(view).showing && !webkit_web_view_is_loading(view))
        load_page_again(view);
}

}  // namespace

void load_page_again(WebKitWebView* view)
{
    const auto& state = state_of(view);
    if (!state.showing) {
        webkit_web_view_reload(view);
        return;
    }
    // The failed address in the error page's place: the same single entry whether the failed
    // load had added one or was to replace the document before it (the start page's move to
    // the site, whose entry the error page then sits in).
    const std::string script =
        "location.replace(" +
        nlohmann::json(state.address).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ");";
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void show_load_failures(WebKitWebView* view)
{
    g_object_set_data_full(G_OBJECT(view), kStateKey, std::make_unique<FailureState>().release(),
                           [](gpointer state) { std::unique_ptr<FailureState>{static_cast<FailureState*>(state)}; });
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    // Disconnected by GLib when the view goes.
    g_signal_connect_object(g_network_monitor_get_default(), "network-changed", G_CALLBACK(on_network_changed), view,
                            GConnectFlags{});
}

}  // namespace platform
