// The menu group. This program's window has no native menu bar and no context menus of
// its own, so every menu command answers that this platform does not carry it out.

#include "platform/groups/command_table.h"
#include "platform/groups/groups.h"

namespace platform::groups {

std::unique_ptr<CommandGroup> make_menu_group()
{
    // The names packed by hand: the formatter would give each a line of its own.
    // clang-format off
    return std::make_unique<CommandTable>(
        "menu", std::map<std::string, CommandTable::Command, std::less<>>{},
        std::vector<std::string_view>{
            "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
            "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
            "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
            "set_text", "text"});
    // clang-format on
}

}  // namespace platform::groups
