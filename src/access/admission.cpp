/*
 * Decides where one page call goes. All lookups happen under a single hold of the authority's
 * lock. Once the lock is released, "plugin:" commands are routed to their group and every other
 * name to the dispatcher, or the call is refused. Group calls need grants, except the channel
 * fetch command. Other calls need grants when the table has application rules; without such rules
 * they need the main window and a caller that some capability origin admits.
 */
#include "access/admission.h"

#include <optional>

#include "access/caller_origin.h"
#include "util/format.h"

namespace access_control {

namespace {

constexpr std::string_view kGroupPrefix = "plugin:";

Refusal refusal(std::string_view command)
{
    return {util::format("Command {} not allowed by ACL", command)};
}

// True when any capability's caller context admits the origin, whatever the command or labels are.
bool capability_admits(const ResolvedAccess& table, const CallerOrigin& origin)
{
    for (const CallerContext& context : table.capability_origins)
        if (context.matches(origin))
            return true;
    return false;
}

}  // namespace

Admission admit_page_call(const AccessAuthority& authority, std::string_view command,
                          const std::function<std::string()>& read_window_label, std::string_view webview_label,
                          std::string_view caller_address)
{
    return admit_page_call(authority, command, read_window_label, webview_label,
                           classify_caller(caller_address, authority.own_origin()));
}

Admission admit_page_call(const AccessAuthority& authority, std::string_view command,
                          const std::function<std::string()>& read_window_label, std::string_view webview_label,
                          const CallerOrigin& origin)
{
    std::optional<std::vector<AccessGrant>> grants;
    std::string window_label;
    bool has_app_rules = false;
    bool own_origin_admitted = false;
    {
        // The window label is read while the authority's lock is held, the order the header
        // requires, and the grants are then looked up for that same label.
        const auto locked = authority.lock();
        window_label = read_window_label();
        grants = locked.find_grants(command, window_label, webview_label, origin);
        has_app_rules = locked.has_app_rules();
        own_origin_admitted = capability_admits(locked.table(), origin);
    }

    if (command.starts_with(kGroupPrefix)) {
        if (!grants && command != kChannelFetchCommand)
            return refusal(command);
        const std::string_view rest = command.substr(kGroupPrefix.size());
        const auto bar = rest.find('|');
        // For "plugin:fs|read|x" the group is "fs" and the command "read". For "plugin:fs" the
        // group is the whole rest and the command is "".
        std::string_view part = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
        part = part.substr(0, part.find('|'));
        // The channel fetch command can get here with no grants and is then routed with an empty
        // grant list.
        return RouteToGroup{std::string(rest.substr(0, bar)), std::string(part),
                            grants ? std::move(*grants) : std::vector<AccessGrant>{}};
    }

    // With application rules in the table, a matching grant alone decides. Without them, only
    // pages in the main window whose origin a capability admits get through.
    if (has_app_rules) {
        if (!grants)
            return refusal(command);
    } else if (window_label != kMainWindowLabel || !own_origin_admitted) {
        return refusal(command);
    }
    return RouteToDispatcher{};
}

}  // namespace access_control
