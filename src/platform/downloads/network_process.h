#pragma once
// The web engine's network process carries the downloads the engine starts. When it dies
// (it can crash on its own), the engine tells those downloads nothing: they neither fail nor
// finish. So the process itself is watched.

#include <functional>

#include <sys/types.h>

namespace platform {

// The engine's network process of this program that runs now (the newest, should several
// run); 0 when there is none.
pid_t current_network_process();

// Calls `ended` once on the main thread when process `pid` has ended; false when it cannot
// be watched.
bool when_process_ends(pid_t pid, std::function<void()> ended);

}  // namespace platform
