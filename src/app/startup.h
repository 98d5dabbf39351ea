#pragma once
// Process start-up: assembling the application, building its context on a thread of its
// own, and handing both to the run step.

#include <expected>
#include <functional>
#include <string>

#include "context/app_context.h"
#include "platform/application/application_builder.h"

namespace app {

inline constexpr const char* kContextThreadName = "application context build";
inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

struct StartupSteps {
    using BuildContext = std::function<std::expected<context::AppContext, std::string>(context::AssetTable)>;
    BuildContext build_context = context::context_thread_task;
    platform::SetupStep setup;  // the main window unless a test replaces it
};

// Runs the program; returns the exit code of a failed start-up (101). A run that reaches
// the event loop ends the process from there.
int run_program(StartupSteps steps = {});

}  // namespace app
