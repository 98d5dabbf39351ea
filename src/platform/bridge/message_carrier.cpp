#include "platform/bridge/message_carrier.h"

#include <cstdio>

#include "platform/bridge/admission_handoff.h"
#include "platform/bridge/answers.h"
#include "platform/bridge/bridge_host.h"
#include "platform/bridge/call_message.h"
#include "platform/bridge/message_names.h"
#include "platform/gobject_ptr.h"
#include "platform/runtime/guard.h"
#include "platform/runtime/main_loop.h"

namespace platform {
namespace {

// The answer may come from a worker or a transfer thread; the message is let go on the main one.
Responder responder_for(const MainThreadPtr<WebKitUserMessage>& held)
{
    return Responder([held](Answer answer) {
        run_on_main([held, answer = std::move(answer)] { reply_with_answer(held.get(), answer); });
    });
}

void take_message(BridgeHost& host, WebKitWebView* view, WebKitUserMessage* message)
{
    auto read = read_call_message(webkit_user_message_get_parameters(message));
    if (!read)
        return;
    auto& call = *read;
    auto held = MainThreadPtr<WebKitUserMessage>::retain(message);
    if (!call) {
        reply_with_log(held.get(), call.error());  // written to that document's console
        return;
    }
    if (!invoke_key_matches(host.invoke_key, call->invoke_key)) {
        // Dropped unanswered: no reply at all, with its one line on stderr.
        std::fprintf(stderr, "%s\n", kWrongKeyLine);
        return;
    }
    hand_to_admission(host, std::move(*call), view, responder_for(held), Carrier::message);
}

}  // namespace

gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer host) noexcept
{
    if (g_strcmp0(webkit_user_message_get_name(message), kCallMessageName) != 0)
        return FALSE;
    run_guarded("bridge: message carrier", [&] { take_message(*static_cast<BridgeHost*>(host), view, message); });
    return TRUE;
}

}  // namespace platform
