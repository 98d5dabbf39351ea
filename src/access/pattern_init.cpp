/*
 * Splits a whole pattern text into the texts of its parts by walking the lenient token list with a
 * state machine. Each loop turn looks at one token. change_state stores the text from
 * component_start_ up to the current token into the field of the state being left. rewind returns
 * to component_start_ so that a state which only looked ahead (init, authority) can rescan the
 * same tokens as another part. Tokens inside {...} groups never end a part. The scheme is compiled
 * only to decide whether a skipped pathname defaults to "/".
 */
#include "access/pattern_init.h"

#include <vector>

#include "access/pattern_canon.h"
#include "access/pattern_component.h"
#include "access/pattern_tokens.h"

namespace access_control::pattern {

namespace {

// Parts in text order. init and authority only look ahead and own no field, and done ends the
// walk.
enum class State { init, protocol, authority, username, password, hostname, port, pathname, search, hash, done };

class InitParser {
public:
    InitParser(std::string_view text, std::vector<Token> tokens) : text_(text), tokens_(std::move(tokens)) {}

    std::expected<PatternInit, std::string> parse()
    {
        while (index_ < tokens_.size()) {
            // change_state and rewind set increment_ to 0, so the token they moved to is examined
            // next in the new state rather than stepped over.
            increment_ = 1;
            if (tokens_[index_].type == TokenType::end) {
                if (state_ == State::init) {
                    // No scheme: the text is a path, a query or a fragment alone.
                    rewind();
                    // For example, "/books/:id" has no plain ":" (":id" is a name token), so the
                    // walk reaches the end still in init. It rewinds to the first token and
                    // rescans everything as the pathname, which keeps its leading "/" because the
                    // skip is 0.
                    if (is_char(index_, '#'))
                        change_state(State::hash, 1);
                    else if (is_search_prefix())
                        change_state(State::search, 1);
                    else
                        change_state(State::pathname, 0);
                    index_ += increment_;
                    continue;
                }
                if (state_ == State::authority) {
                    rewind_and_set(State::hostname);
                    index_ += increment_;
                    continue;
                }
                change_state(State::done, 0);
                break;
            }
            // Inside a {...} group nothing splits parts, so a "/" or "#" inside one stays in the
            // current part. The closing token lowers the depth and then goes through step, where,
            // not being a plain character, it changes nothing.
            if (group_depth_ > 0) {
                if (tokens_[index_].type == TokenType::close) {
                    --group_depth_;
                } else {
                    index_ += increment_;
                    continue;
                }
            }
            if (tokens_[index_].type == TokenType::open) {
                ++group_depth_;
                index_ += increment_;
                continue;
            }
            // The only error step can return comes from compiling the scheme text.
            if (auto stepped = step(); !stepped)
                return std::unexpected(stepped.error());
            index_ += increment_;
        }
        // A written hostname with no port gets an empty port pattern rather than staying absent.
        if (result_.hostname && !result_.port)
            result_.port = std::string();
        return std::move(result_);
    }

private:
    std::expected<void, std::string> step()
    {
        switch (state_) {
        // On the first plain ":" the text before it is a scheme. The walk rewinds to the start and
        // rescans that text in protocol state, which stops at the same ":".
        case State::init:
            if (is_char(index_, ':'))
                rewind_and_set(State::protocol);
            break;
        case State::protocol:
            if (is_char(index_, ':')) {
                auto special = protocol_is_special();
                if (!special)
                    return std::unexpected(special.error());
                State next = State::pathname;
                std::size_t skip = 1;
                if (is_char(index_ + 1, '/') && is_char(index_ + 2, '/')) {
                    next = State::authority;
                    skip = 3;
                } else if (*special) {
                    next = State::authority;
                }
                change_state(next, skip);
            }
            break;
        case State::authority:
            // authority only looks ahead. An "@" means user info comes first, so the authority is
            // reread from its start as username. A "/", "?" or "#" reached first means there is no
            // user info, and the same text is reread as hostname.
            if (is_char(index_, '@'))
                rewind_and_set(State::username);
            else if (is_char(index_, '/') || is_search_prefix() || is_char(index_, '#'))
                rewind_and_set(State::hostname);
            break;
        case State::username:
            if (is_char(index_, ':'))
                change_state(State::password, 1);
            else if (is_char(index_, '@'))
                change_state(State::hostname, 1);
            break;
        case State::password:
            if (is_char(index_, '@'))
                change_state(State::hostname, 1);
            break;
        case State::hostname:
            // Brackets are counted so that the colons of an IPv6 literal such as "[::1]" do not
            // start the port. A "/" moves with skip 0, so it becomes the first character of the
            // pathname.
            if (is_char(index_, '['))
                ++ipv6_depth_;
            else if (is_char(index_, ']'))
                --ipv6_depth_;
            else if (is_char(index_, ':') && ipv6_depth_ == 0)
                change_state(State::port, 1);
            else if (is_char(index_, '/'))
                change_state(State::pathname, 0);
            else if (is_search_prefix())
                change_state(State::search, 1);
            else if (is_char(index_, '#'))
                change_state(State::hash, 1);
            break;
        case State::port:
            if (is_char(index_, '/'))
                change_state(State::pathname, 0);
            else if (is_search_prefix())
                change_state(State::search, 1);
            else if (is_char(index_, '#'))
                change_state(State::hash, 1);
            break;
        case State::pathname:
            if (is_search_prefix())
                change_state(State::search, 1);
            else if (is_char(index_, '#'))
                change_state(State::hash, 1);
            break;
        case State::search:
            if (is_char(index_, '#'))
                change_state(State::hash, 1);
            break;
        case State::hash:
        case State::done: break;
        }
        return {};
    }

