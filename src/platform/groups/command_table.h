#pragma once
// A command group described as a table: each known command and what it does, plus the
// commands the group knows but this platform cannot carry out.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/groups/command_group.h"

namespace platform::groups {

// The text a page gets for a command its group knows but this platform cannot carry out.
std::string not_supported(std::string_view command);

class CommandTable final : public CommandGroup {
public:
    // Answers on the main thread, before handle() returns.
    using Command = std::function<Answer(GroupHost&, const Invocation&)>;

    CommandTable(std::string name, std::map<std::string, Command, std::less<>> commands,
                 std::vector<std::string_view> unsupported = {});

    std::string_view name() const override { return name_; }
    bool handle(GroupHost& application, Invocation& call) override;

private:
    std::string name_;
    std::map<std::string, Command, std::less<>> commands_;
};

}  // namespace platform::groups
