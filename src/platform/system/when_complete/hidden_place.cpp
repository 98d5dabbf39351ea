/*
 * Makes a hidden folder holding one empty hidden file, hands that file's path to a writer that
 * works only by path, and later publishes the finished file under a visible name without replacing
 * anything. make_in creates the folder first and then the file inside it, so the object owns both
 * names from the start. remove deletes the file's name first and then the folder with whatever the
 * writer left. It runs on destruction and before a move-assignment takes over other names. link_as
 * clears file_ once published, so remove no longer touches that name.
 */
#include "platform/system/when_complete/hidden_place.h"

#include <utility>

#include "platform/system/when_complete/hidden_names.h"

namespace platform {

std::expected<HiddenPlace, std::string> HiddenPlace::make_in(const std::string& folder)
{
    auto made = make_hidden_folder_in(folder);
    if (!made)
        return std::unexpected(std::move(made.error()));
    // Owns the folder from here: any failure below removes it.
    HiddenPlace place(std::move(*made), {});
    // Made inside our own folder, so a failure here returns early and the destructor of place
    // removes the folder again.
    auto file = make_hidden_file_in(place.folder_);
    if (!file)
        return std::unexpected(std::move(file.error()));
    place.file_ = std::move(file->path);
    // The writer opens the file by path itself, so our descriptor is closed here; a close error
    // fails the whole make_in and the folder goes with place.
    if (auto closed = file->fd.close(); !closed)
        return std::unexpected(std::move(closed.error()));
    return place;
}

HiddenPlace::HiddenPlace(std::string folder, std::string file) : folder_(std::move(folder)), file_(std::move(file))
{
}

// Leaves other with empty names, so its destructor removes nothing.
HiddenPlace::HiddenPlace(HiddenPlace&& other) noexcept
    : folder_(std::exchange(other.folder_, {})), file_(std::exchange(other.file_, {}))
{
}

HiddenPlace& HiddenPlace::operator=(HiddenPlace&& other) noexcept
{
    if (this != &other) {
        // Removes what this object held before taking over other's names; otherwise those entries
        // would stand until the process ends.
        remove();
        folder_ = std::exchange(other.folder_, {});
        file_ = std::exchange(other.file_, {});
    }
    return *this;
}

HiddenPlace::~HiddenPlace()
{
    remove();
}

void HiddenPlace::remove() noexcept
{
    // The file's own note goes first, then the folder with whatever the writer left in it.
    if (!file_.empty())
        remove_hidden_file(std::exchange(file_, {}));
    if (!folder_.empty())
        remove_hidden_folder(std::exchange(folder_, {}));
}

std::expected<void, CreateError> HiddenPlace::link_as(const std::string& path)
{
    // On failure file_ is kept, so the hidden file still goes with the folder when this is
    // dropped.
    auto published = publish_hidden_file(file_, path);
    if (published)
        file_.clear();
    return published;
}

std::expected<std::string, std::string> link_under_first_free_name(HiddenPlace& place, std::string_view folder,
                                                                   const NameSeries& names)
{
    // Each candidate path from names is tried through link_as until one is not taken.
    return claim_first_free_path(folder, names, [&place](const std::string& path) { return place.link_as(path); });
}

}  // namespace platform
