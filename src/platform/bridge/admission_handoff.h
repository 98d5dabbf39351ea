#pragma once
// Where both carriers hand a page call on, its key already checked: the window it came from,
// the call ledger, admission, then the command group or the program's own commands.

#include <webkit2/webkit2.h>

#include "platform/bridge/bridge_host.h"
#include "platform/bridge/bridge_intake.h"
#include "platform/runtime/invocation.h"

namespace platform {

enum class Carrier { request, message };

// Hands `call` from `view` on; `responder` answers it on the carrier it came by. Never
// throws: whatever escapes a handler still gets that call answered, or is reported.
void hand_to_admission(BridgeHost& host, PageCall call, WebKitWebView* view, Responder responder,
                       Carrier carrier) noexcept;

}  // namespace platform
