#pragma once
// The shared runtime on whose worker threads command tasks run.

#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/runtime/invocation.h"

namespace platform {

// Tasks that may wait for a worker before a page call is refused; far more than a page
// doing its work ever has waiting, few enough that what they hold stays small.
inline constexpr std::size_t kMaxTasksWaiting = 1024;
inline constexpr std::string_view kTooManyCallsWaitingText =
    "too many calls are waiting to run (1024); this call was not carried out, try it again later";

// Starts `task` on a worker thread and returns at once; nobody waits for it. For work that
// follows work already admitted (so its number is bounded there), never refused.
// The runtime is created at its first use and lives until the process ends.
void spawn_task(std::move_only_function<void()> task);

// A page call's work on a worker. With kMaxTasksWaiting tasks already waiting, the call is
// answered at once with kTooManyCallsWaitingText. Whatever escapes `work` is reported and
// becomes the call's failure answer, unless it was answered before.
void spawn_call(Invocation call, std::move_only_function<void(Invocation)> work);

}  // namespace platform
