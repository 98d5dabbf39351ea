#pragma once
// The admission decision for one page call whose invoke key the bridge has checked: hand it
// to a command group with the grants that admitted it, hand it to the program's own
// dispatcher, or refuse it.

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "access/access_authority.h"
#include "access/caller_origin.h"

namespace access_control {

struct RouteToGroup {
    std::string group;    // the text between "plugin:" and the first "|"
    std::string command;  // the text after it, up to a second "|"; "" when there is no "|"
    std::vector<AccessGrant> grants;
};

// One of the program's own commands (any name without the "plugin:" prefix).
struct RouteToDispatcher {};

struct Refusal {
    std::string text;  // "Command {} not allowed by ACL", with the name as requested
};

using Admission = std::variant<RouteToGroup, RouteToDispatcher, Refusal>;

// The channel group's data-fetch command, which the bridge script itself uses; no table
// lists it and it is never refused.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__HOST_CHANNEL__|fetch";

// The window whose pages may call the program's own commands.
inline constexpr std::string_view kMainWindowLabel = "main";

// `read_window_label` is called while the authority's lock is held and takes the window's
// own lock itself, so the two locks are always taken in this order.
Admission admit_page_call(const AccessAuthority& authority, std::string_view command,
                          const std::function<std::string()>& read_window_label, std::string_view webview_label,
                          std::string_view caller_address);
// The same, for a caller already classified (a bridge that reads each address once).
Admission admit_page_call(const AccessAuthority& authority, std::string_view command,
                          const std::function<std::string()>& read_window_label, std::string_view webview_label,
                          const CallerOrigin& origin);

}  // namespace access_control
