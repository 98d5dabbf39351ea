/*
 * Reads and changes a GTK window's size, place and state for the window commands, giving sizes and
 * positions to pages in physical pixels through physical_size, physical_position and scale_factor.
 * Once the window has a GdkWindow, geometry comes from it; before that, GtkWindow's own position
 * and size stand in. Two per-window facts live as GObject data on the GtkWindow: the keep-above
 * flag and the SizeLimits pair, so each limit call can rebuild the full geometry hints. Sizes,
 * moves and limits pass through the display's clamp functions before GTK sees them.
 */
#include "platform/groups/window_control.h"

#include <memory>

#include "platform/gobject_ptr.h"
#include "platform/web/window_bounds.h"

namespace platform::groups {
namespace {

// GObject data keys on the GtkWindow. They name the keep-above flag and the SizeLimits record kept
// by limits_of.
constexpr const char* kKeepAbove = "quorlinth-keep-above";
constexpr const char* kSizeLimits = "quorlinth-size-limits";

// Both limits are kept as the page gave them, in logical pixels. They are clamped again each time
// the hints are rebuilt, so setting one limit never loses the other.
struct SizeLimits {
    std::optional<LogicalPair> minimum;
    std::optional<LogicalPair> maximum;
};

GdkDisplay* display_of(Window& window)
{
    return gtk_widget_get_display(GTK_WIDGET(window.gtk_window()));
}

WindowExtent clamped(Window& window, LogicalPair size)
{
    return clamp_window_size(display_of(window), size.first, size.second);
}

// Null until the window is realized. Callers use that to pick between GDK and GtkWindow readings.
GdkWindow* surface(Window& window)
{
    return gtk_widget_get_window(GTK_WIDGET(window.gtk_window()));
}

// The frame with the window manager's decorations; the content area until it is shown.
GdkRectangle frame(Window& window)
{
    // With a GdkWindow the frame extents include the decorations; without one, position and size
    // describe the content area only.
    GdkRectangle area{};
    if (GdkWindow* shown = surface(window)) {
        gdk_window_get_frame_extents(shown, &area);
        return area;
    }
    gtk_window_get_position(window.gtk_window(), &area.x, &area.y);
    gtk_window_get_size(window.gtk_window(), &area.width, &area.height);
    return area;
}

// Creates the record on first use. Later calls return the same one until the window is finalized.
SizeLimits& limits_of(Window& window)
{
    auto* object = G_OBJECT(window.gtk_window());
    if (auto* limits = static_cast<SizeLimits*>(g_object_get_data(object, kSizeLimits)))
        return *limits;
    auto* limits = std::make_unique<SizeLimits>().release();  // freed with the window
    // The destroy notify moves the pointer into a temporary unique_ptr, which deletes it at the
    // end of the statement.
    g_object_set_data_full(object, kSizeLimits, limits,
                           [](gpointer data) { std::unique_ptr<SizeLimits>{static_cast<SizeLimits*>(data)}; });
    return *limits;
}

}  // namespace

nlohmann::json inner_size(Window& window)
{
    int width = 0;
    int height = 0;
    gtk_window_get_size(window.gtk_window(), &width, &height);
    // gtk_window_get_size is in logical pixels. For example, 800×600 at scale 2 gives {width 1600,
    // height 1200}.
    return physical_size(width, height, scale_factor(window));
}

nlohmann::json outer_size(Window& window)
{
    const auto area = frame(window);
    return physical_size(area.width, area.height, scale_factor(window));
}

nlohmann::json inner_position(Window& window)
{
    int x = 0;
    int y = 0;
    // gdk_window_get_origin gives the content area's origin in root coordinates. Before
    // realization, the GtkWindow's position is used instead.
    if (GdkWindow* shown = surface(window))
        gdk_window_get_origin(shown, &x, &y);
    else
        gtk_window_get_position(window.gtk_window(), &x, &y);
    return physical_position(x, y, scale_factor(window));
}

nlohmann::json outer_position(Window& window)
{
    const auto area = frame(window);
    return physical_position(area.x, area.y, scale_factor(window));
}

bool has_state(Window& window, GdkWindowState state)
{
    GdkWindow* shown = surface(window);
    // An unrealized window has no GDK state, so every state reads as false.
    return shown && (gdk_window_get_state(shown) & state) != 0;
}

bool is_always_on_top(Window& window)
{
    // True if either this program asked for keep-above or the window manager reports the window as
    // above.
    return g_object_get_data(G_OBJECT(window.gtk_window()), kKeepAbove) != nullptr ||
           has_state(window, GDK_WINDOW_STATE_ABOVE);
}

void set_always_on_top(Window& window, bool on)
{
    gtk_window_set_keep_above(window.gtk_window(), on);
    // The flag is cleared with a null value, which is how is_always_on_top reads "off".
    g_object_set_data(G_OBJECT(window.gtk_window()), kKeepAbove, on ? GINT_TO_POINTER(1) : nullptr);
}

std::string current_theme()
{
    gboolean prefer_dark = FALSE;
    char* raw_name = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &raw_name, nullptr);
    const GCharPtr name(raw_name);
    // A missing theme name becomes "", so only the dark preference can make the answer "dark". For
    // example, "Adwaita-dark" gives "dark".
    const std::string theme = name ? name.get() : "";
    const bool dark = prefer_dark || theme.ends_with("-dark") || theme.ends_with(":dark");
    return dark ? "dark" : "light";
}

