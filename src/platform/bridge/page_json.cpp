#include "platform/bridge/page_json.h"

#include <optional>

#include "util/format.h"

namespace platform {
namespace {

struct TextPosition {
    std::size_t offset = 0;
    std::size_t line = 1;
    std::size_t column = 0;  // in bytes, from 1
};

// The first opening bracket, outside strings, that nests deeper than `limit`. One pass over
// the bytes with no allocation: it must cost far less than the parse it guards.
std::optional<TextPosition> first_too_deep(std::string_view text, std::size_t limit)
{
    TextPosition at;
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (at.offset = 0; at.offset < text.size(); ++at.offset) {
        const char c = text[at.offset];
        if (c == '\n') {
            ++at.line;
            at.column = 0;
        } else {
            ++at.column;
        }
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return at;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

// Reads without building anything and keeps the first error that lies inside the text
// rather than at its end.
struct SyntaxCheck {
    std::size_t length = 0;
    std::optional<std::string> error;

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(nlohmann::json::number_integer_t) { return true; }
    bool number_unsigned(nlohmann::json::number_unsigned_t) { return true; }
    bool number_float(nlohmann::json::number_float_t, const std::string&) { return true; }
    bool string(std::string&) { return true; }
    bool binary(nlohmann::json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(std::string&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception& failure)
    {
        if (position <= length)
            error = failure.what();
        return false;
    }
};

}  // namespace

std::expected<nlohmann::json, std::string> parse_page_json(std::string_view text)
{
    if (const auto deep = first_too_deep(text, kPageJsonDepthLimit)) {
        // A fault before that bracket is what a parser reading from the start meets first.
        const auto before = text.substr(0, deep->offset);
        SyntaxCheck check{.length = before.size(), .error = std::nullopt};
        nlohmann::json::sax_parse(before, &check, nlohmann::json::input_format_t::json, false);
        if (check.error)
            return std::unexpected(std::move(*check.error));
        return std::unexpected(util::format("recursion limit exceeded at line {} column {}", deep->line, deep->column));
    }
    // The parser reports a failure by exception; it stops here and becomes a text.
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
}

std::string page_json_text(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace platform
