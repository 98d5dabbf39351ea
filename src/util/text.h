#pragma once
// Percent-decoding and UTF-8 checks shared by address parsing, asset keys, bridge command
// names and file names.

#include <string>
#include <string_view>

namespace util {

// "%41" becomes "A"; a "%" not followed by two hexadecimal digits stays as it is.
std::string percent_decode(std::string_view text);

// Percent-decoded, then as UTF-8 with invalid bytes replaced (U+FFFD): a URL path read as text.
std::string percent_decode_lossy(std::string_view text);

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8, each maximal invalid subpart replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The bytes as UTF-8 for a URL: each byte that is not part of a valid sequence written as
// "%XX", the way a browser writes such bytes of an address.
std::string utf8_percent_escaped(std::string_view bytes);

// The longest start of `bytes` that holds at most `limit` bytes and does not end inside a
// UTF-8 sequence (the cut falls before a lead byte, never before a continuation byte).
std::string_view utf8_prefix(std::string_view bytes, std::size_t limit);

}  // namespace util
