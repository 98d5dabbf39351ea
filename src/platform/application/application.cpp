/*
 * Constructs the running application. It owns the context and the command groups, creates the web
 * context that every window shares, and registers the asset and bridge schemes on it; windows are
 * then opened through WindowBuilder.
 */
#include "platform/application/application.h"

#include "platform/application/window_builder.h"
#include "platform/bridge/bridge.h"
#include "platform/system/when_complete/hidden_record.h"
#include "platform/web/asset_server.h"
#include "platform/web/web_context.h"

namespace platform {

// Members are initialised in declaration order, not list order. web_context_ reads
// context_.config, and bridge_host_ refers to windows_, groups_ and call_ledger_; all of these are
// declared before the members that use them.
Application::Application(context::AppContext context, std::string invoke_key,
                         std::vector<std::unique_ptr<CommandGroup>> groups, PageCommandHandler page_commands,
                         DownloadSavedHook download_saved)
    : context_(std::move(context)), invoke_key_(std::move(invoke_key)), groups_(std::move(groups)),
      page_commands_(std::move(page_commands)),
      web_context_(make_web_context(context_.config.identifier, {asset_scheme(), kBridgeScheme})),
      bridge_host_{context_.access_authority, invoke_key_, windows_, groups_, *this, page_commands_, call_ledger_},
      engine_downloads_(std::make_unique<EngineDownloads>(windows_, std::move(download_saved)))
{
    // Before any download can start: what a killed run left hidden in Downloads goes first.
    GCharPtr notes(g_build_filename(web_data_folder(context_.config.identifier).c_str(), "hidden-files", nullptr));
    keep_hidden_file_notes_in(notes.get());
    engine_downloads_->watch(web_context_.get());
    // Both schemes go onto the web context here, before any window's web view is made with it.
    register_asset_scheme(web_context_.get(), context_);
    register_bridge_scheme(web_context_.get(), bridge_host_);
}

Application::~Application() = default;

std::expected<std::shared_ptr<Window>, std::string> Application::open_window(const WindowRequest& request)
{
    return WindowBuilder(*this, request.label, request.address)
        .title(request.title)
        .inner_size(request.width, request.height)
        .resizable(request.resizable)
        .build();
}

}  // namespace platform
