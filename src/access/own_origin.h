#pragma once
// The application's own origin: the scheme and host under which the embedded pages are
// served. A caller is local exactly when its address has this scheme and this host; an
// http or https address never is, whatever its host.

#include <string_view>

namespace access_control {

inline constexpr std::string_view kOwnScheme = "app";
inline constexpr std::string_view kOwnHost = "localhost";
inline constexpr std::string_view kOwnOrigin = "app://localhost";

}  // namespace access_control
