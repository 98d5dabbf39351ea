#pragma once
// What the bridge reaches of the application it serves, held by reference: the access table,
// the invoke key, the windows, the command groups, the program's own commands and the ledger
// of calls. Each outlives the bridge's carriers.

#include <functional>
#include <string_view>

#include "access/access_authority.h"
#include "platform/bridge/call_ledger.h"
#include "platform/groups/command_groups.h"
#include "platform/runtime/invocation.h"
#include "platform/web/window_registry.h"

namespace platform {

// Takes the call (moves its responder out) when it handles the command; false otherwise.
using PageCommandHandler = std::function<bool(Invocation&)>;

struct BridgeHost {
    const access_control::AccessAuthority& access;
    std::string_view invoke_key;
    const WindowRegistry& windows;
    const CommandGroups& groups;
    // What a group is handed with each call it takes.
    GroupHost& group_host;
    // After the groups: the program's own commands; may be empty.
    const PageCommandHandler& own_commands;
    // Calls that reached the bridge by request, so that none is carried out twice.
    CallLedger& call_ledger;
};

}  // namespace platform
