/*
 * Turns the doubles a page asks for into ints GTK can take. Both functions first measure the union
 * of all monitor rectangles, then clamp each coordinate into that area and round it; sizes are
 * also capped at kLargestWindowSide.
 */
#include "platform/web/window_bounds.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// The rectangle all monitors span, in logical pixels; with no monitor known, the engine's
// largest square.
GdkRectangle display_area(GdkDisplay* display)
{
    GdkRectangle area{0, 0, 0, 0};
    // A null display counts as having no monitors and falls through to the fallback square below.
    const int monitors = display ? gdk_display_get_n_monitors(display) : 0;
    for (int i = 0; i < monitors; ++i) {
        GdkRectangle geometry{};
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &geometry);
        if (i == 0)
            area = geometry;
        else
            gdk_rectangle_union(&area, &geometry, &area);
    }
    if (area.width <= 0 || area.height <= 0)
        area = {0, 0, kLargestWindowSide, kLargestWindowSide};
    return area;
}

// Rounded into [low, high] before any conversion to int.
int clamp_rounded(double value, int low, int high)
{
    // std::clamp passes NaN through and lround has no defined int for it, so NaN is mapped to low
    // first.
    if (std::isnan(value))
        return low;
    // Clamping before rounding keeps the long within int: 1e300 with high 1920 gives 1920.
    return static_cast<int>(std::lround(std::clamp(value, static_cast<double>(low), static_cast<double>(high))));
}

}  // namespace

WindowExtent clamp_window_size(GdkDisplay* display, double width, double height)
{
    const auto area = display_area(display);
    return {clamp_rounded(width, 1, std::min(area.width, kLargestWindowSide)),
            clamp_rounded(height, 1, std::min(area.height, kLargestWindowSide))};
}

WindowPoint clamp_window_position(GdkDisplay* display, double x, double y)
{
    const auto area = display_area(display);
    // The last pixel inside is origin plus side minus one: one 1920-wide monitor at 0 allows x
    // from 0 to 1919.
    return {clamp_rounded(x, area.x, area.x + area.width - 1), clamp_rounded(y, area.y, area.y + area.height - 1)};
}

}  // namespace platform
