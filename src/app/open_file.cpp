#include "app/open_file.h"

#include "app/downloaded_files.h"
#include "platform/system/default_app.h"

namespace app {

std::expected<void, std::string> open_file(const std::string& path)
{
    // The page may name any path: only our own downloads get as far as the system.
    if (!downloaded_files().contains(path))
        return std::unexpected(std::string(kOpenFileRefusedText));
    if (!platform::open_with_default_app(path))
        return std::unexpected(std::string("IO error"));
    return {};
}

}  // namespace app
