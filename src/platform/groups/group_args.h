#pragma once
// Reading the named arguments of a group command, with the texts a page sees when it cannot.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/runtime/invocation.h"

namespace platform::groups {

// The argument object's member `key`, or nothing when it is absent or null.
// Fails when the payload is raw bytes or not an object.
std::expected<const nlohmann::json*, std::string> find_arg(const Invocation& call, std::string_view key);

// "invalid args `{key}` for command `{command}`: {cause}"
std::string invalid_arg(const Invocation& call, std::string_view key, std::string_view cause);

// Typed reads. The required form fails when the member is absent or null; the optional form
// answers nothing then. Both fail when the member has another type.
std::expected<std::string, std::string> text_arg(const Invocation& call, std::string_view key);
std::expected<std::optional<std::string>, std::string> optional_text_arg(const Invocation& call, std::string_view key);
std::expected<bool, std::string> bool_arg(const Invocation& call, std::string_view key);
std::expected<double, std::string> number_arg(const Invocation& call, std::string_view key);
std::expected<std::uint64_t, std::string> id_arg(const Invocation& call, std::string_view key);
std::expected<nlohmann::json, std::string> json_arg(const Invocation& call, std::string_view key);

// The error of the first failed read, in argument order; nothing when all succeeded.
template<typename... Results>
std::optional<std::string> first_error(const Results&... results)
{
    std::optional<std::string> error;
    ((error = error ? error : (results ? std::nullopt : std::optional<std::string>(results.error()))), ...);
    return error;
}

}  // namespace platform::groups
