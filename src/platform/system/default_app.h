#pragma once
// Opening a file with the application the desktop associates with its type.

#include <expected>
#include <string>

namespace platform {

// Opens `path` through GIO's default application for the file (no shell is involved).
// When the first attempt fails, tries once more on the absolute, "."/".."-free form of
// the path, provided the path exists. The error is the first attempt's message.
std::expected<void, std::string> open_with_default_app(const std::string& path);

}  // namespace platform
