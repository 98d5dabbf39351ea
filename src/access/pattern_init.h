#pragma once
// Splits a whole address-pattern text ("https://*.example.com/*") into the pattern texts
// of its eight parts, as the URL Pattern standard's constructor string is read.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace access_control::pattern {

// A part the text does not mention stays absent.
struct PatternInit {
    std::optional<std::string> protocol;
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> hostname;
    std::optional<std::string> port;
    std::optional<std::string> pathname;
    std::optional<std::string> search;
    std::optional<std::string> hash;
};

std::expected<PatternInit, std::string> parse_pattern_text(std::string_view text);

}  // namespace access_control::pattern
