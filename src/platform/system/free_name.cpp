#include "platform/system/free_name.h"

#include <array>

namespace platform {

std::string NameSeries::at(long long index) const
{
    if (index == 0)
        return first;
    return stem + "_" + std::to_string(index) + extension;
}

std::expected<std::string, std::string> claim_first_free_path(std::string_view folder, const NameSeries& names,
                                                              const ClaimPath& claim)
{
    std::string prefix(folder);
    if (!prefix.ends_with('/'))
        prefix += '/';
    for (long long index = 0;; ++index) {
        std::string candidate = prefix + names.at(index);
        auto claimed = claim(candidate);
        if (claimed)
            return candidate;
        if (!claimed.error().already_present)
            return std::unexpected(std::move(claimed.error().text));
    }
}

std::expected<std::string, std::string> link_under_first_free_name(UnnamedFile& file, std::string_view folder,
                                                                   const NameSeries& names)
{
    return claim_first_free_path(folder, names, [&file](const std::string& path) { return file.link_as(path); });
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
