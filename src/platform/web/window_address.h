#pragma once
// Where a window may go: the web (http, https), the application's own origin, or a path of
// the packaged pages, resolved against the base address. A javascript:, data:, file: or any
// other address is refused, never passed on or mistaken for a path.

#include <expected>
#include <string>
#include <string_view>

namespace platform {

// The application's own origin, as "scheme://host".
std::string own_origin();

// The address a window loads, or the refusal naming `address`. `base_address` is where
// paths resolve ("app://localhost" for the packaged pages); `own` is the own origin.
std::expected<std::string, std::string> window_start_address(std::string_view base_address, std::string_view own,
                                                             std::string_view address);

}  // namespace platform
