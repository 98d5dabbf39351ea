#include "platform/system/free_name.h"

#include <array>

#include <unistd.h>

#include "util/text.h"

namespace platform {
namespace {

// `base` followed by `tail` in at most `limit` bytes: what has to go is the end of `base`.
std::string fitted(std::string_view base, std::string_view tail, std::size_t limit)
{
    const std::size_t room = limit > tail.size() ? limit - tail.size() : 0;
    std::string name(util::utf8_prefix(base, room));
    name += tail;
    return name;
}

// Where the part of `name` that is kept whole begins: its last dot, unless that starts
// the name or leaves too long a tail.
std::size_t kept_tail_start(std::string_view name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kLongestKeptExtension)
        return name.size();
    return dot;
}

}  // namespace

std::size_t name_limit_of(const std::string& folder)
{
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : kDefaultNameLimit;
}

std::string NameSeries::at(long long index, std::size_t limit) const
{
    if (index == 0) {
        if (first.size() <= limit)
            return first;
        const std::string_view name = first;
        const std::size_t tail = kept_tail_start(name);
        return fitted(name.substr(0, tail), name.substr(tail), limit);
    }
    // Appended rather than "_" + to_string: GCC 12 at -O3 warns of an overlap on the latter.
    std::string number(1, '_');
    number += std::to_string(index);
    if (stem.size() + number.size() + extension.size() <= limit)
        return stem + number + extension;
    if (extension.size() > kLongestKeptExtension)
        return fitted(stem + extension, number, limit);
    return fitted(stem, number + extension, limit);
}

std::expected<std::string, std::string> claim_first_free_path(std::string_view folder, const NameSeries& names,
                                                              const ClaimPath& claim)
{
    std::string prefix(folder);
    const std::size_t limit = name_limit_of(prefix);
    if (!prefix.ends_with('/'))
        prefix += '/';
    for (long long index = 0;; ++index) {
        std::string candidate = prefix + names.at(index, limit);
        auto claimed = claim(candidate);
        if (claimed)
            return candidate;
        if (!claimed.error().already_present)
            return std::unexpected(std::move(claimed.error().text));
    }
}

std::string with_safe_characters(std::string name)
{
    // Refused by the platform the names were first made for; kept out everywhere.
    constexpr std::array refused{'<', '>', ':', '"', '/', '\\', '|', '?', '*'};
    for (char& c : name)
        for (const char bad : refused)
            if (c == bad)
                c = '_';
    return name;
}

}  // namespace platform
