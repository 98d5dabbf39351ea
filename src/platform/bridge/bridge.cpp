#include "platform/bridge/bridge.h"

#include <cstdio>
#include <map>
#include <memory>

#include <libsoup/soup.h>

#include "access/admission.h"
#include "platform/bridge/call_ledger.h"
#include "platform/bridge/call_message.h"
#include "platform/bridge/message_names.h"
#include "platform/bridge/page_json.h"
#include "platform/gobject_ptr.h"
#include "platform/runtime/guard.h"
#include "platform/runtime/main_loop.h"
#include "util/format.h"
#include "util/text.h"

namespace platform {
namespace scripts {
extern const std::string_view bridge;
}

namespace {

constexpr std::string_view kKeyPlaceholder = "__QUORLINTH_INVOKE_KEY__";

enum class Carrier { request, message };

struct SoupHeadersDeleter {
    void operator()(SoupMessageHeaders* headers) const { soup_message_headers_unref(headers); }
};
using SoupHeadersPtr = std::unique_ptr<SoupMessageHeaders, SoupHeadersDeleter>;

// The headers of every answer of one content type, made once: the engine only reads them.
SoupMessageHeaders* answer_headers(std::string_view content_type)
{
    static std::map<std::string, SoupHeadersPtr, std::less<>> made;  // main thread only
    auto found = made.find(content_type);
    if (found == made.end()) {
        SoupHeadersPtr headers(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
        soup_message_headers_append(headers.get(), "Access-Control-Allow-Origin", "*");
        soup_message_headers_append(headers.get(), "Access-Control-Allow-Headers", "*");
        soup_message_headers_append(headers.get(), "Access-Control-Allow-Methods", "POST, OPTIONS");
        soup_message_headers_append(headers.get(), "Content-Type", std::string(content_type).c_str());
        found = made.emplace(std::string(content_type), std::move(headers)).first;
    }
    return found->second.get();
}

void finish(WebKitURISchemeRequest* request, unsigned status, std::string_view content_type, std::string body)
{
    const auto size = static_cast<gint64>(body.size());
    auto owned = std::make_unique<std::string>(std::move(body));
    GBytesPtr bytes(g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer text) { std::unique_ptr<std::string>{static_cast<std::string*>(text)}; },
                                               owned.get()));
    owned.release();
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), std::string(content_type).c_str());
    // The response takes a reference of its own.
    webkit_uri_scheme_response_set_http_headers(response.get(), soup_message_headers_ref(answer_headers(content_type)));
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// An answer on the request carrier: 200 with the value, or 400 with the error text, as JSON.
void finish_with_answer(WebKitURISchemeRequest* request, const Answer& answer)
{
    if (answer)
        finish(request, 200, "application/json", page_json_text(*answer));
    else
        finish(request, 400, "application/json", page_json_text(answer.error()));
}

// A request that gets no answer (a wrong key, or a call nobody answered) is still finished,
// as a failed load without status or text: the engine releases a request only once it is
// finished.
void finish_unanswered(WebKitURISchemeRequest* request)
{
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "no answer"));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

std::string read_body(WebKitURISchemeRequest* request)
{
    std::string body;
    auto stream = GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
    if (!stream)
        return body;
    char chunk[16384];
    for (;;) {
        const gssize got = g_input_stream_read(stream.get(), chunk, sizeof chunk, nullptr, nullptr);
        if (got <= 0)
            break;
        body.append(chunk, static_cast<std::size_t>(got));
    }
    return body;
}

// The request a call came by; finished with the call's answer, or as unanswered when the
// call is dropped.
class PendingRequest {
public:
    explicit PendingRequest(WebKitURISchemeRequest* request) : request_(GObjectPtr<WebKitURISchemeRequest>::retain(request)) {}
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;
    ~PendingRequest()
    {
        if (request_)
            run_on_main([request = std::move(request_)] { finish_unanswered(request.get()); });
    }
    void answer(Answer answer)
    {
        run_on_main([request = std::move(request_), answer = std::move(answer)] {
            finish_with_answer(request.get(), answer);
        });
    }

private:
    GObjectPtr<WebKitURISchemeRequest> request_;
};

// Caller addresses classified once each, not once per call; a window's pages come from few.
const access_control::CallerOrigin& classified(const access_control::LocalOrigin& own,
                                               const std::string& caller_address)
{
    static std::map<std::string, access_control::CallerOrigin, std::less<>> known;  // main thread only
    if (const auto found = known.find(caller_address); found != known.end())
        return found->second;
    if (known.size() >= 64)
        known.clear();
    return known.emplace(caller_address, access_control::classify_caller(caller_address, own)).first->second;
}

