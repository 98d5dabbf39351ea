#pragma once
// Answers on both carriers: a request finished as a response with the bridge's headers, and
// a message replied to with an envelope. The one place that encodes what a page receives.

#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "platform/runtime/invocation.h"

namespace platform {

// Finishes `request` as a response of `status` with `body`; any page origin may read it.
void finish_request(WebKitURISchemeRequest* request, unsigned status, std::string_view content_type, std::string body);

// An answer on the request carrier: 200 with the value, or 400 with the error text, as JSON.
void finish_with_answer(WebKitURISchemeRequest* request, const Answer& answer);

// Finishes a request that gets no answer, as a failed load without status or text: the
// engine releases a request only once it is finished.
void finish_unanswered(WebKitURISchemeRequest* request);

// An answer on the message carrier: {"ok": bool, "value": the value or the error text}.
void reply_with_answer(WebKitUserMessage* message, const Answer& answer);

// A text for the posting document's console, for a message that holds no call.
void reply_with_log(WebKitUserMessage* message, const std::string& text);

}  // namespace platform