    // Indices past the end give the last token, which tokenize always makes the end token with an
    // empty value, so lookahead such as index_ + 2 stays in bounds.
    const Token& token_at(std::size_t index) const { return index < tokens_.size() ? tokens_[index] : tokens_.back(); }

    // A plain character of the text: not part of a wildcard, name or group.
    bool is_char(std::size_t index, char c) const
    {
        const Token& token = token_at(index);
        if (token.value != std::string_view(&c, 1))
            return false;
        return token.type == TokenType::character || token.type == TokenType::escaped_char ||
               token.type == TokenType::invalid_char;
    }

    // "?" begins the query unless it modifies what stands before it.
    bool is_search_prefix() const
    {
        // An escaped or invalid "?" is always plain. A bare "?" token opens the query only at the
        // start or after something it cannot modify. So "/a?x" splits into pathname "/a" and
        // search "x", while ":id?" and "*?" keep "?" as a modifier.
        if (is_char(index_, '?'))
            return true;
        if (token_at(index_).value != "?")
            return false;
        if (index_ == 0)
            return true;
        const TokenType previous = token_at(index_ - 1).type;
        return previous != TokenType::name && previous != TokenType::regexp && previous != TokenType::close &&
               previous != TokenType::asterisk;
    }

    std::string component_text() const
    {
        // Cuts raw text between the two tokens' byte offsets, so escapes and group braces stay as
        // written.
        const std::size_t start = token_at(component_start_).index;
        return std::string(text_.substr(start, tokens_[index_].index - start));
    }

    std::optional<std::string>* field(State state)
    {
        switch (state) {
        case State::protocol: return &result_.protocol;
        case State::username: return &result_.username;
        case State::password: return &result_.password;
        case State::hostname: return &result_.hostname;
        case State::port: return &result_.port;
        case State::pathname: return &result_.pathname;
        case State::search: return &result_.search;
        case State::hash: return &result_.hash;
        default: return nullptr;
        }
    }

    void change_state(State next, std::size_t skip)
    {
        if (auto* target = field(state_))
            *target = component_text();
        if (state_ != State::init && next != State::done) {
            const auto in = [&](std::initializer_list<State> states) {
                for (State s : states)
                    if (state_ == s)
                        return true;
                return false;
            };
            const bool to_after_host = next == State::port || next == State::pathname || next == State::search ||
                                       next == State::hash;
            if (in({State::protocol, State::authority, State::username, State::password}) && to_after_host &&
                !result_.hostname)
                result_.hostname = std::string();
            if (in({State::protocol, State::authority, State::username, State::password, State::hostname,
                    State::port}) &&
                (next == State::search || next == State::hash) && !result_.pathname)
                result_.pathname = std::string(protocol_special_ ? "/" : "");
            if (in({State::protocol, State::authority, State::username, State::password, State::hostname, State::port,
                    State::pathname}) &&
                next == State::hash && !result_.search)
                result_.search = std::string();
        }
        state_ = next;
        index_ += skip;
        component_start_ = index_;
        increment_ = 0;
    }

    void rewind()
    {
        index_ = component_start_;
        increment_ = 0;
    }

    void rewind_and_set(State state)
    {
        rewind();
        state_ = state;
    }

    std::expected<bool, std::string> protocol_is_special()
    {
        // The scheme text is compiled as a pattern, so a scheme such as "http{s}?" counts as
        // special. protocol_special_ is kept for the default pathname chosen in change_state.
        auto protocol = Component::compile(component_text(), canonical_protocol, kDefaultOptions);
        if (!protocol)
            return std::unexpected(protocol.error());
        protocol_special_ = false;
        for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"})
            protocol_special_ = protocol_special_ || protocol->matches(scheme);
        return protocol_special_;
    }

    std::string_view text_;
    std::vector<Token> tokens_;
    PatternInit result_;
    State state_ = State::init;
    std::size_t index_ = 0;
    std::size_t increment_ = 1;
    std::size_t component_start_ = 0;
    int group_depth_ = 0;
    int ipv6_depth_ = 0;
    bool protocol_special_ = false;
};

}  // namespace

std::expected<PatternInit, std::string> parse_pattern_text(std::string_view text)
{
    auto tokens = tokenize(text, TokenizePolicy::lenient);
    if (!tokens)
        return std::unexpected(tokens.error());
    return InitParser(text, std::move(*tokens)).parse();
}

}  // namespace access_control::pattern