bool key_matches(const BridgeHost& host, const PageCall& call)
{
    if (invoke_key_matches(host.invoke_key, call.invoke_key))
        return true;
    std::fputs("bridge: dropped a page call whose invoke key is wrong\n", stderr);
    return false;
}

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
        invocation.webview_label,
        classified(host.access.own_origin(), call.caller_address));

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

void admit_and_route(BridgeHost& host, PageCall call, WebKitWebView* view, Responder responder,
                     Carrier carrier) noexcept
{
    try {
        if (!key_matches(host, call))
            return;
        const auto window = view ? host.windows.window_for_view(view) : nullptr;
        if (!window) {
            responder.respond(std::unexpected(std::string("failed to acquire webview reference")));
            return;
        }
        if (!call.document.empty()) {
            CallLedger::CallId id{call.document, call.callback, view, call.caller_address};
            if (carrier == Carrier::message) {
                if (host.call_ledger.join(id, responder))
                    return;
            } else {
                auto recorded = host.call_ledger.record(std::move(id), std::move(responder));
                if (!recorded)
                    return;  // the same call again: the first one answers it
                responder = std::move(*recorded);
            }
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

void take_request(BridgeHost& host, WebKitURISchemeRequest* request)
{
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    BridgeRequest intake;
    intake.method = method ? method : "GET";
    if (intake.method == "OPTIONS") {
        finish(request, 204, "text/plain", {});
        return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    intake.path = path ? path : "";
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    intake.header = [headers](std::string_view name) -> std::optional<std::string> {
        const char* value = headers ? soup_message_headers_get_one(headers, std::string(name).c_str()) : nullptr;
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    intake.all_headers = [headers] {
        std::map<std::string, std::string> all;
        if (!headers)
            return all;
        SoupMessageHeadersIter iter;
        soup_message_headers_iter_init(&iter, headers);
        const char *name = nullptr, *value = nullptr;
        while (soup_message_headers_iter_next(&iter, &name, &value))
            all[name] = value;
        return all;
    };
    intake.invoke_key = host.invoke_key;
    intake.body = [request] { return read_body(request); };
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    intake.web_view_alive = view && host.windows.window_for_view(view);

    auto call = read_bridge_request(intake);
    if (!call && call.error().unanswered) {
        std::fprintf(stderr, "%s\n", call.error().text.c_str());
        finish_unanswered(request);
        return;
    }
    if (!call) {
        finish(request, call.error().status, "text/plain", util::utf8_lossy(call.error().text));
        return;
    }
    auto pending = std::make_shared<PendingRequest>(request);
    Responder responder([pending](Answer answer) { pending->answer(std::move(answer)); });
    admit_and_route(host, std::move(*call), view, std::move(responder), Carrier::request);
}

void on_bridge_request(WebKitURISchemeRequest* request, gpointer data) noexcept
{
    const auto escaped =
        run_guarded("bridge: request carrier", [&] { take_request(*static_cast<BridgeHost*>(data), request); });
    if (escaped)
        run_guarded("bridge: request carrier", [&] { finish(request, 500, "text/plain", *escaped); });
}

void reply(WebKitUserMessage* message, const nlohmann::json& envelope)
{
    webkit_user_message_send_reply(
        message, webkit_user_message_new(kAnswerMessageName, g_variant_new_string(page_json_text(envelope).c_str())));
}

// The message carrier: each message comes with the origin the engine gave the document that
// posted it, from the bridge's side in the web process.
void take_message(BridgeHost& host, WebKitWebView* view, WebKitUserMessage* message)
{
    auto read = read_call_message(webkit_user_message_get_parameters(message));
    if (!read)
        return;
    auto& call = *read;
    // The answer may come from a worker or a transfer thread; the message is let go on the main one.
    auto held = MainThreadPtr<WebKitUserMessage>::retain(message);
    if (!call) {
        reply(held.get(), {{"log", call.error()}});  // written to that document's console
        return;
    }
    Responder responder([held](Answer answer) {
        run_on_main([held, answer = std::move(answer)] {
            reply(held.get(), {{"ok", answer.has_value()}, {"value", answer ? *answer : nlohmann::json(answer.error())}});
        });
    });
    admit_and_route(host, std::move(*call), view, std::move(responder), Carrier::message);
}

gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) noexcept
{
    if (g_strcmp0(webkit_user_message_get_name(message), kCallMessageName) != 0)
        return FALSE;
    run_guarded("bridge: message carrier", [&] { take_message(*static_cast<BridgeHost*>(data), view, message); });
    return TRUE;
}

}  // namespace

std::string bridge_script_for(const BridgeHost& host)
{
    std::string script(scripts::bridge);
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
    webkit_web_context_register_uri_scheme(web_context, kBridgeScheme, on_bridge_request, &host,
                                           nullptr);
}

}  // namespace platform
