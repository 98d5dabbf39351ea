#pragma once
// Which targets the shell group's "open" hands to the desktop: a mail link, a telephone link
// or a web address, exactly as the pattern below says.

#include <expected>
#include <string>
#include <string_view>

namespace platform::groups {

inline constexpr std::string_view kOpenTargetPattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

// True when the whole target matches kOpenTargetPattern (ECMAScript rules). Matched by
// hand in one pass: the standard library's matcher recurses once per character and
// overflows the stack on a long target, which a page could send.
bool matches_open_pattern(std::string_view target);

// The validation error a page gets for a refused target.
std::expected<void, std::string> check_open_target(std::string_view target);

}  // namespace platform::groups
