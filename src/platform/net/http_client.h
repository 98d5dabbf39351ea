#pragma once
// One-shot HTTP GETs on libcurl whose bodies go to disk as they arrive. A small fixed set
// of engine threads drives every transfer, so slow servers cost a socket each, not a
// thread, and no single core has to receive and write every download. How many run at
// once is bounded only by the descriptors the process has free: a slow server holds its
// own transfers up, never another's.

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/when_complete/unnamed_file.h"

namespace platform {

// The whole body of a 2xx answer in a file of the folder that has no name yet, or the
// failure worded as users see it:
//   "builder error: relative URL without a base"
//   "builder error for url (ftp://host/a.pdf): URL scheme is not allowed"
//   "error sending request for url (…): <cause>"
//   "error following redirect for url (…): too many redirects"
//   "HTTP status client error (404 Not Found) for url (…)"
//   "request or response body error: <cause>"
//   the file system's text when the file cannot be made or written:
//   "No space left on device (os error 28)"
using HttpFileOutcome = std::expected<UnnamedFile, std::string>;
using HttpFileDone = std::move_only_function<void(HttpFileOutcome)>;

// Transfers that may wait for descriptors; past that, one more fails at once with this text.
inline constexpr std::size_t kMaxTransfersWaiting = 1024;
inline constexpr std::string_view kTooManyTransfersWaitingText =
    "too many downloads are waiting (1024); this one was not started, try it again later";

// A transfer that moves fewer than `bytes_per_second` for `seconds` in a row (waiting for
// the answer included) is given up, so that a server that trickles or stalls does not hold
// a socket and a file for ever. libcurl's measure: the average over its last few seconds.
struct LowSpeedFloor {
    long bytes_per_second;
    long seconds;
};
// 1 KiB/s still brings a 1 MiB document in a quarter of an hour, far slower than any link
// a user waits on; a minute lets a server think (a document made on request) or a link
// drop out for a while without losing the download.
inline constexpr LowSpeedFloor kLowSpeedFloor{1024, 60};

// Descriptors a transfer holds at most: its socket, its file, and the resolver's pair while
// a host name is looked up.
inline constexpr std::size_t kDescriptorsPerTransfer = 3;

// Descriptors transfers leave to the rest of the program (windows, their web processes,
// the engine's own downloads) under a limit of `limit`: a quarter, within [128, 1024].
std::size_t descriptors_kept_back(std::size_t limit);

// Fetches `url_text` with one GET: Accept "*/*" and no header of our own (no User-Agent,
// no Accept-Encoding, no cookies), http and https only, at most nine redirects followed,
// proxies from the environment (see proxy_settings.h), the system's CA store, a
// connection of its own that is never reused. Gives up on a connection not made in 30 s
// or a transfer below `floor`; there is no overall limit and no size limit. A failure
// for the floor reads "… Operation too slow. Less than 1024 bytes/sec transferred the last
// 60 seconds".
//
// Each piece of a 2xx body is written as it arrives into an UnnamedFile of `folder`,
// made when the body starts. Any failure drops that file: nothing is left behind.
//
// Returns at once. `done` is called exactly once: at once on the caller's thread when the
// URL is refused or too many transfers wait, else on an engine thread, where it must hand
// its work on quickly.
// A transfer starts at once while the process has descriptors free beyond those kept back
// (kDescriptorsPerTransfer each); when it has not, transfers wait in the order asked for
// until others end or descriptors come free.
//
// `cookies` (none for a plain download) go with the request and with each redirect where
// their domain, path and secure flag allow, one cookie per line in the Netscape cookie-file
// form: a body the web view began is fetched with the web view's own login.
using HttpCookieLines = std::vector<std::string>;
void http_download(std::string url_text, std::string folder, HttpFileDone done, HttpCookieLines cookies = {},
                   LowSpeedFloor floor = kLowSpeedFloor);

// How the client reads a URL text before any request: the normalised absolute http(s)
// address it will request, or the builder error above.
std::expected<std::string, std::string> http_request_url(std::string_view url_text);

// Where a redirect's Location leads, resolved against the address that answered it: the
// normalised absolute http(s) address, or why it cannot be followed.
std::expected<std::string, std::string> http_redirect_target(const std::string& from, std::string_view location);

}  // namespace platform
