#pragma once
// The web context every web view of the application shares, with its browsing data kept in
// the identifier's folder so the site's login outlives the process, and its web processes in
// the engine's sandbox wherever that can start (else one line on stderr says why not).

#include <initializer_list>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "platform/gobject_ptr.h"

namespace platform {

// The folders the browsing data lives in: the identifier inside the XDG data and cache homes.
std::string web_data_folder(std::string_view identifier);
std::string web_cache_folder(std::string_view identifier);

// `own_schemes` are the schemes the application serves itself: secure, and open to CORS.
GObjectPtr<WebKitWebContext> make_web_context(std::string_view identifier,
                                              std::initializer_list<std::string_view> own_schemes);

}  // namespace platform
