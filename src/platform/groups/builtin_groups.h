#pragma once
// The command groups every application has, and the shell group a program may add.

#include <memory>
#include <vector>

#include "platform/groups/command_group.h"

namespace platform {

// menu, image, app, __HOST_CHANNEL__, path, event, webview, resources, window: in this order.
std::vector<std::unique_ptr<CommandGroup>> make_builtin_groups();

// The shell group with its own defaults ("open" for mail, telephone and web links).
std::unique_ptr<CommandGroup> make_shell_group();

}  // namespace platform
