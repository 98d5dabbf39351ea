#pragma once
// Reading the named arguments of a page call, for the program's own commands and the built-in
// groups alike, with the texts a page sees when it cannot. The page chose every value here:
// each read checks the type first and never throws, copies or walks what it was given.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/runtime/invocation.h"

namespace platform {

// How an unexpected JSON value is described: null, boolean `true`, integer `-2`,
// floating point `1.5`, sequence, map, string "…".
std::string describe_json_value(const nlohmann::json& value);

// "invalid args `{key}` for command `{command}`: {cause}"
std::string invalid_args(std::string_view command, std::string_view key, std::string_view cause);

// "…: invalid type: {described value}, expected {wanted}"
std::string wrong_type(std::string_view command, std::string_view key, const nlohmann::json& value,
                       std::string_view wanted);

// A JSON number as a double, whatever its kind; nothing for anything else.
std::optional<double> as_number(const nlohmann::json& value);

// The member `key` of the argument object, or nothing when the payload is no object or
// lacks it (a null member is there, and is null). Fails for a raw-bytes payload.
std::expected<const nlohmann::json*, std::string> find_arg(const Invocation& call, std::string_view key);

// The member `key`, failing with the missing-key text when it is absent.
std::expected<const nlohmann::json*, std::string> required_arg(const Invocation& call, std::string_view key);

// Typed reads. A required read fails when the member is absent or of another type (null
// included); an optional one answers nothing for an absent or null member.
std::expected<std::string, std::string> text_arg(const Invocation& call, std::string_view key);
std::expected<std::optional<std::string>, std::string> optional_text_arg(const Invocation& call, std::string_view key);
std::expected<bool, std::string> bool_arg(const Invocation& call, std::string_view key);
// Any finite number.
std::expected<double, std::string> number_arg(const Invocation& call, std::string_view key);
// A whole number from 0 to 2^64 − 1.
std::expected<std::uint64_t, std::string> id_arg(const Invocation& call, std::string_view key);
// A list whose every item is a string.
std::expected<std::vector<std::string>, std::string> text_list_arg(const Invocation& call, std::string_view key);

// The error of the first failed read, in argument order; nothing when all succeeded.
template<typename... Results>
std::optional<std::string> first_error(const Results&... results)
{
    std::optional<std::string> error;
    ((error = error ? error : (results ? std::nullopt : std::optional<std::string>(results.error()))), ...);
    return error;
}

}  // namespace platform
