/*
 * Turns members of a call's JSON payload into typed values, or into the error texts a page
 * receives. Every reader goes through find_arg, which rejects a bytes payload and treats a
 * non-object payload as lacking every key. required_arg turns absence into the missing-key text.
 * The typed readers then check the exact JSON kind and build any failure through wrong_type, which
 * names the value found via describe_json_value.
 */
#include "platform/runtime/command_args.h"

#include <charconv>
#include <cmath>

#include "util/format.h"

namespace platform {
namespace {

// The shortest decimal form that reads back as the same number, never in exponent form,
// with a decimal point so that it still reads as a floating-point value.
std::string float_text(double value)
{
    // Room enough for a double's fixed form; should to_chars still fail, the library's formatter
    // supplies the text instead.
    char buffer[512];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text = error == std::errc{} ? std::string(buffer, end) : util::format("{}", value);
    // No '.' and none of the letters of nan or inf: a whole value such as 3.0 prints as "3" and
    // becomes "3.0", while 1.5 stays "1.5" and "inf" gets nothing added.
    if (text.find_first_of(".naif") == std::string::npos)
        text += ".0";
    return text;
}

// Reads without checking the kind: callers pass only a value whose type() already matched T, as
// the switch in describe_json_value does.
template<typename T>
T scalar(const nlohmann::json& value)
{
    return *value.get_ptr<const T*>();
}

// The required member `key`, when it holds a JSON value of type T.
template<typename T>
std::expected<T, std::string> required_of_type(const Invocation& call, std::string_view key, std::string_view wanted)
{
    const auto value = required_arg(call, key);
    if (!value)
        return std::unexpected(value.error());
    // The kind must match exactly: for bool_arg an integer 1 fails, and a null member fails here
    // with "invalid type: null".
    if (const auto* held = (*value)->get_ptr<const T*>())
        return *held;
    return std::unexpected(wrong_type(call.command, key, **value, wanted));
}

}  // namespace

std::string describe_json_value(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean:
        return util::format("boolean `{}`", scalar<nlohmann::json::boolean_t>(value));
    case nlohmann::json::value_t::number_integer:
        return util::format("integer `{}`", scalar<nlohmann::json::number_integer_t>(value));
    case nlohmann::json::value_t::number_unsigned:
        return util::format("integer `{}`", scalar<nlohmann::json::number_unsigned_t>(value));
    case nlohmann::json::value_t::number_float:
        return util::format("floating point `{}`", float_text(scalar<nlohmann::json::number_float_t>(value)));
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    case nlohmann::json::value_t::string:
        // Printed as JSON with quotes and escapes; bytes that are not valid UTF-8 become
        // replacement characters instead of making dump throw.
        return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    default: return "unexpected value";
    }
}

std::optional<double> as_number(const nlohmann::json& value)
{
    // Floats are tried first, then signed, then unsigned integers; a large unsigned such as 2^64 −
    // 1 rounds to the nearest double.
    if (const auto* real = value.get_ptr<const nlohmann::json::number_float_t*>())
        return *real;
    if (const auto* whole = value.get_ptr<const nlohmann::json::number_integer_t*>())
        return static_cast<double>(*whole);
    if (const auto* whole = value.get_ptr<const nlohmann::json::number_unsigned_t*>())
        return static_cast<double>(*whole);
    return std::nullopt;
}

std::string invalid_args(std::string_view command, std::string_view key, std::string_view cause)
{
    return util::format("invalid args `{}` for command `{}`: {}", key, command, cause);
}

std::string wrong_type(std::string_view command, std::string_view key, const nlohmann::json& value,
                       std::string_view wanted)
{
    return invalid_args(command, key,
                        util::format("invalid type: {}, expected {}", describe_json_value(value), wanted));
}

std::expected<const nlohmann::json*, std::string> find_arg(const Invocation& call, std::string_view key)
{
    const auto* json = std::get_if<nlohmann::json>(&call.payload);
    if (!json)
        return std::unexpected(
            invalid_args(call.command, key,
                         util::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                                      call.command, key)));
    // A payload that is not an object, such as an array or null, answers nothing, so a required
    // read reports the key as missing.
    if (!json->is_object())
        return nullptr;
    const auto member = json->find(key);
    // The pointer aims into call.payload and stays valid only while the call lives and its payload
    // is untouched.
    return member == json->end() ? nullptr : &*member;
}

std::expected<const nlohmann::json*, std::string> required_arg(const Invocation& call, std::string_view key)
{
    auto found = find_arg(call, key);
    // A lookup error passes through unchanged; only a successful lookup that found nothing becomes
    // the missing-key text.
    if (found && !*found)
        return std::unexpected(
            invalid_args(call.command, key, util::format("command {} missing required key {}", call.command, key)));
    return found;
}

std::expected<std::string, std::string> text_arg(const Invocation& call, std::string_view key)
{
    return required_of_type<std::string>(call, key, "a string");
}

std::expected<std::optional<std::string>, std::string> optional_text_arg(const Invocation& call, std::string_view key)
{
    const auto value = find_arg(call, key);
    if (!value)
        return std::unexpected(value.error());
    // A bytes payload still fails above; absent and null both count as not given.
    if (!*value || (*value)->is_null())
        return std::nullopt;
    if (const auto* text = (*value)->get_ptr<const std::string*>())
        return *text;
    return std::unexpected(wrong_type(call.command, key, **value, "a string"));
}

std::expected<bool, std::string> bool_arg(const Invocation& call, std::string_view key)
{
    return required_of_type<bool>(call, key, "a boolean");
}

std::expected<double, std::string> number_arg(const Invocation& call, std::string_view key)
{
    const auto value = required_arg(call, key);
    if (!value)
        return std::unexpected(value.error());
    // NaN and infinities are refused with the same "a number" text a string or boolean would get.
    if (const auto number = as_number(**value); number && std::isfinite(*number))
        return *number;
    return std::unexpected(wrong_type(call.command, key, **value, "a number"));
}

std::expected<std::uint64_t, std::string> id_arg(const Invocation& call, std::string_view key)
{
    const auto value = required_arg(call, key);
    if (!value)
        return std::unexpected(value.error());
    const auto& id = **value;
    if (const auto* whole = id.get_ptr<const nlohmann::json::number_unsigned_t*>())
        return *whole;
    // Negative values such as -2 fail as "integer `-2`, expected a whole number from 0"; floats
    // fail even when whole, like 3.0.
    if (const auto* whole = id.get_ptr<const nlohmann::json::number_integer_t*>(); whole && *whole >= 0)
        return static_cast<std::uint64_t>(*whole);
    return std::unexpected(wrong_type(call.command, key, id, "a whole number from 0"));
}

std::expected<std::vector<std::string>, std::string> text_list_arg(const Invocation& call, std::string_view key)
{
    const auto value = required_arg(call, key);
    if (!value)
        return std::unexpected(value.error());
    const auto* list = (*value)->get_ptr<const nlohmann::json::array_t*>();
    if (!list)
        return std::unexpected(wrong_type(call.command, key, **value, "a sequence of strings"));
    std::vector<std::string> texts;
    texts.reserve(list->size());
    for (const auto& item : *list) {
        const auto* text = item.get_ptr<const std::string*>();
        // The first non-string item fails the whole read, and the text describes that item rather
        // than the list; an empty list gives an empty vector.
        if (!text)
            return std::unexpected(wrong_type(call.command, key, item, "a string"));
        texts.push_back(*text);
    }
    return texts;
}

}  // namespace platform
