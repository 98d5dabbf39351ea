#pragma once
// A file that another writer fills under a private name of ours, and that gets a name the
// user sees only once it is whole, without ever replacing an entry that is there.

#include <expected>
#include <functional>
#include <string>

namespace platform {

// Creates a new, empty, hidden file with a fresh random name in `folder` and answers its
// path. Only this file may be removed when its download fails.
std::expected<std::string, std::string> create_private_file(const std::string& folder);

// Gives the whole file at `from` the first name of the walk `candidate(0)`, `candidate(1)`, …
// under which `folder` holds no entry (any entry counts: a file, a folder, a link), with a
// link that never replaces; then drops the private name. Answers the full path, or the
// file system's text for any failure other than a name being taken.
std::expected<std::string, std::string> link_under_first_free_name(
    const std::string& from, const std::string& folder, const std::function<std::string(long long)>& candidate);

}  // namespace platform
