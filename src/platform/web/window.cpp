/*
 * Holds its own reference to each GTK object it is given, copies out its label under its mutex,
 * and sends scripts to its web view.
 */
#include "platform/web/window.h"

namespace platform {

Window::Window(std::string label, GtkWindow* window, WebKitWebView* web_view, GtkWidget* notice_area)
    : label_(std::move(label)), window_(GObjectPtr<GtkWindow>::retain(window)),
      web_view_(GObjectPtr<WebKitWebView>::retain(web_view)), notice_area_(GObjectPtr<GtkWidget>::retain(notice_area))
{
}

std::string Window::label() const
{
    std::lock_guard guard(mutex_);
    return label_;
}

void Window::evaluate_script(const std::string& script) const
{
    // With no callback passed, the script's result and any error it raises are dropped.
    webkit_web_view_evaluate_javascript(web_view_.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

}  // namespace platform
