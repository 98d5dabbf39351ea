#pragma once
// The tokens of address-pattern texts ("https://*.example.com/:id"), shared by the reader of
// whole pattern texts and the reader of each part's own pattern.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace access_control::pattern {

enum class TokenType {
    open,            // {
    close,           // }
    regexp,          // (...)
    name,            // :name
    character,       // any other character
    escaped_char,    // \x
    other_modifier,  // ? or +
    asterisk,        // *
    end,
    invalid_char,  // a character that began a malformed token, in lenient reading
};

struct Token {
    TokenType type;
    std::size_t index;       // where the token begins in the text, in bytes
    std::string_view value;  // a view into the tokenized text
};

// Strict reading fails on the first malformed token; lenient reading (used for the whole
// pattern text, before its parts are known) turns its first character into invalid_char.
enum class TokenizePolicy { strict, lenient };

// Names are ASCII identifiers here; a non-ASCII letter ends a name.
std::expected<std::vector<Token>, std::string> tokenize(std::string_view text, TokenizePolicy policy);

}  // namespace access_control::pattern
