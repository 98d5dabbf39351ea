#include "platform/groups/window_target.h"

#include "platform/runtime/application.h"
#include "platform/groups/group_args.h"
#include "platform/web/window_builder.h"
#include "util/format.h"

namespace platform::groups {
namespace {

std::expected<std::optional<LogicalPair>, std::string> read_pair(const Invocation& call, std::string_view key,
                                                                 int scale, const char* first, const char* second)
{
    auto value = json_arg(call, key);
    if (!value)
        return std::unexpected(value.error());
    if (value->is_null())
        return std::nullopt;
    const auto wrong = [&] {
        return std::unexpected(invalid_arg(
            call, key, util::format("expected {type: \"Logical\" or \"Physical\", {}, {}}", first, second)));
    };
    if (!value->is_object())
        return wrong();
    const auto a = value->find(first);
    const auto b = value->find(second);
    if (a == value->end() || b == value->end() || !a->is_number() || !b->is_number())
        return wrong();
    const auto type = value->value("type", std::string("Logical"));
    if (type != "Logical" && type != "Physical")
        return wrong();
    const double divisor = type == "Physical" && scale > 0 ? scale : 1.0;
    return LogicalPair{a->get<double>() / divisor, b->get<double>() / divisor};
}

}  // namespace

std::expected<std::shared_ptr<Window>, std::string> target_window(Application& application, const Invocation& call)
{
    auto label = optional_text_arg(call, "label");
    if (!label)
        return std::unexpected(label.error());
    const std::string& wanted = label->value_or(call.window_label);
    if (auto window = application.window(wanted))
        return window;
    return std::unexpected(util::format("window `{}` not found", wanted));
}

std::expected<nlohmann::json, std::string> create_window(Application& application, const Invocation& call)
{
    auto options = json_arg(call, "options");
    if (!options)
        return std::unexpected(options.error());
    if (!options->is_object() || !options->contains("label") || !(*options)["label"].is_string())
        return std::unexpected(invalid_arg(call, "options", "expected an object with a `label` string"));
    const auto text = [&](const char* key, const char* fallback) {
        const auto found = options->find(key);
        return found != options->end() && found->is_string() ? found->get<std::string>() : std::string(fallback);
    };
    const auto number = [&](const char* key, double fallback) {
        const auto found = options->find(key);
        return found != options->end() && found->is_number() ? found->get<double>() : fallback;
    };
    WindowBuilder builder(application, text("label", ""), text("url", "index.html"));
    builder.title(text("title", "")).inner_size(number("width", 800), number("height", 600));
    if (const auto resizable = options->find("resizable"); resizable != options->end() && resizable->is_boolean())
        builder.resizable(resizable->get<bool>());
    auto built = builder.build();
    if (!built)
        return std::unexpected(built.error());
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
            const auto& later = *static_cast<Later*>(data);
            if (auto alive = later.window.lock())
                later.act(alive->gtk_window());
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
    return {{"width", logical_width * scale}, {"height", logical_height * scale}};
}

nlohmann::json physical_position(int logical_x, int logical_y, int scale)
{
    return {{"x", logical_x * scale}, {"y", logical_y * scale}};
}

std::expected<std::optional<LogicalPair>, std::string> read_size(const Invocation& call, std::string_view key, int scale)
{
    return read_pair(call, key, scale, "width", "height");
}

std::expected<std::optional<LogicalPair>, std::string> read_position(const Invocation& call, std::string_view key,
                                                                     int scale)
{
    return read_pair(call, key, scale, "x", "y");
}

}  // namespace platform::groups
