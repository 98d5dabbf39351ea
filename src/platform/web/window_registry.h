#pragma once
// The application's open windows by label, the word when the last one closes, and the scripts
// every later window runs before all others.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <webkit2/webkit2.h>

#include "platform/web/window.h"

namespace platform {

class WindowRegistry {
public:
    std::shared_ptr<Window> window(std::string_view label) const;
    std::shared_ptr<Window> window_for_view(WebKitWebView* view) const;
    std::vector<std::shared_ptr<Window>> windows() const;
    // False, and nothing registered, when the label is taken.
    bool register_window(std::shared_ptr<Window> window);
    void forget_window(const Window& window);

    // Called when the last window has closed (the run step ends the process there).
    void on_last_window_closed(std::function<void()> callback) { last_window_closed_ = std::move(callback); }

    // An embedder's own instrumentation, in every document (the program adds none).
    void add_leading_script(std::string script) { leading_scripts_.push_back(std::move(script)); }
    const std::vector<std::string>& leading_scripts() const { return leading_scripts_; }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Window>, std::less<>> windows_;
    std::function<void()> last_window_closed_;
    std::vector<std::string> leading_scripts_;
};

}  // namespace platform
