#pragma once
// A native window holding one web view; its label is its identity.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gobject_ptr.h"

namespace platform {

class Window {
public:
    // `notice_area` holds the window's download notices, outside the page.
    Window(std::string label, GtkWindow* window, WebKitWebView* web_view, GtkWidget* notice_area = nullptr);

    // Admission reads the label under the window's own lock.
    std::string label() const;
    std::unique_lock<std::mutex> lock() const { return std::unique_lock(mutex_); }
    const std::string& label_locked() const { return label_; }

    GtkWindow* gtk_window() const { return window_.get(); }
    WebKitWebView* web_view() const { return web_view_.get(); }
    GtkWidget* notice_area() const { return notice_area_.get(); }

    // Runs a script in the top-level document, without waiting for its result.
    void evaluate_script(const std::string& script) const;

private:
    mutable std::mutex mutex_;
    std::string label_;
    // References of our own: whoever still holds the Window after the user closed it holds
    // destroyed but valid objects, never freed memory.
    GObjectPtr<GtkWindow> window_;
    GObjectPtr<WebKitWebView> web_view_;
    GObjectPtr<GtkWidget> notice_area_;
};

}  // namespace platform
