#pragma once
// Downloads the web engine starts itself (attachments, `download` links, types it cannot
// show). Each gets its name the way our own downloads do, is written under a hidden name of
// ours and linked into place only when whole, so the engine can neither replace nor delete a
// file the user already has; a body whose end the engine cannot check is fetched by our own
// client instead. Each gets a native notice in its window.

#include <expected>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>

#include <sys/types.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gobject_ptr.h"
#include "platform/net/http_client.h"
#include "platform/system/file_identity.h"
#include "platform/web/window_registry.h"

namespace platform {

// Told the full path (as UTF-8 text) of every file saved this way and which file it is,
// on the main thread.
using DownloadSavedHook = std::function<void(const std::string& path, const FileIdentity& identity)>;

class EngineDownloads {
public:
    EngineDownloads(const WindowRegistry& windows, DownloadSavedHook saved);
    // Cancels what still runs and removes its unfinished files (so does the end of the
    // process, however it ends short of being killed).
    ~EngineDownloads();
    EngineDownloads(const EngineDownloads&) = delete;
    EngineDownloads& operator=(const EngineDownloads&) = delete;

    // Starts watching the context's downloads; once, after the application is built.
    void watch(WebKitWebContext* context);

private:
    struct Running;

    void started(WebKitDownload* download);
    void decide(WebKitDownload* download, const char* suggested);
    void received(WebKitDownload* download);
    void failed(WebKitDownload* download, const GError* error);
    void finished(WebKitDownload* download);
    // The engine cannot tell a whole body from a cut one: our own client fetches it instead.
    void fetch_again(WebKitDownload* download, Running& running);
    void fetched_again(WebKitDownload* download, HttpFileOutcome fetched);
    // The engine says nothing to the downloads of a network process that died: they are
    // failed here, and what they left is removed.
    void watch_network_process(pid_t pid);
    void network_process_ended(pid_t pid);
    // A download that ends before the engine named it gets its name from its address.
    void name_if_unnamed(WebKitDownload* download, Running& running);
    // The end a download came to: the notice says it, and a saved file is reported.
    void settle(Running& running, const std::expected<std::string, std::string>& placed);
    Running* find(WebKitDownload* download);
    // The download area of the window whose view started it; null when it has none.
    GtkWidget* notice_area_for(WebKitDownload* download) const;

    const WindowRegistry& windows_;
    DownloadSavedHook saved_;
    GObjectPtr<WebKitWebContext> context_;
    std::map<WebKitDownload*, std::unique_ptr<Running>> running_;
    std::set<pid_t> watched_;
    // Our own fetches outlive this object; their answers then find nobody to tell.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// A response the view cannot show (a document type it has no viewer for) is downloaded
// instead of being dropped without a word.
void download_what_cannot_be_shown(WebKitWebView* view);

}  // namespace platform
