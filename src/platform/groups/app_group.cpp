// The application group: who the program is, and the web engine it runs on.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/groups/command_table.h"
#include "platform/runtime/command_args.h"
#include "platform/groups/groups.h"
#include "util/format.h"

namespace platform::groups {
namespace {

// The web engine's version: what pages run on.
std::string host_version()
{
    // Reads the version from the engine library at run time, so it reports the library actually
    // loaded; for example, 2, 42 and 5 give "2.42.5".
    return util::format("{}.{}.{}", webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version());
}

// How the program was installed, as far as it can tell: an AppImage says so in its
// environment, a system package lives under /usr; a build tree is no bundle at all.
nlohmann::json bundle_type()
{
    // A set but empty APPIMAGE counts as unset, so the check falls through to the executable's
    // path.
    if (const char* appimage = std::getenv("APPIMAGE"); appimage && *appimage)
        return "appimage";
    std::error_code failed;
    // With an error_code, read_symlink does not throw; on failure `failed` is set and the /usr
    // test is skipped.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (!failed && executable.string().starts_with("/usr/"))
        return "deb";
    // Answers JSON null, so a page sees null rather than a string when no install kind matches.
    return nullptr;
}

// Application-level events: this platform raises none, so a listener is only recorded
// until it is removed.
struct AppListeners {
    // Held around every read or change of by_handler.
    std::mutex mutex;
    // Keyed by the page's handler id, so registering the same handler again replaces its event
    // name instead of adding a second entry.
    std::map<std::uint64_t, std::string> by_handler;
};

Answer set_app_theme(const Invocation& call)
{
    // The outer layer fails on a malformed argument; the inner one is empty when no theme is
    // given.
    auto theme = optional_text_arg(call, "theme");
    if (!theme)
        return std::unexpected(theme.error());
    // Only "dark" and "light" pass, while an absent theme goes on to the setting below.
    if (*theme && **theme != "dark" && **theme != "light")
        return std::unexpected(invalid_args(call.command, "theme", util::format("unknown theme `{}`", **theme)));
    // A missing theme and "light" both set the preference to false, so only "dark" asks for a dark
    // theme.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 static_cast<gboolean>(*theme && **theme == "dark"), nullptr);
    return nullptr;
}

Answer show_all_windows(GroupHost& application, bool show)
{
    // Acts on each window the host lists at this moment and always answers null.
    for (const auto& window : application.windows())
        show ? gtk_widget_show(GTK_WIDGET(window->gtk_window())) : gtk_widget_hide(GTK_WIDGET(window->gtk_window()));
    return nullptr;
}

}  // namespace

std::unique_ptr<CommandGroup> make_app_group()
{
    // The register and remove commands each capture a copy of this shared pointer, so the map
    // lives as long as the table's commands.
    auto listeners = std::make_shared<AppListeners>();
    std::map<std::string, CommandTable::Command, std::less<>> commands{
        {"version",
         [](GroupHost& app, const Invocation&) -> Answer { return app.context().product.version.to_string(); }},
        {"name", [](GroupHost& app, const Invocation&) -> Answer { return app.context().product.name; }},
        {"identifier", [](GroupHost& app, const Invocation&) -> Answer { return app.context().config.identifier; }},
        {"host_version", [](GroupHost&, const Invocation&) -> Answer { return host_version(); }},
        {"bundle_type", [](GroupHost&, const Invocation&) -> Answer { return bundle_type(); }},
        {"register_listener",
         [listeners](GroupHost&, const Invocation& call) -> Answer {
             // Every argument is read before any is checked, so first_error can report the first
             // failure in the order given.
             auto event = text_arg(call, "event");
             auto handler = id_arg(call, "handler");
             if (auto error = first_error(event, handler))
                 return std::unexpected(*error);
             std::lock_guard guard(listeners->mutex);
             listeners->by_handler[*handler] = *event;
             return nullptr;
         }},
        {"remove_listener",
         [listeners](GroupHost&, const Invocation& call) -> Answer {
             auto handler = id_arg(call, "handler");
             if (!handler)
                 return std::unexpected(handler.error());
             std::lock_guard guard(listeners->mutex);
             // Erasing an unknown handler does nothing, so removing it twice still answers null.
             listeners->by_handler.erase(*handler);
             return nullptr;
         }},
        {"set_app_theme", [](GroupHost&, const Invocation& call) { return set_app_theme(call); }},
        {"app_show", [](GroupHost& app, const Invocation&) { return show_all_windows(app, true); }},
        {"app_hide", [](GroupHost& app, const Invocation&) { return show_all_windows(app, false); }},
    };
    // The four names listed answer "not supported", so a page learns that the command exists but
    // cannot run here, rather than that it is unknown.
    return std::make_unique<CommandTable>(
        "app", std::move(commands),
        std::vector<std::string_view>{"default_window_icon", "fetch_data_store_identifiers", "remove_data_store",
                                      "set_dock_visibility"});
}

}  // namespace platform::groups
