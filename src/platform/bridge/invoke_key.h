#pragma once

#include <expected>
#include <string>

namespace platform {

// The per-process secret that marks calls from documents the bridge prepared.
// 16 random bytes written as 20 characters of Z85. Never logged, never shown.
std::expected<std::string, std::string> make_invoke_key();

}  // namespace platform
