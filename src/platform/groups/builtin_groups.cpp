/*
 * Builds the groups every application gets, in a fixed order that CommandGroups keeps for both
 * initialisation and lookup by name, so an earlier group wins if two share a name. The shell group
 * is built by its own function so that a program can choose whether to add it.
 */
#include "platform/groups/builtin_groups.h"

#include "platform/groups/groups.h"

namespace platform {

std::vector<std::unique_ptr<CommandGroup>> make_builtin_groups()
{
    std::vector<std::unique_ptr<CommandGroup>> groups;
    groups.push_back(groups::make_menu_group());
    groups.push_back(groups::make_image_group());
    groups.push_back(groups::make_app_group());
    groups.push_back(groups::make_channel_group());
    groups.push_back(groups::make_path_group());
    groups.push_back(groups::make_event_group());
    groups.push_back(groups::make_webview_group());
    groups.push_back(groups::make_resources_group());
    groups.push_back(groups::make_window_group());
    return groups;
}

std::unique_ptr<CommandGroup> make_shell_group()
{
    return groups::make_shell_group();
}

}  // namespace platform
