#pragma once
// The GTK side of the window commands: what a window's state, size and place are, and the
// changes that need more than one GTK call.

#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "platform/groups/window_target.h"
#include "platform/web/window.h"

namespace platform::groups {

// Physical pixels. Inner: the content area; outer: with the window manager's frame.
nlohmann::json inner_size(Window& window);
nlohmann::json outer_size(Window& window);
nlohmann::json inner_position(Window& window);
nlohmann::json outer_position(Window& window);

bool has_state(Window& window, GdkWindowState state);
// GTK cannot read "keep above" back, so the window remembers what it was last asked.
bool is_always_on_top(Window& window);
void set_always_on_top(Window& window, bool on);
// "dark" when the GTK settings prefer a dark theme or name one, else "light".
std::string current_theme();

// Sizes and places as a page asks, held to what the display and the engine can take.
void resize(Window& window, LogicalPair size);
void move(Window& window, LogicalPair position);
// Sets or clears (nullopt) the smallest or the largest size; the other limit is kept.
void set_size_limit(Window& window, bool maximum, std::optional<LogicalPair> size);
void toggle_maximize(Window& window);
// Moves the window to the middle of its monitor's work area.
void center(Window& window);

}  // namespace platform::groups
