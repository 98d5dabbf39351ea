#include "app/open_file.h"

#include "app/downloaded_files.h"

namespace app {

std::expected<void, std::string> open_file(const std::string& path)
{
    // The page may name any path: only our own downloads get as far as the system.
    const auto saved = downloaded_files().find(path);
    if (!saved)
        return std::unexpected(std::string(kOpenFileRefusedText));
    // The same check as the download notice's own button: still the very file we saved,
    // and nothing that would run.
    if (auto opened = platform::open_downloaded_file(path, *saved); !opened)
        return std::unexpected(opened.error().refused ? std::move(opened.error().text) : std::string("IO error"));
    return {};
}

}  // namespace app
