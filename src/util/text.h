#pragma once
// Percent-decoding, UTF-8 checks and ASCII comparisons without case, shared by address
// parsing, asset keys, bridge command names, header lines and file names.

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

// Whether `text` starts / ends with `affix`, ASCII letters compared without regard to case
// (schemes, header names, file extensions); other bytes must be equal.
bool starts_with_ascii_no_case(std::string_view text, std::string_view affix);
bool ends_with_ascii_no_case(std::string_view text, std::string_view affix);

}  // namespace util
