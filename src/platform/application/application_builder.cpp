#include "platform/application/application_builder.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "platform/groups/builtin_groups.h"
#include "platform/bridge/invoke_key.h"
#include "platform/runtime/guard.h"

namespace platform {
namespace {

void set_default_window_icon(const context::AppContext& context)
{
    if (!context.default_window_icon)
        return;
    const auto& icon = *context.default_window_icon;
    // The pixels are constant data: the pixbuf borrows them and never frees them.
    auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
        icon.pixels().data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width()),
        static_cast<int>(icon.height()), static_cast<int>(icon.width() * 4), nullptr, nullptr));
    gtk_window_set_default_icon(pixbuf.get());
}

}  // namespace

ApplicationBuilder::ApplicationBuilder()
{
    auto key = make_invoke_key();
    if (!key) {
        std::fprintf(stderr, "%s [thread 'main']\n", key.error().c_str());
        std::exit(101);
    }
    invoke_key_ = std::move(*key);
}

ApplicationBuilder& ApplicationBuilder::add_group(std::unique_ptr<CommandGroup> group)
{
    groups_.push_back(std::move(group));
    return *this;
}

ApplicationBuilder& ApplicationBuilder::on_page_command(PageCommandHandler handler)
{
    page_commands_ = std::move(handler);
    return *this;
}

ApplicationBuilder& ApplicationBuilder::setup(SetupStep step)
{
    setup_ = std::move(step);
    return *this;
}

ApplicationBuilder& ApplicationBuilder::on_download_saved(DownloadSavedHook hook)
{
    download_saved_ = std::move(hook);
    return *this;
}

std::expected<std::unique_ptr<Application>, std::string> ApplicationBuilder::build(context::AppContext context) &&
{
    set_default_window_icon(context);
    // The built-in groups first, in their fixed order, then the ones added to the builder.
    auto groups = make_builtin_groups();
    for (auto& group : groups_)
        groups.push_back(std::move(group));
    auto application = std::make_unique<Application>(std::move(context), std::move(invoke_key_), std::move(groups),
                                                     std::move(page_commands_), std::move(download_saved_));
    if (auto initialized = application->initialize_groups(); !initialized)
        return std::unexpected(initialized.error());
    return application;
}

RunError ApplicationBuilder::run(context::AppContext context) &&
{
    if (!gtk_init_check(nullptr, nullptr))
        return {RunError::Kind::Build, "failed to initialize GTK: cannot open display"};
    SetupStep setup = std::move(setup_);
    auto built = std::move(*this).build(std::move(context));
    if (!built)
        return {RunError::Kind::Build, built.error()};
    std::unique_ptr<Application> application = std::move(*built);

    struct Loop {
        GMainLoop* loop;
        int exit_code = 0;
        std::optional<std::string> setup_error;
    } state{g_main_loop_new(nullptr, FALSE)};
    application->on_last_window_closed([&state] {
        state.exit_code = 0;
        g_main_loop_quit(state.loop);
    });
    // Asked to end by the session or a terminal: the windows close as if the user closed
    // them, and the process ends the same way, leaving nothing of its downloads behind.
    struct Ending {
        Application* application;
        Loop* state;
    } ending{application.get(), &state};
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        g_unix_signal_add(
            signal,
            [](gpointer data) noexcept -> gboolean {
                auto& ending = *static_cast<Ending*>(data);
                const auto windows = ending.application->windows();
                if (windows.empty())
                    g_main_loop_quit(ending.state->loop);
                for (const auto& window : windows)
                    gtk_widget_destroy(GTK_WIDGET(window->gtk_window()));
                return G_SOURCE_CONTINUE;
            },
            &ending);

    // The first turn of the loop: the assets are prepared, then the setup step runs once.
    struct Ready {
        Application* application;
        SetupStep* setup;
        Loop* state;
    } ready{application.get(), &setup, &state};
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) noexcept -> gboolean {
            auto& ready = *static_cast<Ready*>(data);
            const auto escaped = run_guarded("setup", [&ready] {
                ready.application->context().assets->prepare_assets(*ready.application);
                if (*ready.setup) {
                    if (auto result = (*ready.setup)(*ready.application); !result)
                        ready.state->setup_error = result.error();
                }
            });
            if (escaped)
                ready.state->setup_error = *escaped;
            if (ready.state->setup_error)
                g_main_loop_quit(ready.state->loop);
            return G_SOURCE_REMOVE;
        },
        &ready, nullptr);

    g_main_loop_run(state.loop);
    g_main_loop_unref(state.loop);
    if (state.setup_error)
        return {RunError::Kind::Setup, *state.setup_error};

    // The last window has closed: the process ends here, with running tasks, as it would
    // from inside the loop; nothing of the program runs after this.
    std::fflush(nullptr);
    std::quick_exit(state.exit_code);
}

}  // namespace platform
