#pragma once
// What a page may ask of a window's size and place, held to what the display shows and the
// engine can draw. A page's number can be anything JSON holds: a surface far larger than the
// screen ends the web process, and a value beyond int is undefined once GTK gets it.

#include <gtk/gtk.h>

namespace platform {

// The engine's largest side, in logical pixels, whatever the display.
inline constexpr int kLargestWindowSide = 16384;

struct WindowExtent {
    int width = 1;
    int height = 1;
};

struct WindowPoint {
    int x = 0;
    int y = 0;
};

// Each side from 1 to what the display's monitors span together (and the engine's largest
// side); NaN and anything below 1 give 1.
WindowExtent clamp_window_size(GdkDisplay* display, double width, double height);

// The top-left corner kept inside the area the display's monitors span; NaN gives its origin.
WindowPoint clamp_window_position(GdkDisplay* display, double x, double y);

}  // namespace platform
