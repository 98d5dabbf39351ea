/*
 * Dispatches a page call to the table's command by exact name and answers it at once through the
 * call's responder. Any exception a command throws becomes an error answer for that call alone.
 * Each name in the unsupported list becomes an entry that always answers with not_supported's
 * text.
 */
#include "platform/groups/command_table.h"

#include <cstdio>
#include <exception>

#include "util/format.h"

namespace platform::groups {

std::string not_supported(std::string_view command)
{
    return util::format("command {} is not supported on this platform", command);
}

namespace {

// A command reads page input through checks that do not throw; anything that still escapes
// (a failed allocation, a fault of ours) fails this call alone, never the program.
Answer run_guarded(std::string_view group, const CommandTable::Command& command, GroupHost& application,
                   const Invocation& call) noexcept
{
    try {
        return command(application, call);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "plugin:%.*s|%s failed: %s\n", static_cast<int>(group.size()), group.data(),
                     call.command.c_str(), error.what());
    } catch (...) {
        std::fprintf(stderr, "plugin:%.*s|%s failed\n", static_cast<int>(group.size()), group.data(),
                     call.command.c_str());
    }
    // Both catch paths log to stderr, while the page gets only the command's name and never the
    // exception's text.
    return std::unexpected(util::format("command {} failed", call.command));
}

}  // namespace

CommandTable::CommandTable(std::string name, std::map<std::string, Command, std::less<>> commands,
                           std::vector<std::string_view> unsupported)
    : name_(std::move(name)), commands_(std::move(commands))
{
    // emplace never replaces an entry, so a name given both as a command and as unsupported keeps
    // the real command.
    for (const auto command : unsupported)
        commands_.emplace(std::string(command), [command](GroupHost&, const Invocation&) -> Answer {
            return std::unexpected(not_supported(command));
        });
}

bool CommandTable::handle(GroupHost& application, Invocation& call)
{
    // For an unknown command this returns false and leaves the call untouched, so the caller can
    // try another group.
    const auto found = commands_.find(call.command);
    if (found == commands_.end())
        return false;
    // Moving the responder out is how the call is taken, as CommandGroup requires; the command
    // still reads the rest of the call.
    auto responder = std::move(call.responder);
    responder.respond(run_guarded(name_, found->second, application, call));
    return true;
}

}  // namespace platform::groups
