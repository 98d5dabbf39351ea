/*
 * Takes one text argument out of a page call's JSON payload, or builds the error text the page
 * sees instead. describe_json_value names whatever value was found in place of a string, and
 * float_text gives it a fixed-notation form for that description.
 */
#include "app/command_args.h"

#include <charconv>

#include "util/format.h"

namespace app {
namespace {

// The shortest decimal form that reads back as the same number, never in exponent form,
// with a decimal point so that it still reads as a floating-point value.
std::string float_text(double value)
{
    // Fixed notation of the largest double needs a little over 300 digits, so 512 bytes holds any
    // finite value; any to_chars failure falls back to util::format's rendering.
    char buffer[512];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text = error == std::errc{} ? std::string(buffer, end) : util::format("{}", value);
    // Text that has a point, or spells nan or inf, is left as it is: 2.0 comes back as "2" and
    // becomes "2.0", while 1.5 and "inf" stay unchanged.
    if (text.find_first_of(".naif") == std::string::npos)
        text += ".0";
    return text;
}

}  // namespace

std::string describe_json_value(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return util::format("boolean `{}`", value.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return util::format("integer `{}`", value.get<std::int64_t>());
    // Both integer kinds read the same to the page; the unsigned kind covers values above the
    // int64 range.
    case nlohmann::json::value_t::number_unsigned:
        return util::format("integer `{}`", value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
        return util::format("floating point `{}`", float_text(value.get<double>()));
    case nlohmann::json::value_t::array:
        return "sequence";
    case nlohmann::json::value_t::object:
        return "map";
    case nlohmann::json::value_t::string:
        // dump() gives the quoted, escaped JSON form, so a string holding a"b shows as "a\"b".
        return util::format("string {}", value.dump());
    default:
        return "unexpected value";
    }
}

std::expected<std::string, std::string> argument_text(std::string_view command, std::string_view key,
                                                      const platform::Payload& payload)
{
    const auto fail = [&](std::string cause) {
        return std::unexpected(util::format("invalid args `{}` for command `{}`: {}", key, command, cause));
    };
    // A bytes payload fails before any key lookup, with its own cause.
    const auto* json = std::get_if<nlohmann::json>(&payload);
    if (!json)
        return fail(util::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                                command, key));
    // Anything that is not an object, such as an array or a bare string, gets the same missing-key
    // message as an object without the key.
    const auto member = json->is_object() ? json->find(key) : json->end();
    if (!json->is_object() || member == json->end())
        return fail(util::format("command {} missing required key {}", command, key));
    if (!member->is_string())
        return fail(util::format("invalid type: {}, expected a string", describe_json_value(*member)));
    return member->get<std::string>();
}

}  // namespace app
