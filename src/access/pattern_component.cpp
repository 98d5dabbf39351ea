/*
 * Compiles one part of an address pattern into a list of pieces and matches values against it.
 * Component::compile tokenizes the text, and PieceParser reads the tokens into fixed-text and
 * wildcard pieces, encoding each fixed text with the caller's Encoder. Only "*", ".*" and the
 * part's own segment expression are accepted as wildcards. The constructor spots three simple
 * shapes that are tested directly. The general case goes through match_from, walk_from and
 * match_body, which share a table of failure flags so that no state is worked out twice.
 */
#include "access/pattern_component.h"

#include <algorithm>
#include <limits>

#include "access/pattern_tokens.h"
#include "util/format.h"

namespace access_control::pattern {

namespace {

// Backslash-escapes regular-expression metacharacters. With delimiter "/", the segment expression
// becomes [^\/]+?, which is the only custom expression a wildcard may carry besides ".*".
std::string regexp_escaped(char c)
{
    static constexpr std::string_view kSpecial = ".+*?^${}()[]|/\\";
    std::string out;
    if (kSpecial.find(c) != std::string_view::npos)
        out += '\\';
    out += c;
    return out;
}

// Reads one part's pattern text into its list of parts, as the URL Pattern standard's
// pattern parser does.
class PieceParser {
public:
    PieceParser(std::vector<Token> tokens, const Encoder& encode, ComponentOptions options)
        : tokens_(std::move(tokens)), encode_(encode), options_(options)
    {
        segment_regexp_ = "[^";
        if (options.delimiter != '\0')
            segment_regexp_ += regexp_escaped(options.delimiter);
        segment_regexp_ += "]+?";
    }

    std::expected<std::vector<Piece>, std::string> parse()
    {
        // Each turn reads, in this order, an optional character, an optional name and an optional
        // regexp or "*". So "/:id" yields prefix "/" with the name id.
        while (index_ < tokens_.size()) {
            const Token* character = try_consume(TokenType::character);
            const Token* name = try_consume(TokenType::name);
            const Token* wildcard = try_consume_regexp_or_wildcard(name);
            if (name || wildcard) {
                std::string prefix = character ? std::string(character->value) : std::string();
                // A character in front of a name or wildcard stays its prefix only when it is the
                // part's prefix character. Any other character joins the pending fixed text.
                if (!prefix.empty() && (options_.prefix == '\0' || prefix != std::string(1, options_.prefix))) {
                    pending_ += prefix;
                    prefix.clear();
                }
                if (auto added = flush_pending(); !added)
                    return std::unexpected(added.error());
                const Token* modifier = try_consume_modifier();
                if (auto added = add_part(prefix, name, wildcard, "", modifier); !added)
                    return std::unexpected(added.error());
                continue;
            }
            // A character with no name or wildcard after it, or an escaped character, is plain
            // text and waits in pending_ until a piece has to be made.
            const Token* fixed = character ? character : try_consume(TokenType::escaped_char);
            if (fixed) {
                pending_ += fixed->value;
                continue;
            }
            // A "{...}" group reads prefix text, an optional name or wildcard and suffix text. It
            // then needs "}" and may take a modifier, as in "{/:id}?".
            if (try_consume(TokenType::open)) {
                const std::string prefix = consume_text();
                const Token* group_name = try_consume(TokenType::name);
                const Token* group_wildcard = try_consume_regexp_or_wildcard(group_name);
                const std::string suffix = consume_text();
                if (!try_consume(TokenType::close))
                    return std::unexpected(std::string("a \"{\" without its \"}\""));
                const Token* modifier = try_consume_modifier();
                if (auto added = add_part(prefix, group_name, group_wildcard, suffix, modifier); !added)
                    return std::unexpected(added.error());
                continue;
            }
            // Anything else must end the text: pending text is flushed and only the end token is
            // accepted. Any other token, such as a stray "}", is an error.
            if (auto added = flush_pending(); !added)
                return std::unexpected(added.error());
            if (!try_consume(TokenType::end))
                return std::unexpected(util::format("an unexpected \"{}\"", tokens_[index_].value));
        }
        return std::move(parts_);
    }

private:
    const Token* try_consume(TokenType type)
    {
        if (index_ >= tokens_.size() || tokens_[index_].type != type)
            return nullptr;
        return &tokens_[index_++];
    }

    const Token* try_consume_modifier()
    {
        if (const Token* token = try_consume(TokenType::other_modifier))
            return token;
        return try_consume(TokenType::asterisk);
    }

    // After a name, "*" is not taken as a wildcard, so ":id*" reads as the name id with a
    // zero-or-more modifier.
    const Token* try_consume_regexp_or_wildcard(const Token* name)
    {
        const Token* token = try_consume(TokenType::regexp);
        if (!name && !token)
            token = try_consume(TokenType::asterisk);
        return token;
    }

