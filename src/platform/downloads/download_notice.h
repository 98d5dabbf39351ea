#pragma once
// One line in the window's download area, drawn by GTK outside the page so that no page can
// hide or imitate it: the file's name and progress while it downloads, then "打开文件" on
// success (gone by itself after a while) or the reason on failure (stays until closed, as
// the page's own failure notice does). The area never takes more than a few lines of the
// window, however many downloads run: beyond those it scrolls, and the page keeps the rest.

#include <cstdint>
#include <string>
#include <string_view>

#include <gtk/gtk.h>

#include "platform/gobject_ptr.h"
#include "platform/system/file_identity.h"

namespace platform {

// How long a success stays on screen, as long as the page's own PDF notice stays.
inline constexpr unsigned kSucceededNoticeMilliseconds = 15000;

// The widget names a reader of the window's widget tree finds them by.
inline constexpr const char* kNoticeAreaName = "download-notices";
inline constexpr const char* kNoticeName = "download-notice";

// Lines the area shows before it scrolls.
inline constexpr int kNoticeLinesShown = 3;

// The area under the web view that holds the lines, at most kNoticeLinesShown of them high;
// empty, it is hidden and takes no room.
GtkWidget* make_notice_area();

class DownloadNotice {
public:
    DownloadNotice() = default;
    // Adds a running line for `name` at the end of `area` (no line when `area` is null).
    DownloadNotice(GtkWidget* area, std::string_view name);

    // `fraction` in [0, 1], or negative when the length is unknown.
    void progress(double fraction, std::uint64_t received_bytes);
    // `shown` is the path as text; `path` the one the open button hands to the desktop,
    // through the same check as a page's open_file, provided it is still the file `saved`.
    void succeeded(const std::string& shown, const std::string& path, const FileIdentity& saved);
    void failed(std::string_view reason);

private:
    void show_end(const char* state, const char* title, const std::string& detail);

    std::string name_;
    // Our references: the user may close the window, and with it the line, at any time.
    GObjectPtr<GtkWidget> line_;
    GObjectPtr<GtkWidget> title_;
    GObjectPtr<GtkWidget> detail_;
    GObjectPtr<GtkWidget> bar_;
    GObjectPtr<GtkWidget> buttons_;
};

}  // namespace platform
