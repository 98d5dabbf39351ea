#include "platform/downloads/engine_downloads.h"

#include <optional>
#include <vector>

#include "platform/downloads/download_notice.h"
#include "platform/downloads/network_process.h"
#include "platform/downloads/own_fetch.h"
#include "platform/system/download_name.h"
#include "platform/system/folders.h"
#include "platform/system/free_name.h"
#include "platform/system/when_complete/hidden_place.h"
#include "platform/system/when_complete/unnamed_file.h"
#include "util/format.h"
#include "util/text.h"

namespace platform {

struct EngineDownloads::Running {
    GObjectPtr<WebKitDownload> download;
    std::string folder;
    NameSeries names;
    // Where the engine writes: a hidden folder of ours, with whatever the engine leaves in
    // it beside the file (a dead network process leaves them there). Dropped, with all it
    // holds, once the download is over; after a success the file is in place already.
    std::optional<HiddenPlace> place;
    // The network process that carries it.
    pid_t network_process = 0;
    // Handed over to our own client: the engine has no part in it any more.
    bool fetched_by_us = false;
    std::optional<std::string> failure;  // the first reason wins
    std::optional<DownloadNotice> notice;
};

namespace {

constexpr const char* kNetworkProcessEndedText = "下载中断：网络进程意外结束";
constexpr const char* kCutOffText = "连接中断：只收到 {} 字节，应有 {} 字节";

std::string address_of(WebKitDownload* download)
{
    if (WebKitURIResponse* response = webkit_download_get_response(download))
        if (const char* uri = webkit_uri_response_get_uri(response))
            return uri;
    if (WebKitURIRequest* request = webkit_download_get_request(download))
        if (const char* uri = webkit_uri_request_get_uri(request))
            return uri;
    return {};
}

// The engine reports a body that ended before its announced length as a success; a file
// that silently lacks its end is worse than none. Only a plain body of an announced length
// comes this way: chunked and coded ones are fetched by our own client (own_fetch.h).
std::optional<std::string> cut_off(WebKitDownload* download)
{
    WebKitURIResponse* response = webkit_download_get_response(download);
    if (!response)
        return std::nullopt;
    const guint64 announced = webkit_uri_response_get_content_length(response);
    const guint64 received = webkit_download_get_received_data_length(download);
    if (announced == 0 || received >= announced)
        return std::nullopt;
    if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response))
        if (const char* coding = soup_message_headers_get_one(headers, "Content-Encoding");
            coding && g_ascii_strcasecmp(coding, "identity") != 0)
            return std::nullopt;
    return util::format(kCutOffText, received, announced);
}

}  // namespace

EngineDownloads::EngineDownloads(const WindowRegistry& windows, DownloadSavedHook saved)
    : windows_(windows), saved_(std::move(saved))
{
}

EngineDownloads::~EngineDownloads()
{
    // Dropping each unfinished download's place removes it.
    for (const auto& [download, running] : running_) {
        g_signal_handlers_disconnect_by_data(download, this);
        webkit_download_cancel(download);
        running->place.reset();
    }
    running_.clear();
    if (context_)
        g_signal_handlers_disconnect_by_data(context_.get(), this);
}

void EngineDownloads::watch(WebKitWebContext* context)
{
    context_ = GObjectPtr<WebKitWebContext>::retain(context);
    g_signal_connect(context, "download-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer self) noexcept {
                         static_cast<EngineDownloads*>(self)->started(download);
                     }),
                     this);
}

GtkWidget* EngineDownloads::notice_area_for(WebKitDownload* download) const
{
    if (WebKitWebView* view = webkit_download_get_web_view(download))
        if (auto window = windows_.window_for_view(view))
            return window->notice_area();
    return nullptr;
}

EngineDownloads::Running* EngineDownloads::find(WebKitDownload* download)
{
    const auto found = running_.find(download);
    return found == running_.end() ? nullptr : found->second.get();
}

void EngineDownloads::started(WebKitDownload* download)
{
    auto running = std::make_unique<Running>();
    running->download = GObjectPtr<WebKitDownload>::retain(download);
    running->network_process = current_network_process();
    watch_network_process(running->network_process);
    running_.emplace(download, std::move(running));

    g_signal_connect(download, "decide-destination",
                     G_CALLBACK(+[](WebKitDownload* download, char* suggested, gpointer self) noexcept -> gboolean {
                         static_cast<EngineDownloads*>(self)->decide(download, suggested);
                         return TRUE;
                     }),
                     this);
    g_signal_connect(download, "received-data",
                     G_CALLBACK(+[](WebKitDownload* download, guint64, gpointer self) noexcept {
                         static_cast<EngineDownloads*>(self)->received(download);
                     }),
                     this);
    g_signal_connect(download, "failed",
                     G_CALLBACK(+[](WebKitDownload* download, GError* error, gpointer self) noexcept {
                         static_cast<EngineDownloads*>(self)->failed(download, error);
                     }),
                     this);
    g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* download, gpointer self) noexcept {
                         static_cast<EngineDownloads*>(self)->finished(download);
                     }),
                     this);
}

