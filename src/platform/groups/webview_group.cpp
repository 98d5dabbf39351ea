// The web view group. Each window here holds exactly one web view, which fills it and
// shares its label; commands that would place several views in one window, or move and
// size a view inside its window, are not carried out on this platform.

#include <algorithm>
#include <cmath>

#include <webkit2/webkit2.h>

#include "platform/groups/command_table.h"
#include "platform/runtime/command_args.h"
#include "platform/groups/group_args.h"
#include "platform/groups/groups.h"
#include "platform/groups/window_target.h"

namespace platform::groups {
namespace {

using Table = std::map<std::string, CommandTable::Command, std::less<>>;

// The allocation is in logical pixels, relative to the widget's parent.
GtkAllocation allocation(const Window& window)
{
    GtkAllocation area{};
    gtk_widget_get_allocation(GTK_WIDGET(window.web_view()), &area);
    return area;
}

// The developer tools open in a window of their own, or close when they are open.
void toggle_devtools(const Window& window)
{
    WebKitSettings* settings = webkit_web_view_get_settings(window.web_view());
    // Developer extras are switched on every time, before the inspector is used.
    webkit_settings_set_enable_developer_extras(settings, TRUE);
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(window.web_view());
    // The inspector's own web view exists only while it is open, which lets one command both open
    // and close it.
    if (webkit_web_inspector_get_web_view(inspector))
        webkit_web_inspector_close(inspector);
    else
        webkit_web_inspector_show(inspector);
}

Answer set_zoom(const Window& window, const Invocation& call)
{
    auto zoom = number_arg(call, "value");
    if (!zoom)
        return std::unexpected(zoom.error());
    // The negated test rejects zero, negative values and NaN, and isfinite rejects infinity.
    if (!(*zoom > 0) || !std::isfinite(*zoom))
        return std::unexpected(invalid_args(call.command, "value", "the zoom factor must be greater than 0"));
    webkit_web_view_set_zoom_level(window.web_view(), *zoom);
    return nullptr;
}

Answer set_background(const Window& window, const Invocation& call)
{
    const auto rgba = read_background_colour(call, "value");
    if (!rgba)
        return std::unexpected(rgba.error());
    // An absent or null value sets opaque white.
    webkit_web_view_set_background_color(window.web_view(), &*rgba);
    return nullptr;
}

Table commands()
{
    return {
        {"get_all_webviews",
         [](GroupHost& application, const Invocation&) -> Answer {
             auto views = nlohmann::json::array();
             for (const auto& window : application.windows())
                 views.push_back({{"label", window->label()}, {"windowLabel", window->label()}});
             return views;
         }},
        {"webview_position", on_target_window([](const Window& w, const Invocation&) -> Answer {
             const auto area = allocation(w);
             // The logical allocation is turned into physical pixels with the window's scale
             // factor.
             return physical_position(area.x, area.y, scale_factor(w));
         })},
        {"webview_size", on_target_window([](const Window& w, const Invocation&) -> Answer {
             const auto area = allocation(w);
             return physical_size(area.width, area.height, scale_factor(w));
         })},
        {"internal_toggle_devtools", on_target_window([](const Window& w, const Invocation&) -> Answer {
             toggle_devtools(w);
             return nullptr;
         })},
        {"set_webview_zoom", on_target_window(set_zoom)},
        {"set_webview_background_color", on_target_window(set_background)},
        {"set_webview_focus", on_target_window([](const Window& w, const Invocation&) -> Answer {
             gtk_widget_grab_focus(GTK_WIDGET(w.web_view()));
             return nullptr;
         })},
        {"webview_show", on_target_window([](const Window& w, const Invocation&) -> Answer {
             gtk_widget_show(GTK_WIDGET(w.web_view()));
             return nullptr;
         })},
        {"webview_hide", on_target_window([](const Window& w, const Invocation&) -> Answer {
             gtk_widget_hide(GTK_WIDGET(w.web_view()));
             return nullptr;
         })},
        // The view and its window go together, after this call has been answered.
        {"webview_close",
         [](GroupHost& application, const Invocation& call) -> Answer {
             auto window = target_window(application, call);
             if (!window)
                 return std::unexpected(window.error());
             // If no target window is found, its error is returned and nothing is closed.
             act_later(*window, gtk_window_close);
             return nullptr;
         }},
        {"create_webview_window", create_window},
    };
}

}  // namespace

std::unique_ptr<CommandGroup> make_webview_group()
{
    // The names in the list are the commands this group does not carry out.
    return std::make_unique<CommandTable>(
        "webview", commands(),
        std::vector<std::string_view>{"clear_all_browsing_data", "create_webview", "print", "reparent",
                                      "set_webview_auto_resize", "set_webview_position", "set_webview_size"});
}

}  // namespace platform::groups
