// The channel group's data fetch. Channels carry command output to a page in pieces; no
// command of this platform opens one, so every id a page asks for is unknown.

#include "platform/groups/command_table.h"
#include "platform/runtime/command_args.h"
#include "platform/groups/group_args.h"
#include "platform/groups/groups.h"
#include "util/format.h"

namespace platform::groups {
std::unique_ptr<CommandGroup> make_channel_group()
{
    std::map<std::string, CommandTable::Command, std::less<>> commands{
        {"fetch",
         [](GroupHost&, const Invocation& call) -> Answer {
             const auto id = read_channel_id(call);
             return std::unexpected(id.empty() ? std::string("channel not found")
                                               : util::format("channel {} not found", id));
         }},
    };
    return std::make_unique<CommandTable>("__HOST_CHANNEL__", std::move(commands));
}

}  // namespace platform::groups
