/*
 * Serves the bridge's URI scheme. Each request is read into a page call, checked, and handed to
 * admission with a responder that finishes the request on the main thread. PendingRequest finishes
 * the request with the answer, or as unanswered once every copy of the responder is gone. An
 * exception that escapes becomes a 500 response.
 */
#include "platform/bridge/request_carrier.h"

#include <cstdio>
#include <map>
#include <memory>

#include <libsoup/soup.h>

#include "platform/bridge/admission_handoff.h"
#include "platform/bridge/answers.h"
#include "platform/bridge/bridge_host.h"
#include "platform/bridge/bridge_intake.h"
#include "platform/gobject_ptr.h"
#include "platform/runtime/guard.h"
#include "platform/runtime/main_loop.h"
#include "util/text.h"

namespace platform {
namespace {

// Reads the body in 16 KiB chunks until the end of the stream or an error; an error just ends the
// body where it stopped.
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

// What intake reads of `request`: headers and body only when it asks for them.
BridgeRequest intake_of(BridgeHost& host, WebKitURISchemeRequest* request, std::string_view method, WebKitWebView* view)
{
    BridgeRequest intake;
    intake.method = method;
    const char* path = webkit_uri_scheme_request_get_path(request);
    intake.path = path ? path : "";
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    // Looks a header up on demand; a request with no header set, or without that header, gives
    // nothing.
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
        // A header name that repeats keeps only its last value.
        while (soup_message_headers_iter_next(&iter, &name, &value))
            all[name] = value;
        return all;
    };
    intake.invoke_key = host.invoke_key;
    intake.body = [request] { return read_body(request); };
    // A request with no view, or whose view the window set no longer knows, is not alive.
    intake.web_view_alive = view && host.windows.window_for_view(view);
    return intake;
}

// The request a call came by, finished with the call's answer on the main thread. A call
// dropped once it was handed on (the same call again, or a handler that let its responder
// go) still has its request finished, as unanswered.
class PendingRequest {
public:
    explicit PendingRequest(WebKitURISchemeRequest* request)
        : request_(GObjectPtr<WebKitURISchemeRequest>::retain(request))
    {
    }
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;
    // answer() moves request_ out, so an answered request is not finished a second time here.
    ~PendingRequest()
    {
        if (request_)
            run_on_main([request = std::move(request_)] { finish_unanswered(request.get()); });
    }
    void answer(Answer answer)
    {
        run_on_main(
            [request = std::move(request_), answer = std::move(answer)] { finish_with_answer(request.get(), answer); });
    }

private:
    GObjectPtr<WebKitURISchemeRequest> request_;
};

Responder responder_for(WebKitURISchemeRequest* request)
{
    // The responder is shared, so its copies all finish one PendingRequest.
    auto pending = std::make_shared<PendingRequest>(request);
    return Responder([pending](Answer answer) { pending->answer(std::move(answer)); });
}

void take_request(BridgeHost& host, WebKitURISchemeRequest* request)
{
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const std::string_view verb = method ? method : "GET";
    // Preflight requests get an empty 204 before any reading or key check.
    if (verb == "OPTIONS") {
        finish_request(request, 204, "text/plain", {});
        return;
    }
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    auto call = read_bridge_request(intake_of(host, request, verb, view));
    // An error marked unanswered gets no status and no text response.
    if (!call && call.error().unanswered) {
        // A wrong invoke key: dropped unanswered, with its one line on stderr.
        std::fprintf(stderr, "%s\n", call.error().text.c_str());
        finish_unanswered(request);
        return;
    }
    if (!call) {
        // The error text is made valid UTF-8 before it becomes the body.
        finish_request(request, call.error().status, "text/plain", util::utf8_lossy(call.error().text));
        return;
    }
    hand_to_admission(host, std::move(*call), view, responder_for(request), Carrier::request);
}

}  // namespace

void on_bridge_request(WebKitURISchemeRequest* request, gpointer host) noexcept
{
    const auto escaped = run_guarded("bridge: request carrier",
                                     [&] { take_request(*static_cast<BridgeHost*>(host), request); });
    // Finishing with 500 is itself guarded, so a failure while sending it does not leave this
    // noexcept handler.
    if (escaped)
        run_guarded("bridge: request carrier", [&] { finish_request(request, 500, "text/plain", *escaped); });
}

}  // namespace platform
