#pragma once
// The running application: its context, its command groups, its windows and the web
// context they share. Lives on the main thread from the run step until the process ends.

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <webkit2/webkit2.h>

#include "context/app_context.h"
#include "platform/downloads/engine_downloads.h"
#include "platform/runtime/command_group.h"
#include "platform/bridge/call_ledger.h"
#include "platform/gobject_ptr.h"
#include "platform/runtime/invocation.h"
#include "platform/web/window.h"

namespace platform {

// Takes the call (moves its responder out) when it handles the command; false otherwise.
using PageCommandHandler = std::function<bool(Invocation&)>;

class Application {
public:
    // GTK must be initialised first.
    Application(context::AppContext context, std::string invoke_key,
                std::vector<std::unique_ptr<CommandGroup>> groups, PageCommandHandler page_commands,
                DownloadSavedHook download_saved = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Initialises every command group, in registration order; the first failure stops.
    std::expected<void, std::string> initialize_groups();

    const context::AppContext& context() const { return context_; }
    const context::AppConfig& config() const { return context_.config; }
    std::string_view invoke_key() const { return invoke_key_; }
    WebKitWebContext* web_context() const { return web_context_.get(); }

    // Command groups, in registration order; the first whose name is equal wins.
    CommandGroup* group(std::string_view name) const;
    bool handle_own_command(Invocation& call) const { return page_commands_ && page_commands_(call); }

    // Calls that reached the bridge by request, so that none is carried out twice.
    CallLedger& call_ledger() { return call_ledger_; }

    // Windows, by label.
    std::shared_ptr<Window> window(std::string_view label) const;
    std::shared_ptr<Window> window_for_view(WebKitWebView* view) const;
    std::vector<std::shared_ptr<Window>> windows() const;
    bool register_window(std::shared_ptr<Window> window);
    void forget_window(const Window& window);

    // Scripts every later window runs before all others, in every document (an embedder's own
    // instrumentation; the program adds none).
    void add_leading_script(std::string script) { leading_scripts_.push_back(std::move(script)); }
    const std::vector<std::string>& leading_scripts() const { return leading_scripts_; }

    // Called when the last window has closed (the run step ends the process there).
    void on_last_window_closed(std::function<void()> callback) { last_window_closed_ = std::move(callback); }

private:
    context::AppContext context_;
    std::string invoke_key_;
    std::vector<std::unique_ptr<CommandGroup>> groups_;
    PageCommandHandler page_commands_;
    GObjectPtr<WebKitWebContext> web_context_;
    mutable std::mutex windows_mutex_;
    std::map<std::string, std::shared_ptr<Window>, std::less<>> windows_;
    std::function<void()> last_window_closed_;
    std::vector<std::string> leading_scripts_;
    CallLedger call_ledger_;
    // The downloads the web engine starts itself, in every window. Last: it goes first,
    // while the windows its notices sit in still exist.
    std::unique_ptr<EngineDownloads> engine_downloads_;
};

}  // namespace platform
