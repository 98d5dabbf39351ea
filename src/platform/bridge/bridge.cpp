#include "platform/bridge/bridge.h"

#include <cstdio>
#include <memory>

#include <libsoup/soup.h>

#include "access/admission.h"
#include "platform/runtime/application.h"
#include "platform/gobject_ptr.h"
#include "platform/runtime/main_loop.h"
#include "util/format.h"

namespace platform {
namespace scripts {
extern const std::string_view bridge;
}

namespace {

constexpr std::string_view kKeyPlaceholder = "__QUORLINTH_INVOKE_KEY__";

GObjectPtr<WebKitURISchemeResponse> make_response(unsigned status, std::string_view content_type, std::string body)
{
    GBytesPtr bytes(g_bytes_new(body.data(), body.size()));
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
    webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), std::string(content_type).c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
    soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST, OPTIONS");
    soup_message_headers_append(headers, "Content-Type", std::string(content_type).c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    return response;
}

void finish(WebKitURISchemeRequest* request, unsigned status, std::string_view content_type, std::string body)
{
    auto response = make_response(status, content_type, std::move(body));
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// An answer on the request carrier: 200 with the value, or 400 with the error text, as JSON.
void finish_with_answer(WebKitURISchemeRequest* request, const Answer& answer)
{
    if (answer)
        finish(request, 200, "application/json", answer->dump());
    else
        finish(request, 400, "application/json", nlohmann::json(answer.error()).dump());
}

std::vector<std::uint8_t> read_body(WebKitURISchemeRequest* request)
{
    std::vector<std::uint8_t> body;
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (!stream)
        return body;
    auto owned = GObjectPtr<GInputStream>::adopt(stream);
    std::uint8_t chunk[16384];
    for (;;) {
        const gssize got = g_input_stream_read(owned.get(), chunk, sizeof chunk, nullptr, nullptr);
        if (got <= 0)
            break;
        body.insert(body.end(), chunk, chunk + got);
    }
    return body;
}

void on_bridge_request(WebKitURISchemeRequest* request, gpointer data) noexcept
{
    auto& application = *static_cast<Application*>(data);
    const std::string method = webkit_uri_scheme_request_get_http_method(request)
        ? webkit_uri_scheme_request_get_http_method(request) : "GET";
    if (method == "OPTIONS") {
        finish(request, 204, "text/plain", {});
        return;
    }
    SoupMessageHeaders* soup_headers = webkit_uri_scheme_request_get_http_headers(request);
    BridgeRequest intake;
    intake.method = method;
    const char* path = webkit_uri_scheme_request_get_path(request);
    intake.path = path ? path : "";
    intake.header = [soup_headers](std::string_view name) -> std::optional<std::string> {
        if (!soup_headers)
            return std::nullopt;
        const char* value = soup_message_headers_get_one(soup_headers, std::string(name).c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    if (soup_headers) {
        SoupMessageHeadersIter iter;
        soup_message_headers_iter_init(&iter, soup_headers);
        const char *name = nullptr, *value = nullptr;
        while (soup_message_headers_iter_next(&iter, &name, &value))
            intake.all_headers[name] = value;
    }
    const auto body = read_body(request);
    intake.body = body;
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    intake.web_view_alive = view && application.window_for_view(view);

    auto call = read_bridge_request(intake);
    if (!call) {
        finish(request, call.error().status, "text/plain", call.error().text);
        return;
    }
    auto held = GObjectPtr<WebKitURISchemeRequest>::retain(request);
    Responder responder([held](Answer answer) {
        run_on_main([held, answer = std::move(answer)] { finish_with_answer(held.get(), answer); });
    });
    admit_and_route(application, std::move(*call), view, std::move(responder));
}

struct ReplyDeleter {
    void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};

// One per web view: its content manager's messages come from that view alone.
struct MessageCarrier {
    Application* application;
    WebKitWebView* view;
};

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) noexcept
{
    const auto& carrier = *static_cast<MessageCarrier*>(data);
    GCharPtr text(jsc_value_to_string(value));
    const char* uri = webkit_web_view_get_uri(carrier.view);
    auto call = read_bridge_message(text ? text.get() : "", uri ? uri : "");
    if (!call) {
        const std::string script = "console.error(" + nlohmann::json(call.error()).dump() + ");";
        webkit_web_view_evaluate_javascript(carrier.view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
        return TRUE;
    }
    std::shared_ptr<WebKitScriptMessageReply> held(webkit_script_message_reply_ref(reply), ReplyDeleter{});
    auto js_context = GObjectPtr<JSCContext>::retain(jsc_value_get_context(value));
    Responder responder([held, js_context](Answer answer) {
        run_on_main([held, js_context, answer = std::move(answer)] {
            const nlohmann::json envelope{{"ok", answer.has_value()},
                                          {"value", answer ? *answer : nlohmann::json(answer.error())}};
            auto result = GObjectPtr<JSCValue>::adopt(jsc_value_new_string(js_context.get(), envelope.dump().c_str()));
            webkit_script_message_reply_return_value(held.get(), result.get());
        });
    });
    admit_and_route(*carrier.application, std::move(*call), carrier.view, std::move(responder));
    return TRUE;
}

}  // namespace

std::string bridge_script_for(const Application& application)
{
    std::string script(scripts::bridge);
    if (const auto at = script.find(kKeyPlaceholder); at != std::string::npos)
        script.replace(at, kKeyPlaceholder.size(), application.invoke_key());
    return script;
}

void register_message_carrier(Application& application, WebKitUserContentManager* manager, WebKitWebView* view)
{
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kMessageHandlerName, nullptr);
    auto carrier = std::make_unique<MessageCarrier>(MessageCarrier{&application, view});
    const std::string signal = std::string("script-message-with-reply-received::") + kMessageHandlerName;
    g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_bridge_message), carrier.release(),
                          [](gpointer data, GClosure*) { std::unique_ptr<MessageCarrier>{static_cast<MessageCarrier*>(data)}; },
                          GConnectFlags{});
}

void register_bridge_scheme(Application& application)
{
    webkit_web_context_register_uri_scheme(application.web_context(), kBridgeScheme, on_bridge_request, &application,
                                           nullptr);
}

void admit_and_route(Application& application, PageCall call, WebKitWebView* view, Responder responder)
{
    if (call.invoke_key != application.invoke_key()) {
        std::fputs("bridge: dropped a page call whose invoke key is wrong\n", stderr);
        return;
    }
    const auto window = view ? application.window_for_view(view) : nullptr;
    if (!window) {
        responder.respond(std::unexpected(std::string("failed to acquire webview reference")));
        return;
    }
    // Each window holds one web view, which carries the window's label.
    const std::string webview_label = window->label();
    auto admission = access_control::admit_page_call(
        application.context().access_authority, call.command,
        [&window] {
            auto guard = window->lock();
            return window->label_locked();
        },
        webview_label, call.caller_address);

    Invocation invocation{
        .command = call.command,
        .payload = std::move(call.payload),
        .window_label = webview_label,
        .webview_label = webview_label,
        .headers = std::move(call.headers),
        .responder = std::move(responder),
        .grants = {},
    };
    if (auto* refusal = std::get_if<access_control::Refusal>(&admission)) {
        invocation.responder.respond(std::unexpected(refusal->text));
        return;
    }
    if (auto* route = std::get_if<access_control::RouteToGroup>(&admission)) {
        CommandGroup* group = application.group(route->group);
        if (!group) {
            invocation.responder.respond(std::unexpected(util::format("plugin {} not found", route->group)));
            return;
        }
        invocation.command = route->command;
        invocation.grants = std::move(route->grants);
        if (!group->handle(application, invocation))
            invocation.responder.respond(std::unexpected(util::format("Command {} not found", route->command)));
        return;
    }
    if (!application.handle_own_command(invocation))
        invocation.responder.respond(std::unexpected(util::format("Command {} not found", call.command)));
}

}  // namespace platform