void EngineDownloads::decide(WebKitDownload* download, const char* suggested)
{
    Running* running = find(download);
    if (!running)
        return;
    running->names = engine_download_names(suggested ? suggested : "", address_of(download));
    running->notice.emplace(notice_area_for(download), running->names.first);

    const auto folder = downloads_folder();
    if (!folder) {
        running->failure = kNoDownloadsFolderText;
        webkit_download_cancel(download);
        return;
    }
    running->folder = *folder;
    if (!engine_can_vouch_for_end(download)) {
        fetch_again(download, *running);
        return;
    }
    // The engine is told a path, so the file needs a name: a hidden one of ours, in a hidden
    // folder of ours, so that whatever else the engine makes there is ours to remove too.
    auto place = HiddenPlace::make_in(*folder);
    if (!place) {
        running->failure = std::move(place.error());
        webkit_download_cancel(download);
        return;
    }
    running->place.emplace(std::move(*place));
    // The engine replaces only our own empty file; and whatever it removes on a failure is
    // that file, never one of the user's.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, running->place->file_path().c_str());
}

void EngineDownloads::received(WebKitDownload* download)
{
    Running* running = find(download);
    if (!running || !running->notice)
        return;
    WebKitURIResponse* response = webkit_download_get_response(download);
    const bool length_known = response && webkit_uri_response_get_content_length(response) > 0;
    running->notice->progress(length_known ? webkit_download_get_estimated_progress(download) : -1.0,
                              webkit_download_get_received_data_length(download));
}

void EngineDownloads::failed(WebKitDownload* download, const GError* error)
{
    Running* running = find(download);
    if (running && !running->failure)
        running->failure = error && error->message ? error->message : "download failed";
}

void EngineDownloads::finished(WebKitDownload* download)
{
    const auto found = running_.find(download);
    if (found == running_.end())
        return;
    std::unique_ptr<Running> running = std::move(found->second);
    running_.erase(found);
    g_signal_handlers_disconnect_by_data(download, this);

    name_if_unnamed(download, *running);
    if (!running->failure)
        running->failure = cut_off(download);
    std::expected<std::string, std::string> placed = std::unexpected(running->failure.value_or(""));
    if (!running->failure && running->place)
        placed = link_under_first_free_name(*running->place, running->folder, running->names);
    running->place.reset();
    settle(*running, placed);
}

void EngineDownloads::name_if_unnamed(WebKitDownload* download, Running& running)
{
    if (running.notice)
        return;
    // It failed before the engine had a response to name it by.
    running.names = engine_download_names("", address_of(download));
    running.notice.emplace(notice_area_for(download), running.names.first);
}

void EngineDownloads::watch_network_process(pid_t pid)
{
    if (pid <= 0 || watched_.contains(pid))
        return;
    const bool watching = when_process_ends(pid, [this, alive = std::weak_ptr(alive_), pid] {
        if (!alive.expired())
            network_process_ended(pid);
    });
    if (watching)
        watched_.insert(pid);
}

void EngineDownloads::network_process_ended(pid_t pid)
{
    watched_.erase(pid);
    std::vector<WebKitDownload*> over;
    for (const auto& [download, running] : running_)
        if (running->network_process == pid && !running->fetched_by_us)
            over.push_back(download);
    for (WebKitDownload* download : over) {
        const auto found = running_.find(download);
        std::unique_ptr<Running> running = std::move(found->second);
        running_.erase(found);
        g_signal_handlers_disconnect_by_data(download, this);
        running->place.reset();
        name_if_unnamed(download, *running);
        settle(*running, std::unexpected(std::string(kNetworkProcessEndedText)));
    }
}

void EngineDownloads::fetch_again(WebKitDownload* download, Running& running)
{
    // The engine's copy is not wanted; it has written nothing yet, having no destination.
    running.fetched_by_us = true;
    g_signal_handlers_disconnect_by_data(download, this);
    webkit_download_cancel(download);
    fetch_with_own_client(context_.get(), address_of(download), running.folder,
                          [this, alive = std::weak_ptr(alive_), download](HttpFileOutcome fetched) {
                              if (!alive.expired())
                                  fetched_again(download, std::move(fetched));
                          });
}

void EngineDownloads::fetched_again(WebKitDownload* download, HttpFileOutcome fetched)
{
    const auto found = running_.find(download);
    if (found == running_.end())
        return;
    std::unique_ptr<Running> running = std::move(found->second);
    running_.erase(found);
    if (!fetched) {
        settle(*running, std::unexpected(std::move(fetched.error())));
        return;
    }
    auto placed = link_under_first_free_name(*fetched, running->folder, running->names);
    if (placed)
        if (auto closed = fetched->close(); !closed) {
            // Some file systems report a lost write only here: the name must not stay.
            remove_file(*placed);
            placed = std::unexpected(std::move(closed.error()));
        }
    settle(*running, placed);
}

void EngineDownloads::settle(Running& running, const std::expected<std::string, std::string>& placed)
{
    if (!placed) {
        running.notice->failed(placed.error());
        return;
    }
    // Paths are bytes here; the notice and the pages that may ask to open it speak text.
    const std::string text = util::utf8_lossy(*placed);
    // The file the name stands for, read at once: the engine wrote a file of its own under
    // our hidden name, so the one made at the start is not it.
    const FileIdentity identity = entry_at(*placed).value_or(EntryAtPath{}).identity;
    running.notice->succeeded(text, *placed, identity);
    if (saved_)
        saved_(text, identity);
}

void download_what_cannot_be_shown(WebKitWebView* view)
{
    g_signal_connect(view, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer) noexcept -> gboolean {
                         if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
                             return FALSE;
                         auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
                         if (webkit_response_policy_decision_is_mime_type_supported(response))
                             return FALSE;
                         // "No content": nothing to show and nothing to save.
                         const guint status = webkit_uri_response_get_status_code(
                             webkit_response_policy_decision_get_response(response));
                         if (status == 204 || status == 205)
                             return FALSE;
                         webkit_policy_decision_download(decision);
                         return TRUE;
                     }),
                     nullptr);
}

}  // namespace platform