    std::string consume_text()
    {
        std::string text;
        while (true) {
            const Token* token = try_consume(TokenType::character);
            if (!token)
                token = try_consume(TokenType::escaped_char);
            if (!token)
                return text;
            text += token->value;
        }
    }

    std::expected<void, std::string> flush_pending()
    {
        if (pending_.empty())
            return {};
        // Raw text is encoded only here, as one piece, so neighbouring characters and plain groups
        // are encoded together.
        auto encoded = encode_(pending_);
        if (!encoded)
            return std::unexpected(encoded.error());
        pending_.clear();
        parts_.push_back({PieceType::fixed_text, std::move(*encoded), Modifier::none, {}, {}});
        return {};
    }

    std::expected<void, std::string> add_part(const std::string& prefix, const Token* name, const Token* wildcard,
                                              const std::string& suffix, const Token* modifier_token)
    {
        Modifier modifier = Modifier::none;
        if (modifier_token) {
            // Any modifier value other than "?" and "*" is read as one-or-more.
            modifier = modifier_token->value == "?"   ? Modifier::optional
                       : modifier_token->value == "*" ? Modifier::zero_or_more
                                                      : Modifier::one_or_more;
        }
        // A plain group is only text and merges with the pending text around it, so "a{b}c"
        // becomes the single fixed piece "abc".
        if (!name && !wildcard && modifier == Modifier::none) {
            pending_ += prefix;
            return {};
        }
        if (auto flushed = flush_pending(); !flushed)
            return flushed;
        // A text-only group with a modifier, such as "{abc}?", becomes one fixed piece that
        // carries the modifier; an empty "{}?" adds nothing.
        if (!name && !wildcard) {
            if (prefix.empty())
                return {};
            auto encoded = encode_(prefix);
            if (!encoded)
                return std::unexpected(encoded.error());
            parts_.push_back({PieceType::fixed_text, std::move(*encoded), modifier, {}, {}});
            return {};
        }
        // A bare name is a segment wildcard, and "*" or "(.*)" is a full wildcard. A regexp equal
        // to the segment expression stays a segment wildcard, and any other regexp is refused.
        PieceType type = PieceType::segment_wildcard;
        if (wildcard && wildcard->type == TokenType::asterisk) {
            type = PieceType::full_wildcard;
        } else if (wildcard) {
            if (wildcard->value == ".*")
                type = PieceType::full_wildcard;
            else if (wildcard->value != segment_regexp_)
                return std::unexpected(
                    util::format("the regular expression group \"({})\" is not supported", wildcard->value));
        }
        if (name) {
            // Names are kept only so that a repeated one, as in ":a/:a", can be refused.
            if (std::find(names_.begin(), names_.end(), name->value) != names_.end())
                return std::unexpected(util::format("the name \"{}\" is used twice", name->value));
            names_.emplace_back(name->value);
        }
        auto encoded_prefix = encode_(prefix);
        if (!encoded_prefix)
            return std::unexpected(encoded_prefix.error());
        auto encoded_suffix = encode_(suffix);
        if (!encoded_suffix)
            return std::unexpected(encoded_suffix.error());
        parts_.push_back({type, {}, modifier, std::move(*encoded_prefix), std::move(*encoded_suffix)});
        return {};
    }

