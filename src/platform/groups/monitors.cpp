/*
 * Describes the display's monitors as JSON for pages. GDK gives geometry in logical pixels, and
 * each value here is multiplied by a scale factor to make it physical. describe_monitor builds
 * every monitor object; the other functions only choose which monitor to describe, falling back to
 * the first one. monitor_from_point and cursor_position use the first monitor's scale for the
 * whole display.
 */
#include "platform/groups/monitors.h"

#include <cmath>

namespace platform::groups {
namespace {

nlohmann::json rectangle(const GdkRectangle& area, int scale)
{
    // Example: an area {0, 0, 1280, 720} at scale 2 gives position {0, 0} and size {2560, 1440}.
    return {{"position", {{"x", area.x * scale}, {"y", area.y * scale}}},
            {"size", {{"width", area.width * scale}, {"height", area.height * scale}}}};
}

GdkMonitor* first_monitor(GdkDisplay* display)
{
    // A null display, or a display with no monitors, gives null.
    return display && gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

// Positions are physical; GDK counts in logical pixels, scaled as the first monitor is.
int display_scale(GdkDisplay* display)
{
    GdkMonitor* monitor = first_monitor(display);
    // Falling back to 1 turns the scaling into a no-op and keeps the division in
    // monitor_from_point away from zero.
    return monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
}

}  // namespace

nlohmann::json describe_monitor(GdkMonitor* monitor)
{
    if (!monitor)
        return nullptr;
    const int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry{};
    GdkRectangle work_area{};
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work_area);
    const char* model = gdk_monitor_get_model(monitor);
    auto described = rectangle(geometry, scale);
    // GDK may report no model, which becomes a JSON null name.
    described["name"] = model ? nlohmann::json(model) : nlohmann::json();
    described["workArea"] = rectangle(work_area, scale);
    described["scaleFactor"] = scale;
    return described;
}

nlohmann::json current_monitor(GtkWindow* window)
{
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    // A window that has no GdkWindow yet falls back to the display's first monitor.
    return describe_monitor(surface ? gdk_display_get_monitor_at_window(display, surface) : first_monitor(display));
}

nlohmann::json primary_monitor()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return nullptr;
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    // A display may have no primary monitor set, so the first monitor is used instead.
    return describe_monitor(primary ? primary : first_monitor(display));
}

nlohmann::json available_monitors()
{
    auto all = nlohmann::json::array();
    GdkDisplay* display = gdk_display_get_default();
    for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i)
        all.push_back(describe_monitor(gdk_display_get_monitor(display, i)));
    return all;
}

nlohmann::json monitor_from_point(double x, double y)
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return nullptr;
    const int scale = display_scale(display);
    // Anything beyond int lies on no monitor; it must not reach the conversion.
    constexpr double kLimit = 1 << 30;
    if (!(std::abs(x) < kLimit && std::abs(y) < kLimit))
        return nullptr;
    // floor, not truncation, keeps negative points on the correct side. Example: x -1 at scale 2
    // is -0.5, which floors to -1. Truncation would give 0 and place the point on a monitor
    // starting at x 0.
    const int lx = static_cast<int>(std::floor(x / scale));
    const int ly = static_cast<int>(std::floor(y / scale));
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle geometry{};
        gdk_monitor_get_geometry(monitor, &geometry);
        // The rectangle is half-open, so a point on the right or bottom edge belongs to the
        // neighbouring monitor.
        if (lx >= geometry.x && ly >= geometry.y && lx < geometry.x + geometry.width &&
            ly < geometry.y + geometry.height)
            return describe_monitor(monitor);
    }
    return nullptr;
}

nlohmann::json cursor_position()
{
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    int x = 0;
    int y = 0;
    // Without a pointer device the answer is {0, 0}.
    if (pointer)
        gdk_device_get_position(pointer, nullptr, &x, &y);
    const int scale = display_scale(display);
    return {{"x", x * scale}, {"y", y * scale}};
}

}  // namespace platform::groups
