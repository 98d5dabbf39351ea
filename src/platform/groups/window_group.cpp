// The window group: a page reads and changes the native windows, its own by default.
// Sizes and positions go to pages in physical pixels (logical × scale factor).

#include "platform/gobject_ptr.h"
#include "platform/groups/command_table.h"
#include "platform/runtime/command_args.h"
#include "platform/groups/groups.h"
#include "platform/groups/monitors.h"
#include "platform/groups/window_control.h"
#include "platform/groups/window_target.h"

namespace platform::groups {
namespace {

using Table = std::map<std::string, CommandTable::Command, std::less<>>;

// A command that reads the target window.
template<typename Query>
CommandTable::Command query(Query read)
{
    // The read value is wrapped in JSON as the answer. The target window is resolved first, so a
    // `label` that names no window fails before the read.
    return on_target_window(
        [read](Window& window, const Invocation&) -> Answer { return nlohmann::json(read(window)); });
}

// A command that sets one on/off property from the `value` argument.
CommandTable::Command switch_setter(void (*set)(Window&, bool))
{
    return on_target_window([set](Window& window, const Invocation& call) -> Answer {
        // A missing or non-boolean `value` returns the argument error, and the setter is not
        // called.
        auto value = bool_arg(call, "value");
        if (!value)
            return std::unexpected(value.error());
        set(window, *value);
        // Actions answer JSON null on success.
        return nullptr;
    });
}

// A command with no arguments beyond the label.
CommandTable::Command act(void (*act_on)(Window&))
{
    return on_target_window([act_on](Window& window, const Invocation&) -> Answer {
        act_on(window);
        return nullptr;
    });
}

// Closing takes the window, and maybe the process, away: it happens after this call has
// been answered.
CommandTable::Command later(void (*act_on)(GtkWindow*))
{
    // The target is resolved now, so an unknown label still fails in the answer. The action itself
    // runs only after the answer, through act_later.
    return [act_on](GroupHost& application, const Invocation& call) -> Answer {
        auto window = target_window(application, call);
        if (!window)
            return std::unexpected(window.error());
        act_later(*window, act_on);
        return nullptr;
    };
}

Answer set_title(Window& window, const Invocation& call)
{
    // The title must be text; the argument reader's error is passed back unchanged.
    auto title = text_arg(call, "value");
    if (!title)
        return std::unexpected(title.error());
    gtk_window_set_title(window.gtk_window(), title->c_str());
    return nullptr;
}

Answer set_size(Window& window, const Invocation& call)
{
    // read_size gets the scale factor and hands back a logical pair, the unit resize takes. A
    // failed read returns its own error; an empty result means no size was given.
    auto size = read_size(call, "value", scale_factor(window));
    if (!size)
        return std::unexpected(size.error());
    // A missing or null value is refused here. By contrast, size_limit treats an empty size as
    // "clear the limit".
    if (!*size)
        return std::unexpected(invalid_args(call.command, "value", "a size is required"));
    resize(window, **size);
    return nullptr;
}

Answer set_position(Window& window, const Invocation& call)
{
    auto position = read_position(call, "value", scale_factor(window));
    if (!position)
        return std::unexpected(position.error());
    if (!*position)
        return std::unexpected(invalid_args(call.command, "value", "a position is required"));
    move(window, **position);
    return nullptr;
}

// One factory serves both set_min_size (false) and set_max_size (true). An empty size is passed
// through to set_size_limit, which clears that side.
CommandTable::Command size_limit(bool maximum)
{
    return on_target_window([maximum](Window& window, const Invocation& call) -> Answer {
        auto size = read_size(call, "value", scale_factor(window));
        if (!size)
            return std::unexpected(size.error());
        set_size_limit(window, maximum, *size);
        return nullptr;
    });
}

Answer set_theme(const Invocation& call)
{
    auto theme = optional_text_arg(call, "value");
    if (!theme)
        return std::unexpected(theme.error());
    // Null is accepted as well as "light" and "dark". Any other string is refused before the
    // settings change.
    if (*theme && **theme != "dark" && **theme != "light")
        return std::unexpected(invalid_args(call.command, "value", "expected \"light\", \"dark\" or null"));
    // Only "dark" sets the preference; null and "light" both set prefer-dark to false.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 static_cast<gboolean>(*theme && **theme == "dark"), nullptr);
    return nullptr;
}

Answer user_attention(Window& window, const Invocation& call)
{
    // Only the presence of `value` matters. An absent or null value clears the urgency hint, and
    // any other value sets it, whatever kind it names.
    const auto kind = find_arg(call, "value");
    if (!kind)
        return std::unexpected(kind.error());
    gtk_window_set_urgency_hint(window.gtk_window(), *kind && !(*kind)->is_null());
    return nullptr;
}

// Labels come in the order application.windows() returns them, main window included.
Answer all_windows(GroupHost& application)
{
    auto labels = nlohmann::json::array();
    for (const auto& window : application.windows())
        labels.push_back(window->label());
    return labels;
}

Table queries()
{
    // Most reads go straight to the GtkWindow. is_maximizable reports resizability, and
    // is_minimizable is always true. "theme" ignores the window but still fails on an unknown
    // label. The monitor and cursor entries take no window at all.
    return {
        {"title", query([](Window& w) {
             // GTK gives null for a window with no title; that is answered as "".
             const char* title = gtk_window_get_title(w.gtk_window());
             return std::string(title ? title : "");
         })},
        {"scale_factor", query([](Window& w) { return scale_factor(w); })},
        {"inner_size", query(inner_size)},
        {"outer_size", query(outer_size)},
        {"inner_position", query(inner_position)},
        {"outer_position", query(outer_position)},
        {"is_fullscreen", query([](Window& w) { return has_state(w, GDK_WINDOW_STATE_FULLSCREEN); })},
        {"is_minimized", query([](Window& w) { return has_state(w, GDK_WINDOW_STATE_ICONIFIED); })},
        {"is_maximized", query([](Window& w) { return static_cast<bool>(gtk_window_is_maximized(w.gtk_window())); })},
        {"is_focused", query([](Window& w) { return static_cast<bool>(gtk_window_is_active(w.gtk_window())); })},
        {"is_decorated", query([](Window& w) { return static_cast<bool>(gtk_window_get_decorated(w.gtk_window())); })},
        {"is_resizable", query([](Window& w) { return static_cast<bool>(gtk_window_get_resizable(w.gtk_window())); })},
        {"is_maximizable",
         query([](Window& w) { return static_cast<bool>(gtk_window_get_resizable(w.gtk_window())); })},
        {"is_minimizable", query([](Window&) { return true; })},
        {"is_closable", query([](Window& w) { return static_cast<bool>(gtk_window_get_deletable(w.gtk_window())); })},
        {"is_visible",
         query([](Window& w) { return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(w.gtk_window()))); })},
        {"is_enabled",
         query([](Window& w) { return static_cast<bool>(gtk_widget_get_sensitive(GTK_WIDGET(w.gtk_window()))); })},
        {"is_always_on_top", query(is_always_on_top)},
        {"theme", query([](Window&) { return current_theme(); })},
        {"current_monitor", query([](Window& w) { return current_monitor(w.gtk_window()); })},
        {"primary_monitor", [](GroupHost&, const Invocation&) -> Answer { return primary_monitor(); }},
        {"available_monitors", [](GroupHost&, const Invocation&) -> Answer { return available_monitors(); }},
        {"cursor_position", [](GroupHost&, const Invocation&) -> Answer { return cursor_position(); }},
        {"monitor_from_point",
         [](GroupHost&, const Invocation& call) -> Answer {
             auto x = number_arg(call, "x");
             auto y = number_arg(call, "y");
             // If either coordinate is missing or not a number, its error is returned before any
             // lookup.
             if (auto error = first_error(x, y))
                 return std::unexpected(*error);
             return monitor_from_point(*x, *y);
         }},
        {"get_all_windows", [](GroupHost& app, const Invocation&) { return all_windows(app); }},
    };
}

