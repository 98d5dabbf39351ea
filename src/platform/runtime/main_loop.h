#pragma once
// The one door back to the main thread: WebKit and GTK objects live there.

#include <functional>

namespace platform {

// Runs `work` at the next turn of the default GLib main context. Safe from any thread.
void run_on_main(std::function<void()> work);

}  // namespace platform
