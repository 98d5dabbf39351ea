/*
 * Keeps a mutex-guarded map from saved path text to file identity, filled by download_pdf and by
 * web-view downloads, and read by open_file.
 */
#include "app/downloaded_files.h"

namespace app {

void DownloadedFiles::insert(std::string path, platform::FileIdentity identity)
{
    std::lock_guard lock(mutex_);
    // Saving the same path again replaces the earlier identity.
    files_.insert_or_assign(std::move(path), identity);
}

std::optional<platform::FileIdentity> DownloadedFiles::find(std::string_view path) const
{
    std::lock_guard lock(mutex_);
    if (const auto found = files_.find(path); found != files_.end())
        return found->second;
    return std::nullopt;
}

DownloadedFiles& downloaded_files()
{
    // A function-local static is initialised once, even under concurrent first calls.
    static DownloadedFiles files;
    return files;
}

void record_engine_download(const std::string& path, const platform::FileIdentity& identity)
{
    downloaded_files().insert(path, identity);
}

}  // namespace app
