#pragma once
// Parsing the JSON a page sends (a request body or a whole message) with its depth bounded
// before anything walks it: what is nested deeper is refused as a text that does not parse.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

inline constexpr std::size_t kPageJsonDepthLimit = 128;

// The value, or the parser's error text; a text nested deeper than the limit gives
// "recursion limit exceeded at line L column C", at the first bracket too many.
std::expected<nlohmann::json, std::string> parse_page_json(std::string_view text);

}  // namespace platform
