#pragma once
// One part of an address pattern ("*.example.com", "/books/:id", "443"), compiled once and
// then tested against the same part of many addresses.
//
// Fixed text, "*" (any text), ":name" (one segment: text without the part's delimiter),
// "{...}" groups and the modifiers "?", "*" and "+" are understood. Regular-expression
// groups are refused when compiled, except "(.*)" and the segment form, which equal "*"
// and ":name": matching without a regular-expression engine keeps a test within a few
// comparisons, and no pattern of this program needs one.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace access_control::pattern {

// Turns a fixed piece of pattern text into the form addresses take (escaping, lower case).
using Encoder = std::function<std::expected<std::string, std::string>(std::string_view)>;

struct ComponentOptions {
    char delimiter = '\0';  // what one ":name" segment never holds; '\0' for none
    char prefix = '\0';     // a character before a group that joins the group; '\0' for none
};

inline constexpr ComponentOptions kDefaultOptions{};
inline constexpr ComponentOptions kHostnameOptions{'.', '\0'};
inline constexpr ComponentOptions kPathnameOptions{'/', '/'};

enum class Modifier { none, optional, zero_or_more, one_or_more };
enum class PieceType { fixed_text, segment_wildcard, full_wildcard };

struct Piece {
    PieceType type = PieceType::fixed_text;
    std::string value;  // the fixed text
    Modifier modifier = Modifier::none;
    std::string prefix;
    std::string suffix;
};

class Component {
public:
    static std::expected<Component, std::string> compile(std::string_view pattern, const Encoder& encode,
                                                         ComponentOptions options);

    bool matches(std::string_view value) const;
    const std::vector<Piece>& parts() const { return parts_; }

private:
    enum class Shape { any, exact, any_then_suffix, general };

    // The states of one test already found not to match, one byte per (part, position):
    // the walk never tries a state twice, so several wildcards cost polynomial time, not
    // exponential.
    struct Failures {
        std::size_t width;
        std::vector<std::uint8_t> seen;
        std::uint8_t& at(std::size_t part, std::size_t position) { return seen[part * width + position]; }
    };
    static constexpr std::uint8_t kFromFailed = 1;
    static constexpr std::uint8_t kBodyFailed = 2;

    Component(std::vector<Piece> parts, ComponentOptions options);
    bool match_from(std::size_t part, std::string_view value, std::size_t position, Failures& failures) const;
    bool walk_from(std::size_t part, std::string_view value, std::size_t position, Failures& failures) const;
    bool match_body(std::size_t part, std::string_view value, std::size_t start, bool repeat, Failures& failures) const;

    std::vector<Piece> parts_;
    ComponentOptions options_;
    Shape shape_ = Shape::general;
};

}  // namespace access_control::pattern
