/*
 * Gives each document its bridge script with the invoke key written in, and registers the two
 * carriers. The host is handed to the engine's callbacks by address, so it has to stay alive as
 * long as the view and the context can call them.
 */
#include "platform/bridge/bridge.h"

#include "platform/bridge/message_carrier.h"
#include "platform/bridge/request_carrier.h"

namespace platform {
namespace scripts {
extern const std::string_view bridge;
}

namespace {

constexpr std::string_view kKeyPlaceholder = "__QUORLINTH_INVOKE_KEY__";

}  // namespace

std::string bridge_script_for(const BridgeHost& host)
{
    std::string script(scripts::bridge);
    // Only the first placeholder is replaced; a script without one is returned unchanged.
    if (const auto at = script.find(kKeyPlaceholder); at != std::string::npos)
        script.replace(at, kKeyPlaceholder.size(), host.invoke_key);
    return script;
}

void register_message_carrier(BridgeHost& host, WebKitWebView* view)
{
    g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), &host);
}

void register_bridge_scheme(WebKitWebContext* web_context, BridgeHost& host)
{
    webkit_web_context_register_uri_scheme(web_context, kBridgeScheme, on_bridge_request, &host, nullptr);
}

}  // namespace platform
