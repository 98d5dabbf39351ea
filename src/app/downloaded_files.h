#pragma once
// The paths download_pdf saved during this run: the only files open_file will open.

#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "platform/system/unnamed_file.h"

namespace app {

class DownloadedFiles {
public:
    // Both take the lock for this one step only, never across network or file work.
    void insert(std::string path);
    // Exact text equality: letter case counts, nothing is normalised.
    bool contains(std::string_view path) const;

private:
    mutable std::mutex mutex_;
    std::set<std::string, std::less<>> paths_;
};

// The one instance of the process: empty at start, never written to disk.
DownloadedFiles& downloaded_files();

// A file that a download the web view started saved this run: open_file may open it too.
void record_engine_download(const std::string& path, const platform::FileIdentity& identity);

}  // namespace app
