#pragma once
// Routes the program's own page commands to their tasks.

#include "platform/runtime/invocation.h"

namespace app {

// Starts the task of "open_file" or "download_pdf" (compared byte for byte) and takes the
// call; any other name is left to the bridge, which answers "Command {} not found".
bool dispatch_command(platform::Invocation& call);

}  // namespace app
