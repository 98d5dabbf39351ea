#include "platform/groups/group_args.h"

#include "util/format.h"

namespace platform::groups {
namespace {

std::string type_name(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::boolean:
        return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        return "a number";
    case nlohmann::json::value_t::string:
        return "a string";
    case nlohmann::json::value_t::array:
        return "a list";
    case nlohmann::json::value_t::object:
        return "an object";
    default:
        return "null";
    }
}

std::expected<const nlohmann::json*, std::string> required(const Invocation& call, std::string_view key)
{
    auto found = find_arg(call, key);
    if (found && !*found)
        return std::unexpected(invalid_arg(call, key, util::format("command {} missing required key {}", call.command, key)));
    return found;
}

std::string wrong_type(const Invocation& call, std::string_view key, const nlohmann::json& value, std::string_view wanted)
{
    return invalid_arg(call, key, util::format("expected {}, found {}", wanted, type_name(value)));
}

}  // namespace

std::string invalid_arg(const Invocation& call, std::string_view key, std::string_view cause)
{
    return util::format("invalid args `{}` for command `{}`: {}", key, call.command, cause);
}

std::expected<const nlohmann::json*, std::string> find_arg(const Invocation& call, std::string_view key)
{
    const auto* json = std::get_if<nlohmann::json>(&call.payload);
    if (!json)
        return std::unexpected(invalid_arg(call, key, "the call sent raw bytes, not named arguments"));
    if (json->is_null())
        return nullptr;
    if (!json->is_object())
        return std::unexpected(invalid_arg(call, key, "the arguments are not an object"));
    const auto member = json->find(key);
    if (member == json->end() || member->is_null())
        return nullptr;
    return &*member;
}

std::expected<std::string, std::string> text_arg(const Invocation& call, std::string_view key)
{
    const auto value = required(call, key);
    if (!value)
        return std::unexpected(value.error());
    if (!(*value)->is_string())
        return std::unexpected(wrong_type(call, key, **value, "a string"));
    return (*value)->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> optional_text_arg(const Invocation& call, std::string_view key)
{
    const auto value = find_arg(call, key);
    if (!value)
        return std::unexpected(value.error());
    if (!*value)
        return std::nullopt;
    if (!(*value)->is_string())
        return std::unexpected(wrong_type(call, key, **value, "a string"));
    return (*value)->get<std::string>();
}

std::expected<bool, std::string> bool_arg(const Invocation& call, std::string_view key)
{
    const auto value = required(call, key);
    if (!value)
        return std::unexpected(value.error());
    if (!(*value)->is_boolean())
        return std::unexpected(wrong_type(call, key, **value, "a boolean"));
    return (*value)->get<bool>();
}

std::expected<double, std::string> number_arg(const Invocation& call, std::string_view key)
{
    const auto value = required(call, key);
    if (!value)
        return std::unexpected(value.error());
    if (!(*value)->is_number())
        return std::unexpected(wrong_type(call, key, **value, "a number"));
    return (*value)->get<double>();
}

std::expected<std::uint64_t, std::string> id_arg(const Invocation& call, std::string_view key)
{
    const auto value = required(call, key);
    if (!value)
        return std::unexpected(value.error());
    const auto& id = **value;
    if (!id.is_number_unsigned() && !(id.is_number_integer() && id.get<std::int64_t>() >= 0))
        return std::unexpected(wrong_type(call, key, id, "a whole number"));
    return id.get<std::uint64_t>();
}

std::expected<nlohmann::json, std::string> json_arg(const Invocation& call, std::string_view key)
{
    const auto value = find_arg(call, key);
    if (!value)
        return std::unexpected(value.error());
    return *value ? **value : nlohmann::json();
}

}  // namespace platform::groups
