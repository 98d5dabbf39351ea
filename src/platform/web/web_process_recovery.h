#pragma once
// A web view whose web process ends unexpectedly (a crash, the memory limit) gets its page
// back once by itself. Whatever the page does as it loads (downloads among it) must not
// happen again and again, so after that one reload a native line above the page offers
// "重新加载" and the user decides.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace platform {

// The widget names a reader of the window's widget tree finds the line by.
inline constexpr const char* kWebProcessNoticeName = "web-process-notice";
inline constexpr const char* kReloadButtonLabel = "重新加载";

// Watches `view` for as long as it lives; the line, hidden until needed, is packed at the
// start of `layout` (above the view in a vertical box).
void recover_from_web_process_ends(WebKitWebView* view, GtkBox* layout);

}  // namespace platform
