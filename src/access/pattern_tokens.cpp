/*
 * Breaks a pattern text into tokens in one left-to-right pass. Each branch recognizes one token
 * from its first byte, records it with its byte offset and a view into the text, and moves i past
 * it. Escapes and other characters take whole UTF-8 code points, and "(...)" groups are checked by
 * regexp_end. A malformed token ends the pass in strict reading, or becomes one invalid character
 * in lenient reading. The list always ends with an end token.
 */
#include "access/pattern_tokens.h"

#include "util/format.h"

namespace access_control::pattern {

namespace {

std::size_t code_point_length(std::string_view text, std::size_t index)
{
    const auto lead = static_cast<unsigned char>(text[index]);
    // The length comes from the lead byte alone: 0xC0 to 0xDF gives 2, 0xE0 to 0xEF gives 3, and
    // 0xF0 and up gives 4. A stray continuation byte counts as 1. The result is clipped so that a
    // code point cut off at the end never reads past the text.
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return std::min(length, text.size() - index);
}

bool is_name_start(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
}

bool is_name_part(char c)
{
    return is_name_start(c) || (c >= '0' && c <= '9');
}

// Where a regular-expression group that opens at `open` ends (one past its ")"), or an
// error text.
std::expected<std::size_t, std::string> regexp_end(std::string_view text, std::size_t open)
{
    // depth counts open parentheses, and escapes jump two bytes so that "\)" never closes the
    // group. A nested "(" must be a non-capturing "(?". For example, "(a(?:b)c)" opened at 0
    // returns 9.
    int depth = 1;
    std::size_t p = open + 1;
    while (p < text.size()) {
        const char c = text[p];
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::unexpected(std::string("a non-ASCII character in a regular expression group"));
        if (p == open + 1 && c == '?')
            return std::unexpected(std::string("a regular expression group that begins with \"?\""));
        if (c == '\\') {
            if (p + 1 == text.size() || static_cast<unsigned char>(text[p + 1]) >= 0x80)
                return std::unexpected(std::string("a malformed escape in a regular expression group"));
            p += 2;
            continue;
        }
        if (c == ')') {
            if (--depth == 0) {
                ++p;
                break;
            }
        } else if (c == '(') {
            ++depth;
            if (p + 1 == text.size() || text[p + 1] != '?')
                return std::unexpected(std::string("a capturing group inside a regular expression group"));
        }
        ++p;
    }
    if (depth != 0)
        return std::unexpected(std::string("an unclosed regular expression group"));
    // p - open - 2 is the length between the parentheses, so "()" is refused.
    if (p - open - 2 == 0)
        return std::unexpected(std::string("an empty regular expression group"));
    return p;
}

}  // namespace

std::expected<std::vector<Token>, std::string> tokenize(std::string_view text, TokenizePolicy policy)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    // A token's index is i before i moves to next, while its value can be narrower than its span:
    // a name drops its ":" and an escape its "\".
    const auto add = [&](TokenType type, std::size_t next, std::size_t value_start, std::size_t value_length) {
        tokens.push_back({type, i, text.substr(value_start, value_length)});
        i = next;
    };
    // A malformed token: fatal in strict reading, one invalid character otherwise.
    const auto malformed = [&]() -> bool {
        if (policy == TokenizePolicy::strict)
            return false;
        add(TokenType::invalid_char, i + 1, i, 1);
        return true;
    };

    while (i < text.size()) {
        const char c = text[i];
        if (c == '*') {
            add(TokenType::asterisk, i + 1, i, 1);
        } else if (c == '+' || c == '?') {
            add(TokenType::other_modifier, i + 1, i, 1);
        } else if (c == '\\') {
            if (i + 1 == text.size()) {
                if (!malformed())
                    return std::unexpected(util::format("a \"\\\" at the end of \"{}\"", text));
                continue;
            }
            const auto length = code_point_length(text, i + 1);
            add(TokenType::escaped_char, i + 1 + length, i + 1, length);
        } else if (c == '{') {
            add(TokenType::open, i + 1, i, 1);
        } else if (c == '}') {
            add(TokenType::close, i + 1, i, 1);
        } else if (c == ':') {
            std::size_t end = i + 1;
            // A name needs a name-start letter first and then runs over name-part characters. end
            // == i + 1 means there is no name, as for ":1" or ":/".
            if (end < text.size() && is_name_start(text[end]))
                while (++end < text.size() && is_name_part(text[end])) {}
            if (end == i + 1) {
                if (!malformed())
                    return std::unexpected(util::format("a \":\" without a name at {} in \"{}\"", i, text));
                continue;
            }
            add(TokenType::name, end, i + 1, end - i - 1);
        } else if (c == '(') {
            auto end = regexp_end(text, i);
            if (!end) {
                if (!malformed())
                    return std::unexpected(util::format("{} at {} in \"{}\"", end.error(), i, text));
                continue;
            }
            // The value excludes both parentheses: end - i - 2 bytes from i + 1, so "(a(?:b)c)"
            // gives "a(?:b)c".
            add(TokenType::regexp, *end, i + 1, *end - i - 2);
        } else {
            const auto length = code_point_length(text, i);
            add(TokenType::character, i + length, i, length);
        }
    }
    // The end token sits at text.size() with an empty value. InitParser's token_at relies on it
    // being last.
    tokens.push_back({TokenType::end, text.size(), {}});
    return tokens;
}

}  // namespace access_control::pattern
