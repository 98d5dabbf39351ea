#pragma once
// The page-to-native bridge: two carriers in, admission, then routing to a command group
// or to the program's own commands.

#include <string>

#include <webkit2/webkit2.h>

#include "platform/bridge/bridge_intake.h"
#include "platform/runtime/invocation.h"

namespace platform {

class Application;

inline constexpr const char* kBridgeScheme = "ipc";
inline constexpr const char* kMessageHandlerName = "quorlinthIpc";

// The request carrier.
void register_bridge_scheme(Application& application);

// The message carrier, on the content manager that belongs to `view` alone.
void register_message_carrier(Application& application, WebKitUserContentManager* manager, WebKitWebView* view);

// The bridge script of one document, with the invoke key written in.
std::string bridge_script_for(const Application& application);

// Admission and routing of one call; `responder` answers it, or is dropped for a wrong key.
void admit_and_route(Application& application, PageCall call, WebKitWebView* view, Responder responder);

}  // namespace platform
