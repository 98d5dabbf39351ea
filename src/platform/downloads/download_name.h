#pragma once
// The name a download the web engine started gets in the Downloads folder: the server's
// suggestion, else the address's last path segment, else "download"; made safe for the file
// system the way our own downloads' names are; numbered name_1.ext, name_2.ext… while taken.

#include <string>
#include <string_view>

namespace platform {

// `suggested` is what the engine read from the response (Content-Disposition, a `download`
// attribute); `address` is the address the body came from. The result holds no slash and
// is never "", "." or "..", so it always names an entry inside the folder.
std::string engine_download_name(std::string_view suggested, std::string_view address);

// The walk's candidate `n`: the name itself for 0, else the name with "_<n>" before its
// extension (the part from the last dot; a leading dot starts no extension).
std::string numbered_download_name(std::string_view name, long long n);

}  // namespace platform
