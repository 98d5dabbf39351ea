#pragma once
// Taking one text argument out of a page call, with the texts a page sees when it cannot.

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/runtime/invocation.h"

namespace app {

// "invalid args `{key}` for command `{command}`: {cause}" when the payload is raw bytes,
// not an object holding `key`, or holds something other than a string there.
std::expected<std::string, std::string> argument_text(std::string_view command, std::string_view key,
                                                      const platform::Payload& payload);

// How an unexpected JSON value is described: null, boolean `true`, integer `-2`,
// floating point `1.5`, sequence, map, string "…".
std::string describe_json_value(const nlohmann::json& value);

}  // namespace app