void resize(Window& window, LogicalPair size)
{
    const auto extent = clamped(window, size);
    gtk_window_resize(window.gtk_window(), extent.width, extent.height);
}

void move(Window& window, LogicalPair position)
{
    const auto point = clamp_window_position(display_of(window), position.first, position.second);
    gtk_window_move(window.gtk_window(), point.x, point.y);
}

void set_size_limit(Window& window, bool maximum, std::optional<LogicalPair> size)
{
    // Only the chosen side changes; the other keeps its last value.
    auto& limits = limits_of(window);
    (maximum ? limits.maximum : limits.minimum) = size;
    GdkGeometry geometry{};
    int hints = 0;
    if (limits.minimum) {
        const auto minimum = clamped(window, *limits.minimum);
        geometry.min_width = minimum.width;
        geometry.min_height = minimum.height;
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (limits.maximum) {
        const auto maximum = clamped(window, *limits.maximum);
        geometry.max_width = maximum.width;
        geometry.max_height = maximum.height;
        hints |= GDK_HINT_MAX_SIZE;
    }
    // With neither limit set, no geometry and no hint bits are passed, which lifts both
    // constraints.
    gtk_window_set_geometry_hints(window.gtk_window(), nullptr, hints ? &geometry : nullptr,
                                  static_cast<GdkWindowHints>(hints));
}

void toggle_maximize(Window& window)
{
    if (gtk_window_is_maximized(window.gtk_window()))
        gtk_window_unmaximize(window.gtk_window());
    else
        gtk_window_maximize(window.gtk_window());
}

void center(Window& window)
{
    GdkDisplay* display = display_of(window);
    GdkWindow* shown = surface(window);
    GdkMonitor* monitor = shown ? gdk_display_get_monitor_at_window(display, shown)
                                : gdk_display_get_primary_monitor(display);
    // If the window's or primary monitor is unknown, the first monitor is used. With no monitors
    // at all, the window stays where it is.
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return;
    GdkRectangle work_area{};
    gdk_monitor_get_workarea(monitor, &work_area);
    const auto area = frame(window);
    // Centers the frame, not the content area. For example, work area x 0, width 1920 and a frame
    // 800 wide give x = 0 + (1920 − 800) / 2 = 560. A frame wider than the work area gets a
    // negative offset.
    gtk_window_move(window.gtk_window(), work_area.x + (work_area.width - area.width) / 2,
                    work_area.y + (work_area.height - area.height) / 2);
}

}  // namespace platform::groups
