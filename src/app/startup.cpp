/*
 * Assembles the application builder, builds the application context on a thread with an 8 MiB
 * stack, waits for that thread, then hands the context to the run step. Each failure is printed to
 * stderr with the name of the thread it happened on, and run_program returns 101.
 */
#include "app/startup.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include <pthread.h>

#include "app/dispatch.h"
#include "app/downloaded_files.h"
#include "app/main_window.h"
#include "platform/groups/builtin_groups.h"

namespace app {
namespace {

// An abort report names the thread that aborted.
void abort_report(const std::string& message, const char* thread)
{
    std::fprintf(stderr, "%s [thread '%s']\n", message.c_str(), thread);
}

// Shared by the main thread and the context thread: the context thread fills `context`, and the
// main thread reads it only after the join.
struct ContextJob {
    StartupSteps::BuildContext build;
    std::optional<context::AssetTable> assets;
    std::optional<context::AppContext> context;
};

void* context_thread_main(void* data) noexcept
{
    auto& job = *static_cast<ContextJob*>(data);
    // The system keeps 15 bytes of a thread name; our reports use the whole of it.
    const std::string short_name = std::string(kContextThreadName).substr(0, 15);
    pthread_setname_np(pthread_self(), short_name.c_str());
    auto built = job.build(std::move(*job.assets));
    // The asset table is released on this thread once the build has consumed it.
    job.assets.reset();
    if (built)
        job.context.emplace(std::move(*built));
    else
        abort_report(built.error(), kContextThreadName);
    return nullptr;
}

}  // namespace

int run_program(StartupSteps steps)
{
    platform::ApplicationBuilder builder;
    builder.add_group(platform::make_shell_group());
    builder.on_page_command(dispatch_command);
    builder.on_download_saved(record_engine_download);
    // Without a setup step from the caller, the main window is created.
    builder.setup(steps.setup ? std::move(steps.setup) : platform::SetupStep(create_main_window));

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kContextThreadStack);

    // The job lives on this stack frame, which stays alive because the thread is joined before the
    // job is read or the function returns.
    ContextJob job{std::move(steps.build_context), context::embedded_asset_table(), std::nullopt};
    pthread_t thread;
    if (const int error = pthread_create(&thread, &attributes, context_thread_main, &job); error != 0) {
        pthread_attr_destroy(&attributes);
        abort_report(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error) + " (os error " +
                         std::to_string(error) + ")",
                     "main");
        return 101;
    }
    pthread_attr_destroy(&attributes);
    // Blocks until the build ends, so the context is either complete or absent.
    pthread_join(thread, nullptr);
    if (!job.context) {
        std::fputs("the generated application context failed during its creation\n", stderr);
        return 101;
    }

    // run returns only when it fails, so every return here is reported and ends in 101.
    const platform::RunError failure = std::move(builder).run(std::move(*job.context));
    if (failure.kind == platform::RunError::Kind::Setup)
        abort_report("Failed to setup app: error encountered during setup hook: " + failure.message, "main");
    else
        abort_report("error while running the application: " + failure.message, "main");
    return 101;
}

}  // namespace app
