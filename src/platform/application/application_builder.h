#pragma once
// Assembling the application: command groups, the handler of the program's own commands,
// the setup step; then the run step that owns the main thread.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "platform/application/application.h"
#include "platform/groups/command_group.h"

namespace platform {

using SetupStep = std::function<std::expected<void, std::string>(Application&)>;

struct RunError {
    enum class Kind { Build, Setup };
    Kind kind;
    std::string message;
};

class ApplicationBuilder {
public:
    // Makes the process's invoke key; a random source that fails aborts the process.
    ApplicationBuilder();

    ApplicationBuilder& add_group(std::unique_ptr<CommandGroup> group);
    ApplicationBuilder& on_page_command(PageCommandHandler handler);
    ApplicationBuilder& setup(SetupStep step);
    // Told of every file a download the web engine started has saved.
    ApplicationBuilder& on_download_saved(DownloadSavedHook hook);

    // Builds the application, runs the event loop and calls the setup step at its first turn.
    // Returns only on failure; when the last window closes the process ends with code 0.
    RunError run(context::AppContext context) &&;

    // The same application, built without an event loop of its own (for the test harness).
    std::expected<std::unique_ptr<Application>, std::string> build(context::AppContext context) &&;

private:
    std::string invoke_key_;
    std::vector<std::unique_ptr<CommandGroup>> groups_;
    PageCommandHandler page_commands_;
    SetupStep setup_;
    DownloadSavedHook download_saved_;
};

}  // namespace platform
