/*
 * Picks the window a command aims at, creates new page windows under a cap, defers window actions
 * to a later main-loop turn, and turns logical sizes and positions into physical ones.
 * target_window falls back to the calling window's label. create_window reads its options
 * leniently: only `label` must be a string, and other fields of the wrong type take defaults.
 * act_later holds the window weakly, so a deferred action does not keep a window alive.
 */
#include "platform/groups/window_target.h"

#include <algorithm>

#include "access/admission.h"
#include "platform/runtime/command_args.h"
#include "util/format.h"

namespace platform::groups {
namespace {

// Every window holds a web process of its own: what pages may open at once stays within
// what one desktop can carry.
constexpr std::size_t kMostPageWindows = 16;

// Counts every window whose label is not the main window's label. These are the ones the cap in
// create_window limits.
std::size_t page_windows_open(const GroupHost& application)
{
    const auto windows = application.windows();
    return static_cast<std::size_t>(std::ranges::count_if(
        windows, [](const auto& window) { return window->label() != access_control::kMainWindowLabel; }));
}

}  // namespace

std::expected<std::shared_ptr<Window>, std::string> target_window(GroupHost& application, const Invocation& call)
{
    // A `label` of the wrong type is an error. A missing one falls back to the label of the window
    // that sent the call.
    auto label = optional_text_arg(call, "label");
    if (!label)
        return std::unexpected(label.error());
    const std::string& wanted = label->value_or(call.window_label);
    if (auto window = application.window(wanted))
        return window;
    return std::unexpected(util::format("window `{}` not found", wanted));
}

std::expected<nlohmann::json, std::string> create_window(GroupHost& application, const Invocation& call)
{
    const auto found = required_arg(call, "options");
    if (!found)
        return std::unexpected(found.error());
    const auto& options = **found;
    // If options is not an object, every key reads as absent. The label check below then refuses
    // the call.
    const auto member = [&](const char* key) -> const nlohmann::json* {
        const auto at = options.is_object() ? options.find(key) : options.end();
        return at == options.end() ? nullptr : &*at;
    };
    // A missing or non-string member takes the fallback; for example, `url: 5` becomes
    // "index.html".
    const auto text = [&](const char* key, const char* fallback) {
        const auto* value = member(key);
        const auto* text = value ? value->get_ptr<const std::string*>() : nullptr;
        return text ? *text : std::string(fallback);
    };
    const auto number = [&](const char* key, double fallback) {
        const auto* value = member(key);
        // A value as_number cannot read falls back too; for example, `width: "wide"` gives 800.
        return value ? as_number(*value).value_or(fallback) : fallback;
    };
    const auto* label = member("label");
    if (!label || !label->is_string())
        return std::unexpected(wrong_type(call.command, "options", options, "an object with a `label` string"));
    // Checked before anything is built. With 16 page windows open the next request is refused,
    // whatever the main window is doing.
    if (page_windows_open(application) >= kMostPageWindows)
        return std::unexpected(util::format("window `{}` cannot be created: {} windows opened by pages are open "
                                            "already, the most there may be; close one first",
                                            text("label", ""), kMostPageWindows));
    WindowRequest request{.label = text("label", ""),
                          .address = text("url", "index.html"),
                          .title = text("title", ""),
                          .width = number("width", 800),
                          .height = number("height", 600)};
    // Only a real boolean overrides the request's own default; anything else leaves it as it is.
    if (const auto* resizable = member("resizable"))
        if (const auto* on = resizable->get_ptr<const bool*>())
            request.resizable = *on;
    auto built = application.open_window(request);
    if (!built)
        return std::unexpected(built.error());
    // Success answers null; errors from open_window are passed back as they are.
    return nullptr;
}

void act_later(const std::shared_ptr<Window>& window, void (*act)(GtkWindow*))
{
    struct Later {
        std::weak_ptr<Window> window;
        void (*act)(GtkWindow*);
    };
    // An idle source, not run_on_main: on the main thread that would run at once.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            // The window is held weakly. If it was destroyed before the idle turn, the action is
            // skipped.
            const auto& later = *static_cast<Later*>(data);
            if (auto alive = later.window.lock())
                later.act(alive->gtk_window());
            // The source runs once and is then removed.
            return G_SOURCE_REMOVE;
        },
        std::make_unique<Later>(Later{window, act}).release(),
        [](gpointer data) { std::unique_ptr<Later>{static_cast<Later*>(data)}; });
}

int scale_factor(const Window& window)
{
    return gtk_widget_get_scale_factor(GTK_WIDGET(window.gtk_window()));
}

nlohmann::json physical_size(int logical_width, int logical_height, int scale)
{
    // The scale factor is an integer. For example, 800 and 600 at scale 2 give 1600 and 1200.
    return {{"width", logical_width * scale}, {"height", logical_height * scale}};
}

nlohmann::json physical_position(int logical_x, int logical_y, int scale)
{
    return {{"x", logical_x * scale}, {"y", logical_y * scale}};
}

}  // namespace platform::groups
