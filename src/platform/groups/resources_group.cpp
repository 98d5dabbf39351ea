// The resources group. No command of this platform hands a resource to a page, so every
// id a page names is unknown.

#include "platform/groups/command_table.h"
#include "platform/runtime/command_args.h"
#include "platform/groups/groups.h"
#include "util/format.h"

namespace platform::groups {

std::unique_ptr<CommandGroup> make_resources_group()
{
    std::map<std::string, CommandTable::Command, std::less<>> commands{
        {"close",
         [](GroupHost&, const Invocation& call) -> Answer {
             auto rid = id_arg(call, "rid");
             if (!rid)
                 return std::unexpected(rid.error());
             return std::unexpected(util::format("resource id {} is invalid", *rid));
         }},
    };
    return std::make_unique<CommandTable>("resources", std::move(commands));
}

}  // namespace platform::groups
