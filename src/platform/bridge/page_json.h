#pragma once
// Parsing the JSON a page sends (a request body or a whole message) with its depth bounded
// before anything walks it: what is nested deeper is refused as a text that does not parse.
// And writing the JSON a page receives, always as valid UTF-8.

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

// The JSON text of a value going to a page. Never throws on text: bytes of a string that are
// not UTF-8 (a server's, a file name's, a C library's) are written as U+FFFD.
std::string page_json_text(const nlohmann::json& value);

}  // namespace platform
