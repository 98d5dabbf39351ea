#include "app/open_file.h"

#include "app/downloaded_files.h"
#include "platform/system/default_app.h"
#include "platform/system/unnamed_file.h"

namespace app {

std::expected<void, std::string> open_file(const std::string& path)
{
    // The page may name any path: only our own downloads get as far as the system.
    const auto saved = downloaded_files().find(path);
    if (!saved)
        return std::unexpected(std::string(kOpenFileRefusedText));
    // The name must still be the very file we saved: not a link put in its place, not
    // another file moved there since.
    if (const auto now = platform::entry_at(path); now && (now->is_symbolic_link || now->identity != *saved))
        return std::unexpected(std::string(kOpenFileRefusedText));
    if (!platform::open_with_default_app(path))
        return std::unexpected(std::string("IO error"));
    return {};
}

}  // namespace app
