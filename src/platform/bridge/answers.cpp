/*
 * Encodes every answer the bridge sends back to a page. A request on the custom scheme is finished
 * as an in-memory response that carries a cached header set allowing any origin. A user message is
 * replied to with a JSON envelope sent as a string variant. finish_with_answer picks 200 or 400
 * and hands JSON text to finish_request, while both reply helpers build an envelope and pass it
 * through reply. The header cache is static state shared by all requests.
 */
#include "platform/bridge/answers.h"

#include <map>
#include <memory>

#include <libsoup/soup.h>

#include "platform/bridge/message_names.h"
#include "platform/bridge/page_json.h"
#include "platform/gobject_ptr.h"

namespace platform {
namespace {

struct SoupHeadersDeleter {
    void operator()(SoupMessageHeaders* headers) const { soup_message_headers_unref(headers); }
};
using SoupHeadersPtr = std::unique_ptr<SoupMessageHeaders, SoupHeadersDeleter>;

// The headers of every answer of one content type, made once: the engine only reads them.
SoupMessageHeaders* answer_headers(std::string_view content_type)
{
    // The transparent comparator lets a string_view find an entry without building a string.
    // Entries are kept for the life of the process, and SoupHeadersDeleter unrefs each one at
    // exit.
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

void reply(WebKitUserMessage* message, const nlohmann::json& envelope)
{
    webkit_user_message_send_reply(
        message, webkit_user_message_new(kAnswerMessageName, g_variant_new_string(page_json_text(envelope).c_str())));
}

}  // namespace

void finish_request(WebKitURISchemeRequest* request, unsigned status, std::string_view content_type, std::string body)
{
    // The size is taken before the move below empties `body`.
    const auto size = static_cast<gint64>(body.size());
    // The body goes to the heap and GBytes borrows its buffer without copying. The free function
    // deletes the string when the last reference to the bytes is gone, and release() runs only
    // after GBytes has taken it, so there is one owner at a time.
    auto owned = std::make_unique<std::string>(std::move(body));
    GBytesPtr bytes(g_bytes_new_with_free_func(
        owned->data(), owned->size(),
        [](gpointer text) { std::unique_ptr<std::string>{static_cast<std::string*>(text)}; }, owned.get()));
    owned.release();
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), std::string(content_type).c_str());
    // The response takes a reference of its own.
    webkit_uri_scheme_response_set_http_headers(response.get(), soup_message_headers_ref(answer_headers(content_type)));
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_with_answer(WebKitURISchemeRequest* request, const Answer& answer)
{
    // The error text is turned into JSON like a value, so the page reads either result as JSON,
    // with only the status telling the two apart.
    if (answer)
        finish_request(request, 200, "application/json", page_json_text(*answer));
    else
        finish_request(request, 400, "application/json", page_json_text(answer.error()));
}

void finish_unanswered(WebKitURISchemeRequest* request)
{
    // A cancelled error: the page sees a failed load with no status and no body.
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "no answer"));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

void reply_with_answer(WebKitUserMessage* message, const Answer& answer)
{
    // Both fields are always present. For example, the error "plugin x not found" becomes {"ok":
    // false, "value": "plugin x not found"}.
    reply(message, {{"ok", answer.has_value()}, {"value", answer ? *answer : nlohmann::json(answer.error())}});
}

void reply_with_log(WebKitUserMessage* message, const std::string& text)
{
    reply(message, {{"log", text}});
}

}  // namespace platform
