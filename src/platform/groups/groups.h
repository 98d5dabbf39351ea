#pragma once
// One factory per command group; builtin_groups.cpp puts them in their fixed order.

#include <memory>

#include "platform/groups/command_group.h"

namespace platform::groups {

std::unique_ptr<CommandGroup> make_app_group();
std::unique_ptr<CommandGroup> make_channel_group();
std::unique_ptr<CommandGroup> make_event_group();
std::unique_ptr<CommandGroup> make_image_group();
std::unique_ptr<CommandGroup> make_menu_group();
std::unique_ptr<CommandGroup> make_path_group();
std::unique_ptr<CommandGroup> make_resources_group();
std::unique_ptr<CommandGroup> make_shell_group();
std::unique_ptr<CommandGroup> make_webview_group();
std::unique_ptr<CommandGroup> make_window_group();

}  // namespace platform::groups
