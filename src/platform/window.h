#pragma once
// A native window holding one web view; its label is its identity.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace platform {

class Window {
public:
    Window(std::string label, GtkWindow* window, WebKitWebView* web_view);

    // Admission reads the label under the window's own lock.
    std::string label() const;
    std::unique_lock<std::mutex> lock() const { return std::unique_lock(mutex_); }
    const std::string& label_locked() const { return label_; }

    GtkWindow* gtk_window() const { return window_; }
    WebKitWebView* web_view() const { return web_view_; }

    // Runs a script in the top-level document, without waiting for its result.
    void evaluate_script(const std::string& script) const;

private:
    mutable std::mutex mutex_;
    std::string label_;
    GtkWindow* window_;       // owned by GTK: a toplevel lives until it is destroyed
    WebKitWebView* web_view_;  // owned by the window
};

}  // namespace platform