    std::vector<Token> tokens_;
    // Held by reference, so the encoder must outlive the parser; compile uses the parser within
    // one statement.
    const Encoder& encode_;
    ComponentOptions options_;
    std::string segment_regexp_;
    std::size_t index_ = 0;
    std::string pending_;
    std::vector<Piece> parts_;
    std::vector<std::string> names_;
};

bool has_at(std::string_view value, std::size_t position, std::string_view piece)
{
    // The bound check comes first because substr throws when the position is past the end. A
    // position equal to the size matches only an empty piece.
    return position <= value.size() && value.substr(position).starts_with(piece);
}

}  // namespace

std::expected<Component, std::string> Component::compile(std::string_view pattern, const Encoder& encode,
                                                         ComponentOptions options)
{
    // Tokenizer errors are passed on as they are, while parser errors get the whole pattern text
    // appended.
    auto tokens = tokenize(pattern, TokenizePolicy::strict);
    if (!tokens)
        return std::unexpected(tokens.error());
    auto parts = PieceParser(std::move(*tokens), encode, options).parse();
    if (!parts)
        return std::unexpected(util::format("{} in \"{}\"", parts.error(), pattern));
    return Component(std::move(*parts), options);
}

Component::Component(std::vector<Piece> parts, ComponentOptions options) : parts_(std::move(parts)), options_(options)
{
    // A plain piece has no modifier, prefix or suffix.
    const auto is_plain = [](const Piece& part, PieceType type) {
        return part.type == type && part.modifier == Modifier::none && part.prefix.empty() && part.suffix.empty();
    };
    // The shapes every pattern of this program takes, tested without backtracking.
    if (parts_.empty() || (parts_.size() == 1 && is_plain(parts_[0], PieceType::fixed_text)))
        shape_ = Shape::exact;
    else if (parts_.size() == 1 && is_plain(parts_[0], PieceType::full_wildcard))
        shape_ = Shape::any;
    else if (parts_.size() == 2 && is_plain(parts_[0], PieceType::full_wildcard) &&
             is_plain(parts_[1], PieceType::fixed_text))
        shape_ = Shape::any_then_suffix;
}

bool Component::matches(std::string_view value) const
{
    // An empty list matches only "". A full wildcard followed by fixed text "x" accepts any value
    // ending in "x", including "x" itself.
    switch (shape_) {
    case Shape::any: return true;
    case Shape::exact: return parts_.empty() ? value.empty() : value == parts_[0].value;
    case Shape::any_then_suffix: return value.ends_with(parts_[1].value);
    case Shape::general: break;
    }
    // Holds one byte of flags for each pair of part and position, positions running from 0 to the
    // value's length. Three parts over a ten-byte value take 33 bytes.
    Failures failures{value.size() + 1, std::vector<std::uint8_t>(parts_.size() * (value.size() + 1))};
    return match_from(0, value, 0, failures);
}

// Whether parts [part, end) match value[position, end), each state tried once.
bool Component::match_from(std::size_t part, std::string_view value, std::size_t position, Failures& failures) const
{
    // Using up every part succeeds only at the value's end; this case is never recorded in the
    // table.
    if (part == parts_.size())
        return position == value.size();
    if (failures.at(part, position) & kFromFailed)
        return false;
    if (walk_from(part, value, position, failures))
        return true;
    failures.at(part, position) |= kFromFailed;
    return false;
}

// A backtracking walk that tries every length a wildcard may take.
bool Component::walk_from(std::size_t part, std::string_view value, std::size_t position, Failures& failures) const
{
    const Piece& p = parts_[part];
    const bool repeat = p.modifier == Modifier::zero_or_more || p.modifier == Modifier::one_or_more;
    const bool may_skip = p.modifier == Modifier::optional || p.modifier == Modifier::zero_or_more;

    if (p.type == PieceType::fixed_text) {
        // Without a repeat modifier the text may occur at most once; with one, it may occur as
        // often as it follows itself.
        const std::size_t most = repeat ? std::numeric_limits<std::size_t>::max() : 1;
        std::size_t at = position;
        for (std::size_t count = 0;; ++count) {
            // The rest is tried after zero occurrences only for an optional or zero-or-more piece,
            // then after each further occurrence. For a plain piece this means after exactly one
            // occurrence.
            if ((count > 0 || may_skip) && match_from(part + 1, value, at, failures))
                return true;
            // The loop ends at the repeat limit or when the text is absent at the current
            // position. An empty text ends it as well, since it would never advance.
            if (count == most || p.value.empty() || !has_at(value, at, p.value))
                return false;
            at += p.value.size();
        }
    }
    // An optional or zero-or-more wildcard first tries matching nothing, prefix included.
    if (may_skip && match_from(part + 1, value, position, failures))
        return true;
    if (!has_at(value, position, p.prefix))
        return false;
    return match_body(part, value, position + p.prefix.size(), repeat, failures);
}

// One wildcard body from `start`, then either the suffix and the rest, or (when the part
// repeats) the suffix, the prefix and another body.
bool Component::match_body(std::size_t part, std::string_view value, std::size_t start, bool repeat,
                           Failures& failures) const
{
    if (failures.at(part, start) & kBodyFailed)
        return false;
    const Piece& p = parts_[part];
    const bool segment = p.type == PieceType::segment_wildcard;
    // A segment body needs at least one character, while a full wildcard may be empty. Both try
    // bodies from the shortest to the longest.
    for (std::size_t end = segment ? start + 1 : start; end <= value.size(); ++end) {
        // A segment body stops before it would include the delimiter: with delimiter "/", a body
        // taken from "x/y" can only be "x".
        if (segment && options_.delimiter != '\0' && value[end - 1] == options_.delimiter)
            break;
        if (has_at(value, end, p.suffix)) {
            const std::size_t after = end + p.suffix.size();
            if (match_from(part + 1, value, after, failures))
                return true;
            // A body that took nothing and no separator between bodies would loop forever.
            const bool moves = end > start || !p.suffix.empty() || !p.prefix.empty();
            // Take a "/" prefix with a segment body and one-or-more, on "/x/y" with delimiter "/".
            // The body "x" leaves "/y", so the prefix "/" is read again, and a second body takes
            // "y" and ends at the value's end.
            if (repeat && moves && has_at(value, after, p.prefix) &&
                match_body(part, value, after + p.prefix.size(), repeat, failures))
                return true;
        }
    }
    // Every end failed from this start, so the body is marked and any later route to the same
    // start gives up at once.
    failures.at(part, start) |= kBodyFailed;
    return false;
}

}  // namespace access_control::pattern
