/*
 * Compiles a label glob into tokens and matches labels against it code point by code point. Both
 * the pattern and each label are decoded with the same lenient UTF-8 reader. compile turns "*",
 * "?" and bracket sets into tokens, and rejects reversed ranges and unclosed sets. matches returns
 * at once for a pattern that is only stars; otherwise it runs a walk that backtracks only to the
 * last star.
 */
#include "access/label_pattern.h"

#include "util/format.h"

namespace access_control {

namespace {

// Labels are UTF-8; a byte that begins no valid sequence is taken as it is.
std::u32string code_points(std::string_view text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte alone sets the length: 0xC0 to 0xDF gives two bytes, 0xE0 to 0xEF three,
        // 0xF0 and above four. Continuation bytes are not checked, and only their low six bits are
        // used.
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A sequence cut short by the end of the text falls back to a single byte.
        if (i + length > text.size())
            length = 1;
        // For "é", bytes C3 A9: 0xC3 & 0x1F is 0x03, and (0x03 << 6) | 0x29 gives U+00E9.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(c);
        i += length;
    }
    return out;
}

}  // namespace

std::expected<LabelPattern, std::string> LabelPattern::compile(std::string_view text)
{
    const std::u32string pattern = code_points(text);
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char32_t c = pattern[i];
        if (c == U'*') {
            // Adjacent stars fold into one token, so "a**b" compiles like "a*b", and "**" matches
            // everything just as "*" does.
            if (tokens.empty() || tokens.back().kind != Token::any_run)
                tokens.push_back({Token::any_run});
        } else if (c == U'?') {
            tokens.push_back({Token::any_one});
        } else if (c == U'[') {
            Token set{Token::set};
            std::size_t j = i + 1;
            if (j < pattern.size() && pattern[j] == U'!') {
                set.negated = true;
                ++j;
            }
            // A "]" right after the opening stands for itself.
            const std::size_t first = j;
            while (j < pattern.size() && (pattern[j] != U']' || j == first)) {
                // A "-" forms a range only between two members. In "[a-]" the "-" is a member
                // itself, because a "]" follows it.
                if (j + 2 < pattern.size() && pattern[j + 1] == U'-' && pattern[j + 2] != U']') {
                    if (pattern[j] > pattern[j + 2])
                        return std::unexpected(util::format("the label pattern \"{}\" has a reversed range", text));
                    set.ranges.push_back({pattern[j], pattern[j + 2]});
                    j += 3;
                } else {
                    set.ranges.push_back({pattern[j], pattern[j]});
                    ++j;
                }
            }
            // Running out of pattern before a closing "]" fails. "[]" counts as unclosed, since
            // its "]" is taken as a member.
            if (j >= pattern.size())
                return std::unexpected(util::format("the label pattern \"{}\" has an unclosed \"[\"", text));
            tokens.push_back(std::move(set));
            i = j;
        } else {
            // Backslash has no special meaning, so every other code point, "\" included, is a
            // literal.
            tokens.push_back({Token::literal, c});
        }
    }
    return LabelPattern(std::string(text), std::move(tokens));
}

LabelPattern::LabelPattern(std::string text, std::vector<Token> tokens)
    : text_(std::move(text)), tokens_(std::move(tokens))
{
    matches_everything_ = tokens_.size() == 1 && tokens_[0].kind == Token::any_run;
}

bool LabelPattern::token_matches(const Token& token, char32_t c)
{
    switch (token.kind) {
    case Token::literal: return token.code_point == c;
    case Token::any_one: return true;
    case Token::set: {
        bool in = false;
        for (const Range& range : token.ranges)
            in = in || (c >= range.first && c <= range.last);
        return in != token.negated;
    }
    // matches deals with star tokens before calling here, so a star never matches a single
    // character.
    case Token::any_run: break;
    }
    return false;
}

bool LabelPattern::matches(std::string_view label) const
{
    if (matches_everything_)
        return true;
    const std::u32string text = code_points(label);
    // The classic walk: on a mismatch, let the last "*" take one more character.
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t star = std::u32string::npos;
    std::size_t star_text = 0;
    while (t < text.size()) {
        if (p < tokens_.size() && tokens_[p].kind == Token::any_run) {
            star = p++;
            star_text = t;
        } else if (p < tokens_.size() && token_matches(tokens_[p], text[t])) {
            ++p;
            ++t;
        } else if (star != std::u32string::npos) {
            // For "a*b" on "axb": after "a", the star is noted at text position 1. "x" fails
            // against "b", so the star takes "x", and "b" then matches at position 2.
            p = star + 1;
            t = ++star_text;
        } else {
            return false;
        }
    }
    // Stars left over once the label is used up match nothing, so "ab*" accepts "ab". An empty
    // pattern accepts only "".
    while (p < tokens_.size() && tokens_[p].kind == Token::any_run)
        ++p;
    return p == tokens_.size();
}

}  // namespace access_control
