#pragma once
// The names a download the web engine started may get in the Downloads folder: the server's
// suggestion, else the address's last path segment, else "download"; made safe for the file
// system the way our own downloads' names are; then name_1.ext, name_2.ext… while taken.

#include <string_view>

#include "platform/system/free_name.h"

namespace platform {

// `suggested` is what the engine read from the response (Content-Disposition, a `download`
// attribute); `address` is the address the body came from. Every name of the series holds
// no slash and none is "", "." or "..", so each names an entry inside the folder. The
// number goes before the extension (the part from the last dot; a leading dot starts none).
NameSeries engine_download_names(std::string_view suggested, std::string_view address);

}  // namespace platform
