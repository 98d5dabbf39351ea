#pragma once
// POSIX path arithmetic on texts, as pages expect it: nothing here touches the file system
// (resolve reads only the current folder).

#include <span>
#include <string>
#include <string_view>

namespace platform::groups::path_text {

// "." and ".." taken out, repeated slashes made one; a trailing slash is kept; "" gives ".".
std::string normalize(std::string_view path);
// The non-empty parts joined by "/", then normalized; no parts gives ".".
std::string join(std::span<const std::string> parts);
// An absolute path: the parts from the last absolute one on, against `current_folder`,
// normalized and without a trailing slash.
std::string resolve(std::span<const std::string> parts, std::string_view current_folder);
// The path without its last part: "/a/b/" gives "/a", "a" gives ".", "/" gives "/".
std::string dirname(std::string_view path);
// The last part, trailing slashes ignored; `suffix` is taken off it unless it is the whole part.
std::string basename(std::string_view path, std::string_view suffix = {});
// From the last "." of the last part on; "" when it has none or only a leading one.
std::string extname(std::string_view path);
bool is_absolute(std::string_view path);

}  // namespace platform::groups::path_text
