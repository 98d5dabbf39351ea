/*
 * Runs each group's initialize in registration order, stops at the first error and returns it, and
 * finds a group by a linear scan that compares names.
 */
#include "platform/groups/command_groups.h"

namespace platform {

std::expected<void, std::string> CommandGroups::initialize(GroupHost& host) const
{
    for (const auto& group : groups_)
        if (auto result = group->initialize(host); !result)
            return result;
    return {};
}

CommandGroup* CommandGroups::find(std::string_view name) const
{
    for (const auto& group : groups_)
        if (group->name() == name)
            return group.get();
    return nullptr;
}

}  // namespace platform
