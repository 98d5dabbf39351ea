#pragma once
// The display's monitors as pages see them: name, position and size in physical pixels,
// work area and scale factor.

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

namespace platform::groups {

nlohmann::json describe_monitor(GdkMonitor* monitor);  // null when there is none

nlohmann::json current_monitor(GtkWindow* window);
nlohmann::json primary_monitor();
nlohmann::json available_monitors();
// The monitor that holds the point, given in physical pixels; null when none does.
nlohmann::json monitor_from_point(double x, double y);
// The pointer's place on the screen, in physical pixels.
nlohmann::json cursor_position();

}  // namespace platform::groups
