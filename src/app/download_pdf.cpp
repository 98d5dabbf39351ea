#include "app/download_pdf.h"

#include "app/downloaded_files.h"
#include "platform/net/http_client.h"
#include "platform/runtime/task_runtime.h"
#include "platform/system/download_name.h"
#include "platform/system/folders.h"
#include "platform/system/when_complete/unnamed_file.h"
#include "util/text.h"

namespace app {
namespace {

// Runs on a worker: linking and closing block. The body is already complete in a file
// with no name; only now does it get one, so no partial file ever stands under a name
// the user trusts.
std::expected<std::string, std::string> save(const std::string& url, const std::string& folder,
                                             platform::UnnamedFile file)
{
    auto linked = platform::unique_pdf_download_path(folder, platform::pdf_file_name_from_url(url),
                                                     [&](const std::string& path) { return file.link_as(path); });
    if (!linked)
        return std::unexpected(std::move(linked.error()));
    if (auto closed = file.close(); !closed) {
        // Some file systems report a lost write only here: the name must not stay.
        platform::remove_file(*linked);
        return std::unexpected(std::move(closed.error()));
    }
    // Paths are bytes here; the page gets text. A byte that is not UTF-8 becomes U+FFFD.
    std::string path = util::utf8_lossy(*linked);
    downloaded_files().insert(path, file.identity());
    return path;
}

}  // namespace

void download_pdf(std::string url, DownloadDone done)
{
    // Looked up as the download starts: with no folder at all, no request is made.
    auto folder = platform::downloads_folder();
    if (!folder) {
        done(std::unexpected(std::string(kNoDownloadsFolderText)));
        return;
    }
    std::string url_for_name = url;
    std::string folder_for_file = *folder;
    platform::http_download(
        std::move(url), std::move(folder_for_file),
        [url = std::move(url_for_name), folder = std::move(*folder),
         done = std::move(done)](platform::HttpFileOutcome fetched) mutable {
            if (!fetched) {
                done(std::unexpected(std::move(fetched.error())));
                return;
            }
            // The engine thread only hands over: linking must not stall other transfers.
            platform::spawn_task([url = std::move(url), folder = std::move(folder), file = std::move(*fetched),
                                  done = std::move(done)]() mutable { done(save(url, folder, std::move(file))); });
        });
}

}  // namespace app
