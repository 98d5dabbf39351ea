#pragma once
// Hidden names of ours in a user's folder: ".partial-" and 16 random hexadecimal digits,
// each noted in the run's record (hidden_record.h) before it exists. The one way such a
// name is made, removed, or handed over to the name the user will see.

#include <expected>
#include <string>

#include "platform/system/exclusive_file.h"

namespace platform {

// A new, empty file under a hidden name, open for writing.
struct HiddenFile {
    UniqueFd fd;
    std::string path;
};

// Fails with the file system's text (or the refusal of a NUL byte in `folder`).
std::expected<HiddenFile, std::string> make_hidden_file_in(const std::string& folder);
// A folder of ours, for a writer that leaves files of its own beside the one it was asked
// to write. Fails like make_hidden_file_in.
std::expected<std::string, std::string> make_hidden_folder_in(const std::string& folder);

// Removes a hidden file now / a hidden folder with everything in it now.
void remove_hidden_file(const std::string& path) noexcept;
void remove_hidden_folder(const std::string& path);

// Gives the file under the hidden name `hidden` the name `path` in one step that fails with
// CreateError::present() when any entry of that name exists (a dangling link too): nothing
// is replaced. On a file system without hard links the name is moved instead, still never
// replacing. Once it succeeds the hidden name is gone; when it fails, it stays.
std::expected<void, CreateError> publish_hidden_file(const std::string& hidden, const std::string& path);

}  // namespace platform
