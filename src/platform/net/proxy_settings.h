#pragma once
// Which proxy a request goes through, from the environment as every user's tools read it.

#include <string>
#include <string_view>

namespace platform {

// The proxy for a request with this (lower-case) scheme: <scheme>_proxy, then
// <SCHEME>_PROXY, then all_proxy, then ALL_PROXY; the first one set and not empty wins.
// Empty: no proxy. Upper-case HTTP_PROXY counts too: the HTTP client leaves it out only
// to protect CGI programs, whose requests may carry a "Proxy:" header, and this is none.
std::string proxy_for_scheme(std::string_view scheme);

// The hosts that go direct: no_proxy, else NO_PROXY; empty when neither is set.
std::string hosts_without_proxy();

}  // namespace platform
