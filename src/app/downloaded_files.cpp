#include "app/downloaded_files.h"

namespace app {

void DownloadedFiles::insert(std::string path)
{
    std::lock_guard lock(mutex_);
    paths_.insert(std::move(path));
}

bool DownloadedFiles::contains(std::string_view path) const
{
    std::lock_guard lock(mutex_);
    return paths_.contains(path);
}

DownloadedFiles& downloaded_files()
{
    static DownloadedFiles files;
    return files;
}

void record_engine_download(const std::string& path, const platform::FileIdentity& identity)
{
    // Only the path counts here for now; the identity is what the saved file was, for a
    // check that the name still stands for it.
    (void)identity;
    downloaded_files().insert(path);
}

}  // namespace app
