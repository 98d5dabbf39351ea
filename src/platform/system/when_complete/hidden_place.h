#pragma once
// A hidden folder of ours for a writer we can only give a path to (the web engine's
// downloads): it writes the file at file_path() and may leave files of its own beside it,
// under names of its own choosing. The file is linked into place once complete, never
// replacing an entry; the folder goes with everything in it when this is dropped, and
// when the process ends.

#include <expected>
#include <string>
#include <string_view>

#include "platform/system/exclusive_file.h"
#include "platform/system/free_name.h"

namespace platform {

class HiddenPlace {
public:
    // The folder, hidden in `folder`, holding an empty file under a hidden name of ours: a
    // writer told to replace only that file can replace nothing of the user's. Fails with
    // the file system's text, leaving nothing behind.
    static std::expected<HiddenPlace, std::string> make_in(const std::string& folder);

    HiddenPlace(HiddenPlace&& other) noexcept;
    HiddenPlace& operator=(HiddenPlace&& other) noexcept;
    ~HiddenPlace();

    // Where the writer is to write.
    const std::string& file_path() const { return file_; }

    // Gives whatever file now stands at file_path() the name `path`, as
    // UnnamedFile::link_as does: never replacing, CreateError::present() when taken.
    std::expected<void, CreateError> link_as(const std::string& path);

private:
    HiddenPlace(std::string folder, std::string file);
    void remove() noexcept;

    std::string folder_;
    std::string file_;  // empty once linked
};

// The walk of free_name.h, linking the finished file into place.
std::expected<std::string, std::string> link_under_first_free_name(HiddenPlace& place, std::string_view folder,
                                                                   const NameSeries& names);

}  // namespace platform
