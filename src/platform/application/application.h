#pragma once
// The running application: its context, its command groups, its windows and the web
// context they share. Lives on the main thread from the run step until the process ends.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <webkit2/webkit2.h>

#include "context/app_context.h"
#include "platform/bridge/bridge_host.h"
#include "platform/bridge/call_ledger.h"
#include "platform/downloads/engine_downloads.h"
#include "platform/gobject_ptr.h"
#include "platform/groups/command_groups.h"
#include "platform/groups/group_host.h"
#include "platform/runtime/invocation.h"
#include "platform/web/window.h"
#include "platform/web/window_registry.h"

namespace platform {

class Application final : public GroupHost {
public:
    // GTK must be initialised first.
    Application(context::AppContext context, std::string invoke_key, std::vector<std::unique_ptr<CommandGroup>> groups,
                PageCommandHandler page_commands, DownloadSavedHook download_saved = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Initialises every command group, in registration order; the first failure stops.
    std::expected<void, std::string> initialize_groups() { return groups_.initialize(*this); }

    const context::AppContext& context() const override { return context_; }
    const context::AppConfig& config() const { return context_.config; }
    std::string_view invoke_key() const { return invoke_key_; }
    WebKitWebContext* web_context() const { return web_context_.get(); }

    // Calls that reached the bridge by request, so that none is carried out twice.
    CallLedger& call_ledger() { return call_ledger_; }
    // What the bridge reaches of this application.
    BridgeHost& bridge_host() { return bridge_host_; }

    // Windows, by label.
    WindowRegistry& window_registry() { return windows_; }
    std::shared_ptr<Window> window(std::string_view label) const override { return windows_.window(label); }
    std::vector<std::shared_ptr<Window>> windows() const override { return windows_.windows(); }
    // A window a page asked for, built as every other.
    std::expected<std::shared_ptr<Window>, std::string> open_window(const WindowRequest& request) override;

    // Scripts every later window runs before all others, in every document (an embedder's own
    // instrumentation; the program adds none).
    void add_leading_script(std::string script) { windows_.add_leading_script(std::move(script)); }

    // Called when the last window has closed (the run step ends the process there).
    void on_last_window_closed(std::function<void()> callback) { windows_.on_last_window_closed(std::move(callback)); }

private:
    context::AppContext context_;
    std::string invoke_key_;
    CommandGroups groups_;
    PageCommandHandler page_commands_;
    GObjectPtr<WebKitWebContext> web_context_;
    WindowRegistry windows_;
    CallLedger call_ledger_;
    BridgeHost bridge_host_;
    // The downloads the web engine starts itself, in every window. Last: it goes first,
    // while the windows its notices sit in still exist.
    std::unique_ptr<EngineDownloads> engine_downloads_;
};

}  // namespace platform
