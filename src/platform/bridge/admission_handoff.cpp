#include "platform/bridge/admission_handoff.h"

#include <optional>

#include "access/admission.h"
#include "platform/bridge/bridge_host.h"
#include "platform/bridge/call_ledger.h"
#include "platform/bridge/classified_callers.h"
#include "platform/runtime/guard.h"
#include "util/format.h"

namespace platform {
namespace {

// Admission, then the group or the dispatcher. `invocation` holds the responder throughout,
// so whatever escapes still gets that call answered.
void route(BridgeHost& host, const PageCall& call, const Window& window, Invocation& invocation)
{
    auto admission = access_control::admit_page_call(
        host.access, call.command,
        [&window] {
            auto guard = window.lock();
            return window.label_locked();
        },
        invocation.webview_label, classified_caller(host.access.own_origin(), call.caller_address));

    if (auto* refusal = std::get_if<access_control::Refusal>(&admission)) {
        invocation.responder.respond(std::unexpected(refusal->text));
        return;
    }
    if (auto* to_group = std::get_if<access_control::RouteToGroup>(&admission)) {
        CommandGroup* group = host.groups.find(to_group->group);
        if (!group) {
            invocation.responder.respond(std::unexpected(util::format("plugin {} not found", to_group->group)));
            return;
        }
        invocation.command = to_group->command;
        invocation.grants = std::move(to_group->grants);
        if (!group->handle(host.group_host, invocation))
            invocation.responder.respond(std::unexpected(util::format("Command {} not found", to_group->command)));
        return;
    }
    if (!(host.own_commands && host.own_commands(invocation)))
        invocation.responder.respond(std::unexpected(util::format("Command {} not found", call.command)));
}

// The ledger's step for a call that carries its document's id: a request is recorded, a
// message is attached to the request that carried the same call earlier. Nothing when the
// ledger answers the call itself; else the responder to carry it out with.
std::optional<Responder> through_ledger(CallLedger& ledger, CallLedger::CallId id, Responder responder, Carrier carrier)
{
    if (carrier == Carrier::message) {
        if (ledger.attach_to_earlier_request(id, responder))
            return std::nullopt;
        return responder;
    }
    return ledger.record(std::move(id), std::move(responder));  // nothing: the same call again
}

}  // namespace

void hand_to_admission(BridgeHost& host, PageCall call, WebKitWebView* view, Responder responder,
                       Carrier carrier) noexcept
{
    try {
        const auto window = view ? host.windows.window_for_view(view) : nullptr;
        if (!window) {
            responder.respond(std::unexpected(std::string("failed to acquire webview reference")));
            return;
        }
        if (!call.document.empty()) {
            auto carried = through_ledger(host.call_ledger, {call.document, call.callback, view, call.caller_address},
                                          std::move(responder), carrier);
            if (!carried)
                return;
            responder = std::move(*carried);
        }
        // Each window holds one web view, which carries the window's label.
        const std::string label = window->label();
        Invocation invocation{
            .command = call.command,
            .payload = std::move(call.payload),
            .window_label = label,
            .webview_label = label,
            .headers = std::move(call.headers),
            .responder = std::move(responder),
            .grants = {},
        };
        if (auto escaped = run_guarded(util::format("bridge: command {}", call.command),
                                       [&] { route(host, call, *window, invocation); }))
            invocation.responder.respond(std::unexpected(std::move(*escaped)));
    } catch (...) {
        report_escape("bridge: admission", std::current_exception());
    }
}

}  // namespace platform