Table actions()
{
    // Each action except "create" resolves a target window. "create" makes a new one, so it has no
    // target to look up.
    return {
        {"set_title", on_target_window(set_title)},
        {"set_size", on_target_window(set_size)},
        {"set_position", on_target_window(set_position)},
        {"set_min_size", size_limit(false)},
        {"set_max_size", size_limit(true)},
        {"minimize", act([](Window& w) { gtk_window_iconify(w.gtk_window()); })},
        {"unminimize", act([](Window& w) { gtk_window_deiconify(w.gtk_window()); })},
        {"maximize", act([](Window& w) { gtk_window_maximize(w.gtk_window()); })},
        {"unmaximize", act([](Window& w) { gtk_window_unmaximize(w.gtk_window()); })},
        {"toggle_maximize", act(toggle_maximize)},
        // The title bar's double click: only a window that may be maximized toggles.
        {"internal_toggle_maximize", act([](Window& w) {
             // A window that cannot be resized is left as it is.
             if (gtk_window_get_resizable(w.gtk_window()))
                 toggle_maximize(w);
         })},
        {"show", act([](Window& w) { gtk_widget_show(GTK_WIDGET(w.gtk_window())); })},
        {"hide", act([](Window& w) { gtk_widget_hide(GTK_WIDGET(w.gtk_window())); })},
        {"set_focus", act([](Window& w) { gtk_window_present(w.gtk_window()); })},
        {"center", act(center)},
        {"close", later(gtk_window_close)},
        {"destroy", later([](GtkWindow* w) { gtk_widget_destroy(GTK_WIDGET(w)); })},
        {"set_resizable", switch_setter([](Window& w, bool on) { gtk_window_set_resizable(w.gtk_window(), on); })},
        {"set_decorations", switch_setter([](Window& w, bool on) { gtk_window_set_decorated(w.gtk_window(), on); })},
        {"set_fullscreen", switch_setter([](Window& w, bool on) {
             // The boolean picks fullscreen or unfullscreen. The answer does not wait for the
             // window manager to act.
             on ? gtk_window_fullscreen(w.gtk_window()) : gtk_window_unfullscreen(w.gtk_window());
         })},
        {"set_always_on_top", switch_setter(set_always_on_top)},
        {"set_always_on_bottom",
         switch_setter([](Window& w, bool on) { gtk_window_set_keep_below(w.gtk_window(), on); })},
        {"set_closable", switch_setter([](Window& w, bool on) { gtk_window_set_deletable(w.gtk_window(), on); })},
        {"set_skip_taskbar",
         switch_setter([](Window& w, bool on) { gtk_window_set_skip_taskbar_hint(w.gtk_window(), on); })},
        {"set_focusable", switch_setter([](Window& w, bool on) { gtk_window_set_accept_focus(w.gtk_window(), on); })},
        {"set_enabled",
         switch_setter([](Window& w, bool on) { gtk_widget_set_sensitive(GTK_WIDGET(w.gtk_window()), on); })},
        {"set_visible_on_all_workspaces", switch_setter([](Window& w, bool on) {
             // Sticking a window asks the window manager to show it on every workspace. Unsticking
             // returns it to one workspace.
             on ? gtk_window_stick(w.gtk_window()) : gtk_window_unstick(w.gtk_window());
         })},
        {"request_user_attention", on_target_window(user_attention)},
        {"set_theme", [](GroupHost&, const Invocation& call) { return set_theme(call); }},
        {"create", create_window},
    };
}

}  // namespace

std::unique_ptr<CommandGroup> make_window_group()
{
    // std::map::merge moves only keys that are not already present. If a name were in both tables,
    // the query would stay and the action would be dropped with the temporary.
    Table commands = queries();
    // The merged map and the list of names are handed to CommandTable together under the group
    // name "window".
    commands.merge(actions());
    // The names packed by hand: the formatter would give each a line of its own.
    // clang-format off
    return std::make_unique<CommandTable>(
        "window", std::move(commands),
        std::vector<std::string_view>{
            "set_background_color", "set_badge_count", "set_badge_label", "set_content_protected", "set_cursor_grab",
            "set_cursor_icon", "set_cursor_position", "set_cursor_visible", "set_effects", "set_icon",
            "set_ignore_cursor_events", "set_maximizable", "set_minimizable", "set_overlay_icon", "set_progress_bar",
            "set_shadow", "set_simple_fullscreen", "set_size_constraints", "set_title_bar_style", "start_dragging",
            "start_resize_dragging"});
    // clang-format on
}

}  // namespace platform::groups
