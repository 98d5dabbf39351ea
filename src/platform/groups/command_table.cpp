#include "platform/groups/command_table.h"

#include "util/format.h"

namespace platform::groups {

std::string not_supported(std::string_view command)
{
    return util::format("command {} is not supported on this platform", command);
}

CommandTable::CommandTable(std::string name, std::map<std::string, Command, std::less<>> commands,
                           std::vector<std::string_view> unsupported)
    : name_(std::move(name)), commands_(std::move(commands))
{
    for (const auto command : unsupported)
        commands_.emplace(std::string(command), [command](Application&, const Invocation&) -> Answer {
            return std::unexpected(not_supported(command));
        });
}

bool CommandTable::handle(Application& application, Invocation& call)
{
    const auto found = commands_.find(call.command);
    if (found == commands_.end())
        return false;
    auto responder = std::move(call.responder);
    responder.respond(found->second(application, call));
    return true;
}

}  // namespace platform::groups
