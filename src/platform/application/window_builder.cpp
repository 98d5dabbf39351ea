/*
 * Builds one window. build() first checks the label, that no window already holds it, the start
 * address and the room for descriptors. It then fills a content manager with the scripts, makes a
 * web view on the application's shared web context, and puts the view and the notice area in a GTK
 * window. The new Window is registered with the application's registry and forgotten again when
 * its GTK window is destroyed; the view starts loading after both are in place.
 */
#include "platform/application/window_builder.h"

#include <cerrno>

#include "platform/application/application.h"
#include "platform/web/asset_server.h"
#include "platform/web/descriptor_room.h"
#include "platform/web/load_failure.h"
#include "platform/web/reload_keys.h"
#include "platform/web/web_process_recovery.h"
#include "platform/web/window_address.h"
#include "platform/web/window_bounds.h"
#include "platform/bridge/bridge.h"
#include "platform/downloads/download_notice.h"
#include "platform/downloads/engine_downloads.h"
#include "platform/gobject_ptr.h"
#include "util/format.h"

namespace platform {
namespace {

// Each script as a user script of its own, in their order: a throw at the top of one, or one
// that does not parse, cannot stop the ones after it.
void add_scripts(WebKitUserContentManager* manager, const std::vector<std::string_view>& texts)
{
    for (const auto text : texts) {
        // Copied into a std::string because the view may have no terminating zero, and
        // webkit_user_script_new takes a C string.
        const std::string source(text);
        // Document start, every frame: the page's own scripts run after ours in each document.
        WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                          nullptr);
        webkit_user_content_manager_add_script(manager, script);
        webkit_user_script_unref(script);
    }
}

}  // namespace

bool is_valid_window_label(std::string_view label)
{
    // Example: "main" and "docs/page:2" pass; "" and "my window" fail.
    if (label.empty())
        return false;
    for (const char c : label)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' || c == '_'))
            return false;
    return true;
}

WindowBuilder::WindowBuilder(Application& application, std::string label, std::string address)
    : application_(application), request_{.label = std::move(label), .address = std::move(address)}
{
}

WindowBuilder& WindowBuilder::title(std::string title)
{
    request_.title = std::move(title);
    return *this;
}

WindowBuilder& WindowBuilder::inner_size(double width, double height)
{
    request_.width = width;
    request_.height = height;
    return *this;
}

WindowBuilder& WindowBuilder::resizable(bool resizable)
{
    request_.resizable = resizable;
    return *this;
}

WindowBuilder& WindowBuilder::initialization_script(std::string text, bool main_frame_only)
{
    scripts_.push_back({std::move(text), main_frame_only});
    return *this;
}

std::expected<std::shared_ptr<Window>, std::string> WindowBuilder::build()
{
    // Every refusal comes before any GTK or WebKit object is made, so a failed build leaves
    // nothing to release.
    if (!is_valid_window_label(request_.label))
        return std::unexpected(util::format("window label `{}` is not valid", request_.label));
    if (application_.window(request_.label))
        return std::unexpected(util::format("a window with label `{}` already exists", request_.label));
    const auto start = window_start_address(application_.config().base_address, own_origin(), request_.address);
    if (!start)
        return std::unexpected(util::format("window `{}` cannot be created: {}", request_.label, start.error()));
    // When room is lacking, the message is the system text for EMFILE.
    if (!has_descriptor_room(kDescriptorsForAWindow))
        return std::unexpected(util::format("window `{}` cannot be created: {}", request_.label, g_strerror(EMFILE)));

    // The bridge first, then the global page scripts, then the window's own.
    auto manager = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    const std::string bridge = bridge_script_for(application_.bridge_host());
    const auto& leading = application_.window_registry().leading_scripts();
    // The order in texts is: leading scripts, the bridge, the optional prototype freeze, the
    // global page scripts, then this builder's scripts; add_scripts keeps that order. The views
    // point into the registry, the local bridge string and scripts_, all of which outlive
    // add_scripts.
    std::vector<std::string_view> texts(leading.begin(), leading.end());
    texts.push_back(bridge);
    // With the switch on, pages can no longer extend the base object prototype.
    if (application_.config().security.freeze_prototype)
        texts.push_back("Object.freeze(Object.prototype);");
    // global_page_scripts is empty when the configuration turned the page API off, and then
    // neither __HOST__ nor its shell member is added.
    if (const auto& globals = application_.context().global_page_scripts)
        texts.insert(texts.end(), globals->begin(), globals->end());
    // Only the text is used; main_frame_only never reaches add_scripts.
    for (const auto& script : scripts_)
        texts.push_back(script.text);
    add_scripts(manager.get(), texts);

    // The view is made on the shared web context, so the asset and bridge schemes registered by
    // Application serve this view too.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", application_.web_context(),
                                              "user-content-manager", manager.get(), nullptr));
    register_message_carrier(application_.bridge_host(), view);
    download_what_cannot_be_shown(view);
    show_load_failures(view);
    reload_on_keys(view);

    auto* gtk_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(gtk_window, request_.title.c_str());
    const auto size = clamp_window_size(gtk_widget_get_display(GTK_WIDGET(gtk_window)), request_.width,
                                        request_.height);
    gtk_window_set_default_size(gtk_window, size.width, size.height);
    gtk_window_set_resizable(gtk_window, request_.resizable);
    // The page, the line that offers to reload it above, the download notices under it:
    // outside the page, where no page can cover or imitate them.
    GtkWidget* layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* notices = make_notice_area();
    recover_from_web_process_ends(view, GTK_BOX(layout));
    // The view expands to take all spare height. The notices are packed at the end without
    // expanding, so they keep their natural height at the bottom.
    gtk_box_pack_start(GTK_BOX(layout), GTK_WIDGET(view), TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(layout), notices, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(gtk_window), layout);

    auto window = std::make_shared<Window>(request_.label, gtk_window, view, notices);
    application_.window_registry().register_window(window);
    // Holds a weak pointer, so the signal data does not keep the Window alive; if the Window is
    // already gone, destroy forgets nothing.
    struct Closing {
        WindowRegistry* windows;
        std::weak_ptr<Window> window;
    };
    // The Closing record is handed to the signal. Its destroy notify deletes the record when the
    // handler is disconnected or the window is finalised.
    g_signal_connect_data(
        gtk_window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) noexcept {
            const auto& closing = *static_cast<Closing*>(data);
            if (auto window = closing.window.lock())
                closing.windows->forget_window(*window);
        }),
        std::make_unique<Closing>(Closing{&application_.window_registry(), window}).release(),
        [](gpointer data, GClosure*) { std::unique_ptr<Closing>{static_cast<Closing*>(data)}; }, GConnectFlags{});

    // The load starts only after the window is registered and its destroy handler is connected.
    webkit_web_view_load_uri(view, start->c_str());
    gtk_widget_show_all(GTK_WIDGET(gtk_window));
    return window;
}

}  // namespace platform
