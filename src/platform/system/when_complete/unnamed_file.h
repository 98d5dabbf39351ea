#pragma once
// A file we write through our own descriptor before it has a name in its folder. Only once
// it is complete is it linked under a name, never replacing an entry, so no one ever finds
// a partial file under a name they trust, even if the process ends half-way.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/system/exclusive_file.h"
#include "platform/system/file_identity.h"
#include "platform/system/free_name.h"

namespace platform {

class UnnamedFile {
public:
    // An anonymous file (O_TMPFILE) open for writing in `folder`. Where the file system
    // has none, a hidden name in the folder (hidden_names.h), removed again when this is
    // dropped unlinked and when the process ends. Fails with the file system's text.
    static std::expected<UnnamedFile, std::string> create_in(const std::string& folder);
    // The hidden-name form alone: what create_in falls back to.
    static std::expected<UnnamedFile, std::string> create_hidden_in(const std::string& folder);

    UnnamedFile(UnnamedFile&&) noexcept = default;
    UnnamedFile& operator=(UnnamedFile&& other) noexcept;
    ~UnnamedFile();

    int fd() const { return file_.get(); }
    FileIdentity identity() const { return identity_; }
    // Whether the file lives under a hidden name until it is linked.
    bool has_hidden_name() const { return !hidden_path_.empty(); }

    // Writes every byte at the end of what is written so far.
    std::expected<void, std::string> write(std::span<const std::byte> bytes) { return write_all(fd(), bytes); }

    // Gives the file the name `path` in one step that fails with CreateError::present()
    // when any entry of that name exists (a dangling link too); nothing is replaced.
    // Once linked, the file keeps that name whatever happens to this object.
    std::expected<void, CreateError> link_as(const std::string& path);

    // Closes the file; some file systems only report the last write error here.
    std::expected<void, std::string> close() { return file_.close(); }

private:
    UnnamedFile(UniqueFd file, std::string hidden_path);
    // The file, once it knows which file it is.
    static std::expected<UnnamedFile, std::string> with_identity(UnnamedFile file);
    void drop_hidden_name() noexcept;

    UniqueFd file_;
    std::string hidden_path_;  // empty for an anonymous file, and once linked
    FileIdentity identity_;
};

// The walk of free_name.h, linking a finished file into place.
std::expected<std::string, std::string> link_under_first_free_name(UnnamedFile& file, std::string_view folder,
                                                                   const NameSeries& names);

}  // namespace platform
