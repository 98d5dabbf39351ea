#pragma once
// A glob over window and web-view labels: "*" any text, "?" any one character, "[a-z]" and
// "[!0-9]" a character in (or not in) a set; every other character stands for itself.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace access_control {

class LabelPattern {
public:
    static std::expected<LabelPattern, std::string> compile(std::string_view text);

    const std::string& text() const { return text_; }
    bool matches(std::string_view label) const;

private:
    struct Range {
        char32_t first;
        char32_t last;
    };
    struct Token {
        enum Kind { literal, any_one, any_run, set } kind;
        char32_t code_point = 0;      // literal
        std::vector<Range> ranges{};  // set
        bool negated = false;         // set
    };

    LabelPattern(std::string text, std::vector<Token> tokens);
    static bool token_matches(const Token& token, char32_t c);

    std::string text_;
    std::vector<Token> tokens_;
    bool matches_everything_ = false;
};

}  // namespace access_control
