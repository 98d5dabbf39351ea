#include "app/download_pdf.h"

#include <memory>

#include <glib.h>

#include "app/download_naming.h"
#include "app/downloaded_files.h"
#include "platform/system/exclusive_file.h"
#include "platform/system/folders.h"
#include "platform/gobject_ptr.h"
#include "platform/net/http_client.h"
#include "platform/runtime/task_runtime.h"

namespace app {
namespace {

// Paths are bytes here; the page gets text. A byte that is not UTF-8 becomes U+FFFD.
std::string as_utf8(const std::string& path)
{
    if (g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr))
        return path;
    const platform::GCharPtr valid{g_utf8_make_valid(path.data(), static_cast<gssize>(path.size()))};
    return std::string(valid.get());
}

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
    std::string path = as_utf8(created->path);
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
        // (Shared only because a task must be copyable; the body itself is never copied.)
        auto shared = std::make_shared<platform::HttpOutcome>(std::move(fetched));
        platform::spawn_task([url = std::move(url), shared, done = std::move(done)]() mutable {
            platform::HttpOutcome fetched = std::move(*shared);
            shared.reset();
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
