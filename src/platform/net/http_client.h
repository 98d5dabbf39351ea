#pragma once
// One-shot HTTP GETs on libcurl, all driven by one engine thread so that any number of
// slow transfers progress together without holding a worker thread each.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "platform/net/byte_buffer.h"

namespace platform {

using HttpBody = ByteBuffer;

// The whole body of a 2xx answer, or the failure worded as users see it:
//   "builder error: relative URL without a base"
//   "builder error for url (ftp://host/a.pdf): URL scheme is not allowed"
//   "error sending request for url (…): <cause>"
//   "error following redirect for url (…): too many redirects"
//   "HTTP status client error (404 Not Found) for url (…)"
//   "request or response body error: <cause>"
using HttpOutcome = std::expected<HttpBody, std::string>;
using HttpDone = std::function<void(HttpOutcome)>;

// A body larger than this fails as a body error before it is held.
inline constexpr std::uint64_t kMaxHttpBody = std::uint64_t{2} << 30;

// Fetches `url_text` with one GET: Accept "*/*" and no header of our own (no User-Agent,
// no Accept-Encoding, no cookies), http and https only, at most nine redirects followed,
// proxies from the environment, the system's CA store, a connection of its own that is
// never reused. Gives up on a connection not made in 30 s or a transfer with no byte for
// 60 s; there is no overall limit.
//
// Returns at once. `done` is called exactly once, on the HTTP engine's thread: it must
// hand its work on quickly (a blocking `done` would stall every other transfer).
void http_get(std::string url_text, HttpDone done);

// How the client reads a URL text before any request: the normalised absolute http(s)
// address it will request, or the builder error above.
std::expected<std::string, std::string> http_request_url(std::string_view url_text);

}  // namespace platform
