#pragma once
// Choosing the name a new file gets in a folder: the wanted name if it is free, else the
// first free one of stem_1.ext, stem_2.ext, … Names are never taken from another file;
// "free" is decided by the step that creates the name, which fails when it is taken.
// A name longer than the folder takes is shortened, never refused.

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "platform/system/exclusive_file.h"

namespace platform {

// The longest name most file systems take, in bytes (NAME_MAX).
inline constexpr std::size_t kDefaultNameLimit = 255;
// An extension longer than this is no type anyone knows a file by: a name that must be
// shortened loses it like the rest.
inline constexpr std::size_t kLongestKeptExtension = 32;

// The longest name `folder` takes, in bytes: what the file system says, else NAME_MAX.
std::size_t name_limit_of(const std::string& folder);

// The names tried for one file, in order: `first` (index 0), then `stem`_n`extension`.
struct NameSeries {
    std::string first;
    std::string stem;
    std::string extension;

    // The name of that index in at most `limit` bytes. A longer one loses the end of what
    // comes before its extension, cut between two UTF-8 characters, and keeps the "_n" and
    // the extension: `extension`, or for `first` its part from the last dot on. So the
    // hundredth copy of a long name is saved like the first.
    std::string at(long long index, std::size_t limit = kDefaultNameLimit) const;
};

// Gives `path` to the new file, or reports that an entry of that name is there, or fails.
using ClaimPath = std::function<std::expected<void, CreateError>(const std::string& path)>;

// Offers `folder`/names.at(0), then at(1), … (each fitted to the folder's name limit)
// while each is already present, with no limit, and answers the full path of the first
// one claimed. Any other failure stops the walk
// and is answered unchanged.
std::expected<std::string, std::string> claim_first_free_path(std::string_view folder, const NameSeries& names,
                                                              const ClaimPath& claim);

// `name` with each of < > : " / \ | ? * turned into "_": names mean the same wherever the
// file travels, and a name can never reach outside its folder through a slash.
std::string with_safe_characters(std::string name);

}  // namespace platform
