#pragma once
// Style sheets for the program's own native strips (download notices, the reload line).

namespace platform {

// Adds `css` for every widget on the default screen, above the theme. Each caller adds its
// sheet once: a sheet added twice is applied twice.
void add_screen_style(const char* css);

}  // namespace platform
