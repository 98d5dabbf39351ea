/*
 * Holds the application's command groups and its open windows, and at construction sets up the web
 * context, the engine's download handling and the asset and bridge schemes. Windows sit in a map
 * keyed by label and guarded by windows_mutex_, so lookup, listing and registration may come from
 * any thread. Each of these hands back shared pointers that stay valid after the window is later
 * forgotten.
 */
#include "platform/runtime/application.h"

#include "platform/web/asset_server.h"
#include "platform/bridge/bridge.h"
#include "platform/system/hidden_files.h"
#include "platform/web/web_context.h"

namespace platform {

Application::Application(context::AppContext context, std::string invoke_key,
                         std::vector<std::unique_ptr<CommandGroup>> groups, PageCommandHandler page_commands,
                         DownloadSavedHook download_saved)
    : context_(std::move(context))
    , invoke_key_(std::move(invoke_key))
    , groups_(std::move(groups))
    , page_commands_(std::move(page_commands))
    , web_context_(make_web_context(context_.config.identifier))
    , engine_downloads_(std::make_unique<EngineDownloads>(*this, std::move(download_saved)))
{
    // Before any download can start: what a killed run left hidden in Downloads goes first.
    GCharPtr notes(g_build_filename(web_data_folder(context_.config.identifier).c_str(), "hidden-files", nullptr));
    keep_hidden_file_notes_in(notes.get());
    engine_downloads_->watch(web_context_.get());
    register_asset_scheme(*this);
    register_bridge_scheme(*this);
}

Application::~Application() = default;

std::expected<void, std::string> Application::initialize_groups()
{
    // Groups are initialised in order; the first failure is returned at once and the groups after
    // it are left uninitialised.
    for (auto& group : groups_)
        if (auto result = group->initialize(*this); !result)
            return result;
    return {};
}

CommandGroup* Application::group(std::string_view name) const
{
    for (const auto& group : groups_)
        if (group->name() == name)
            return group.get();
    return nullptr;
}

std::shared_ptr<Window> Application::window(std::string_view label) const
{
    std::lock_guard guard(windows_mutex_);
    const auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second;
}

std::shared_ptr<Window> Application::window_for_view(WebKitWebView* view) const
{
    std::lock_guard guard(windows_mutex_);
    // A linear search over all windows: it returns the first window whose web view is this one, or
    // null.
    for (const auto& [label, window] : windows_)
        if (window->web_view() == view)
            return window;
    return nullptr;
}

std::vector<std::shared_ptr<Window>> Application::windows() const
{
    std::lock_guard guard(windows_mutex_);
    std::vector<std::shared_ptr<Window>> all;
    for (const auto& [label, window] : windows_)
        all.push_back(window);
    return all;
}

bool Application::register_window(std::shared_ptr<Window> window)
{
    std::lock_guard guard(windows_mutex_);
    // A label already registered is refused: the map keeps its existing window and false comes
    // back.
    return windows_.emplace(window->label(), std::move(window)).second;
}

void Application::forget_window(const Window& window)
{
    bool none_left = false;
    {
        std::lock_guard guard(windows_mutex_);
        windows_.erase(window.label());
        none_left = windows_.empty();
    }
    // The callback runs only after the lock is released, so it may look up or register windows
    // itself without windows_mutex_ still held.
    if (none_left && last_window_closed_)
        last_window_closed_();
}

}  // namespace platform
