/*
 * Keeps shared Windows in a label-keyed map behind one mutex. Lookups return a shared owner or
 * null, and forgetting the last window runs the closed callback.
 */
#include "platform/web/window_registry.h"

namespace platform {

std::shared_ptr<Window> WindowRegistry::window(std::string_view label) const
{
    std::lock_guard guard(mutex_);
    const auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second;
}

std::shared_ptr<Window> WindowRegistry::window_for_view(WebKitWebView* view) const
{
    std::lock_guard guard(mutex_);
    // The map is keyed by label, so finding a window by its view scans every entry.
    for (const auto& [label, window] : windows_)
        if (window->web_view() == view)
            return window;
    return nullptr;
}

std::vector<std::shared_ptr<Window>> WindowRegistry::windows() const
{
    std::lock_guard guard(mutex_);
    std::vector<std::shared_ptr<Window>> all;
    for (const auto& [label, window] : windows_)
        all.push_back(window);
    return all;
}

bool WindowRegistry::register_window(std::shared_ptr<Window> window)
{
    std::lock_guard guard(mutex_);
    // std::move only casts, so label() is read before emplace takes the pointer; a label already
    // taken leaves the map unchanged.
    return windows_.emplace(window->label(), std::move(window)).second;
}

void WindowRegistry::forget_window(const Window& window)
{
    bool none_left = false;
    {
        std::lock_guard guard(mutex_);
        windows_.erase(window.label());
        none_left = windows_.empty();
    }
    // The callback runs after the lock is released, so it can call back into the registry without
    // deadlocking on the non-recursive mutex.
    if (none_left && last_window_closed_)
        last_window_closed_();
}

}  // namespace platform
