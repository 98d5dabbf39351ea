#include "app/download_pdf.h"

#include <memory>

#include "app/download_naming.h"
#include "app/downloaded_files.h"
#include "platform/system/exclusive_file.h"
#include "platform/system/folders.h"
#include "platform/system/unnamed_file.h"
#include "platform/net/http_client.h"
#include "platform/runtime/task_runtime.h"
#include "util/text.h"

namespace app {
namespace {

// Runs on a worker: the folder look-up, the write and the linking all block. The body is
// written into a file with no name yet and only named once complete, so no partial file
// ever stands under a name the user trusts.
std::expected<std::string, std::string> save(const std::string& url, platform::HttpBody body)
{
    const auto folder = platform::downloads_folder();
    if (!folder)
        return std::unexpected(std::string(kNoDownloadsFolderText));
    auto file = platform::UnnamedFile::create_in(*folder);
    if (!file)
        return std::unexpected(std::move(file.error()));
    if (auto written = file->write(body.bytes()); !written)
        return std::unexpected(std::move(written.error()));
    body = {};
    auto linked = unique_download_path(*folder, pdf_file_name_from_url(url),
                                       [&](const std::string& path) { return file->link_as(path); });
    if (!linked)
        return std::unexpected(std::move(linked.error()));
    if (auto closed = file->close(); !closed) {
        platform::remove_file(*linked);
        return std::unexpected(std::move(closed.error()));
    }
    // Paths are bytes here; the page gets text. A byte that is not UTF-8 becomes U+FFFD.
    std::string path = util::utf8_lossy(*linked);
    downloaded_files().insert(path);
    return path;
}

}  // namespace

void download_pdf(std::string url, DownloadDone done)
{
    std::string url_for_name = url;
    platform::http_get(std::move(url), [url = std::move(url_for_name), done = std::move(done)](
                                           platform::HttpOutcome fetched) mutable {
        // The engine thread only hands over; the disk work must not stall other transfers.
        platform::spawn_task([url = std::move(url), fetched = std::move(fetched), done = std::move(done)]() mutable {
            if (!fetched) {
                done(std::unexpected(std::move(fetched.error())));
                return;
            }
            // Two statements: the body (a parameter of save) is gone before the answer.
            auto saved = save(url, std::move(*fetched));
            done(std::move(saved));
        });
    });
}

}  // namespace app
