#pragma once
// The wording of an HTTP status that ends a download.

#include <string>
#include <string_view>

namespace platform {

// "HTTP status client error (404 Not Found) for url (…)"; 5xx reads "server error".
std::string http_status_error_text(long status, std::string_view url);

}  // namespace platform
