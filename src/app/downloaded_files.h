#pragma once
// The files download_pdf saved during this run: the only files open_file will open.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system/file_identity.h"

namespace app {

class DownloadedFiles {
public:
    // Both take the lock for this one step only, never across network or file work.
    // `identity`: the file as it was saved, so that a path pointed elsewhere since is known.
    void insert(std::string path, platform::FileIdentity identity);
    // The identity saved under exactly this path text: letter case counts, nothing is
    // normalised. Empty for a path not saved in this run.
    std::optional<platform::FileIdentity> find(std::string_view path) const;
    bool contains(std::string_view path) const { return find(path).has_value(); }

private:
    mutable std::mutex mutex_;
    std::map<std::string, platform::FileIdentity, std::less<>> files_;
};

// The one instance of the process: empty at start, never written to disk.
DownloadedFiles& downloaded_files();

// A file that a download the web view started saved this run: open_file may open it too.
void record_engine_download(const std::string& path, const platform::FileIdentity& identity);

}  // namespace app
