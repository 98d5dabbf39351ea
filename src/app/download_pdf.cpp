#include "app/download_pdf.h"

#include <memory>

#include "app/download_naming.h"
#include "app/downloaded_files.h"
#include "platform/system/exclusive_file.h"
#include "platform/system/folders.h"
#include "platform/net/http_client.h"
#include "platform/runtime/task_runtime.h"
#include "util/text.h"

namespace app {
namespace {

std::expected<void, std::string> write_whole(platform::UniqueFd& file, const platform::HttpBody& body)
{
    if (auto written = platform::write_all(file.get(), body.bytes()); !written)
        return written;
    return file.close();
}

// Runs on a worker: the folder look-up, the creation and the write all block.
std::expected<std::string, std::string> save(const std::string& url, platform::HttpBody body)
{
    const auto folder = platform::downloads_folder();
    if (!folder)
        return std::unexpected(std::string(kNoDownloadsFolderText));
    auto created = unique_download_path(*folder, pdf_file_name_from_url(url), platform::create_new_file);
    if (!created)
        return std::unexpected(std::move(created.error()));
    if (auto written = write_whole(created->file, body); !written) {
        // A half-written file under a name the user trusts is worse than none.
        created->file.reset();
        platform::remove_file(created->path);
        return std::unexpected(std::move(written.error()));
    }
    body = {};
    // Paths are bytes here; the page gets text. A byte that is not UTF-8 becomes U+FFFD.
    std::string path = util::utf8_lossy(created->path);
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
