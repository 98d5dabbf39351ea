#pragma once
// Choosing the name a new file gets in a folder: the wanted name if it is free, else the
// first free one of stem_1.ext, stem_2.ext, … Names are never taken from another file;
// "free" is decided by the step that creates the name, which fails when it is taken.

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "platform/system/exclusive_file.h"
#include "platform/system/unnamed_file.h"

namespace platform {

// The names tried for one file, in order: `first` (index 0), then `stem`_n`extension`.
struct NameSeries {
    std::string first;
    std::string stem;
    std::string extension;

    std::string at(long long index) const;
};

// Gives `path` to the new file, or reports that an entry of that name is there, or fails.
using ClaimPath = std::function<std::expected<void, CreateError>(const std::string& path)>;

// Offers `folder`/names.at(0), then at(1), … while each is already present, with no limit,
// and answers the full path of the first one claimed. Any other failure stops the walk
// and is answered unchanged.
std::expected<std::string, std::string> claim_first_free_path(std::string_view folder, const NameSeries& names,
                                                              const ClaimPath& claim);

// The walk above, linking a finished file into place.
std::expected<std::string, std::string> link_under_first_free_name(UnnamedFile& file, std::string_view folder,
                                                                   const NameSeries& names);

// `name` with each of < > : " / \ | ? * turned into "_": names mean the same wherever the
// file travels, and a name can never reach outside its folder through a slash.
std::string with_safe_characters(std::string name);

}  // namespace platform
