#pragma once
// The shared runtime on whose worker threads command tasks run.

#include <functional>

namespace platform {

// Starts `task` on a worker thread and returns at once; nobody waits for it.
// The runtime is created at its first use and lives until the process ends.
void spawn_task(std::move_only_function<void()> task);

}  // namespace platform
