#pragma once
// The application's command groups, in registration order: set up once, then found by name.

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/groups/command_group.h"

namespace platform {

class CommandGroups {
public:
    explicit CommandGroups(std::vector<std::unique_ptr<CommandGroup>> groups) : groups_(std::move(groups)) {}

    // Initialises every group, in registration order; the first failure stops.
    std::expected<void, std::string> initialize(GroupHost& host) const;
    // The first whose name is equal wins.
    CommandGroup* find(std::string_view name) const;

private:
    std::vector<std::unique_ptr<CommandGroup>> groups_;
};

}  // namespace platform
