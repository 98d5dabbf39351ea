// The shell group: "open" hands a mail link, telephone link or web address to the
// desktop's default handler for it, through GIO, with no shell in between. Pages run no
// programs here: the other commands are refused.

#include "platform/groups/command_table.h"
#include "platform/groups/groups.h"
#include "platform/groups/open_target.h"
#include "platform/runtime/command_args.h"
#include "platform/system/default_app.h"
#include "platform/system/nul_text.h"

namespace platform::groups {
namespace {

Answer open(const Invocation& call)
{
    auto target = text_arg(call, "path");
    if (!target)
        return std::unexpected(target.error());
    auto program = optional_text_arg(call, "with");
    if (!program)
        return std::unexpected(program.error());
    if (auto valid = check_open_target(*target); !valid)
        return std::unexpected(valid.error());
    if (*program)
        return std::unexpected(std::string("opening with a chosen program is not supported on this platform"));
    // GIO takes a C string: a NUL would cut the target short of what was checked.
    if (has_nul(*target))
        return std::unexpected(invalid_args(call.command, "path", kNulInPathText));
    if (auto opened = open_uri_with_default_app(*target); !opened)
        return std::unexpected(opened.error());
    return nullptr;
}

}  // namespace

std::unique_ptr<CommandGroup> make_shell_group()
{
    std::map<std::string, CommandTable::Command, std::less<>> commands{
        {"open", [](GroupHost&, const Invocation& call) { return open(call); }},
    };
    return std::make_unique<CommandTable>("shell", std::move(commands),
                                          std::vector<std::string_view>{"execute", "spawn", "stdin_write", "kill"});
}

}  // namespace platform::groups
