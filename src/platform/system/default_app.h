#pragma once
// Opening a file or a link with the application the desktop associates with it.

#include <expected>
#include <string>

namespace platform {

// Opens `path` through GIO's default application for the file (no shell is involved).
// When the first attempt fails, tries once more on the absolute, "."/".."-free form of
// the path, provided the path exists. The error is the first attempt's message.
std::expected<void, std::string> open_with_default_app(const std::string& path);

// Opens `uri` with the desktop's default handler for its scheme or, for a file, its type.
// The handler is started on its own: it gets none of this program's output, which a
// handler that stays open would otherwise hold for as long as it runs.
std::expected<void, std::string> open_uri_with_default_app(const std::string& uri);

}  // namespace platform
