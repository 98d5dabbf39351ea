#pragma once
// The request carrier: a page call as a POST request on the bridge's URI scheme, answered
// as that request's response.

#include <glib.h>
#include <webkit2/webkit2.h>

namespace platform {

// The scheme's handler; `host` is the bridge's host the scheme was registered with.
void on_bridge_request(WebKitURISchemeRequest* request, gpointer host) noexcept;

}  // namespace platform
