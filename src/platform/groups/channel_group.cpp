// The channel group's data fetch. Channels carry command output to a page in pieces; no
// command of this platform opens one, so every id a page asks for is unknown.

#include <glib.h>

#include "platform/runtime/application.h"
#include "platform/groups/command_table.h"
#include "platform/runtime/command_args.h"
#include "platform/groups/groups.h"
#include "util/format.h"

namespace platform::groups {
namespace {

// The id comes in a request header, or in the arguments on the message carrier.
std::string channel_id(const Invocation& call)
{
    for (const auto& [name, value] : call.headers)
        if (g_ascii_strcasecmp(name.c_str(), "Quorlinth-Channel-Id") == 0)
            return value;
    const auto* json = std::get_if<nlohmann::json>(&call.payload);
    if (json && json->is_object())
        if (const auto id = json->find("id"); id != json->end()) {
            if (const auto* text = id->get_ptr<const std::string*>())
                return *text;
            if (id->is_number())
                return id->dump();
        }
    return {};
}

}  // namespace

std::unique_ptr<CommandGroup> make_channel_group()
{
    std::map<std::string, CommandTable::Command, std::less<>> commands{
        {"fetch",
         [](Application&, const Invocation& call) -> Answer {
             const auto id = channel_id(call);
             return std::unexpected(id.empty() ? std::string("channel not found")
                                               : util::format("channel {} not found", id));
         }},
    };
    return std::make_unique<CommandTable>("__HOST_CHANNEL__", std::move(commands));
}

}  // namespace platform::groups
