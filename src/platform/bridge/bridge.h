#pragma once
// The page-to-native bridge, from the outside: its two carriers registered, and the script
// each document gets. A call's walk: a carrier (request_carrier, message_carrier), intake
// (bridge_intake), the key check, the hand-off to admission (admission_handoff), and the
// answer back on the carrier it came by (answers).

#include <string>

#include <webkit2/webkit2.h>

#include "platform/bridge/bridge_host.h"
#include "platform/bridge/bridge_intake.h"
#include "platform/runtime/invocation.h"

namespace platform {

inline constexpr const char* kBridgeScheme = "ipc";

// The request carrier.
void register_bridge_scheme(WebKitWebContext* web_context, BridgeHost& host);

// The message carrier of `view`: calls its documents post through the bridge's side in the
// web process.
void register_message_carrier(BridgeHost& host, WebKitWebView* view);

// The bridge script of one document, with the invoke key written in.
std::string bridge_script_for(const BridgeHost& host);

}  // namespace platform
