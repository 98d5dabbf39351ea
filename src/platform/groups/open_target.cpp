#include "platform/groups/open_target.h"

#include <algorithm>

#include "util/format.h"

namespace platform::groups {
namespace {

// \w of ECMAScript: ASCII letters, digits and "_", whatever the locale says.
bool is_word_character(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool matches_open_pattern(std::string_view target)
{
    // A prefix, one word character (\w+ may stop after it), then one or more characters
    // that "." matches, that is anything but a line break. Longer \w runs are covered by
    // ".+" as well, so this is the whole pattern.
    for (const std::string_view prefix : {"mailto:", "tel:", "http://", "https://"}) {
        if (!target.starts_with(prefix))
            continue;
        const auto rest = target.substr(prefix.size());
        const auto first = rest.empty() ? '\0' : rest.front();
        return rest.size() >= 2 && is_word_character(first) &&
               std::ranges::none_of(rest, [](char c) { return c == '\n' || c == '\r'; });
    }
    return false;
}

std::expected<void, std::string> check_open_target(std::string_view target)
{
    if (matches_open_pattern(target))
        return {};
    return std::unexpected(util::format(
        "Scoped command argument at position 0 was found, but failed regex validation {}", kOpenTargetPattern));
}

}  // namespace platform::groups
