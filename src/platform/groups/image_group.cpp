// The image group. Images exist to feed menus and tray icons, neither of which this
// platform offers, so every image command answers that it is not carried out here.

#include "platform/groups/command_table.h"
#include "platform/groups/groups.h"

namespace platform::groups {

std::unique_ptr<CommandGroup> make_image_group()
{
    return std::make_unique<CommandTable>(
        "image", std::map<std::string, CommandTable::Command, std::less<>>{},
        std::vector<std::string_view>{"from_bytes", "from_path", "new", "rgba", "size"});
}

}  // namespace platform::groups
