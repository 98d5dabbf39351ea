/*
 * Starts the real application in a GTK window for tests and turns the GLib main loop on their
 * behalf. UserFolders points HOME and the XDG variables of the whole process at temporary folders
 * before the harness starts GTK. AppHarness builds the real context and swaps in a start page that
 * leads to the test's site. It then builds the application with the shell group and the program's
 * command and download hooks, adds a console-capturing script and creates the main window. Every
 * waiting helper goes through wait_until. The asynchronous WebKit calls hand a heap-held
 * shared_ptr to their callback and wait on a flag inside it.
 */
#include "support/app_harness.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <gtk/gtk.h>
#include <unistd.h>

#include "app/dispatch.h"
#include "app/downloaded_files.h"
#include "app/main_window.h"
#include "platform/groups/builtin_groups.h"
#include "platform/gobject_ptr.h"

namespace test_support {
namespace {

// Overwrites any existing value of each variable. It then asks GLib to reread its cached special
// folders, so the Downloads entry from user-dirs.dirs is picked up even if GLib had already cached
// the old one.
void prepare_root(const std::filesystem::path& root)
{
    for (const auto& [name, value] : user_folder_environment(root))
        setenv(name.c_str(), value.c_str(), 1);
    g_reload_user_special_dirs_cache();
}

// The packaged start page, sent on to the test's site instead of the service's.
class StartPagePointedAt final : public context::Assets {
public:
    StartPagePointedAt(std::unique_ptr<context::Assets> real, std::string address)
        : real_(std::move(real)), address_(std::move(address))
    {
    }
    void prepare_assets(platform::Application& application) override { real_->prepare_assets(application); }
    // Only "/index.html" is rewritten. A missing asset comes back as nullopt, and every other path
    // comes back unchanged.
    std::optional<std::vector<std::uint8_t>> asset_bytes(std::string_view path) const override
    {
        auto bytes = real_->asset_bytes(path);
        if (!bytes || path != "/index.html")
            return bytes;
        std::string page(bytes->begin(), bytes->end());
        constexpr std::string_view call = "window.location.replace(\"";
        if (const auto start = page.find(call); start != std::string::npos) {
            const auto from = start + call.size();
            page.replace(from, page.find('"', from) - from, address_);
        }
        return std::vector<std::uint8_t>(page.begin(), page.end());
    }
    // Entries and policy hashes are forwarded from the real assets untouched.
    std::span<const context::AssetEntry> asset_entries() const override { return real_->asset_entries(); }
    std::vector<std::string_view> policy_hashes(std::string_view path) const override
    {
        return real_->policy_hashes(path);
    }

private:
    std::unique_ptr<context::Assets> real_;
    std::string address_;
};

// Used three times, and all three must agree: as the signal detail, as the registered handler name
// in capture_console, and as `messageHandlers.quorlinthTestConsole` in the script below.
constexpr const char* kConsoleHandler = "quorlinthTestConsole";

// Runs first in every document: copies each console line to the harness.
constexpr const char* kConsoleCapture = R"JS(
(function () {
  if (window.__quorlinthTestConsole) return;
  window.__quorlinthTestConsole = true;
  function text(value) {
    if (typeof value === "string") return value;
    if (value instanceof Error) return String(value);
    try { return JSON.stringify(value); } catch (e) { return String(value); }
  }
  ["log", "error", "warn", "info"].forEach(function (level) {
    var original = console[level];
    console[level] = function () {
      try {
        window.webkit.messageHandlers.quorlinthTestConsole.postMessage(JSON.stringify({
          level: level, url: String(location.href), top: window === window.top,
          text: Array.prototype.map.call(arguments, text).join(" ")
        }));
      } catch (e) {}
      return original.apply(console, arguments);
    };
  });
})();
)JS";

}  // namespace

// Only creates folders and returns the list; setting the variables is left to the caller
// (prepare_root here). Existing folders and their contents are kept, but user-dirs.dirs is
// rewritten on each call.
std::vector<std::pair<std::string, std::string>> user_folder_environment(const std::filesystem::path& root)
{
    for (const char* folder : {"home/Downloads", "data", "cache", "config", "runtime"})
        std::filesystem::create_directories(root / folder);
    // Mode 0700, owner only, the mode expected of XDG_RUNTIME_DIR.
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
    // The reader expands $HOME, so the Downloads folder resolves to root/home/Downloads, made just
    // above.
    std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
    return {
        {"HOME", (root / "home").string()},
        {"XDG_DATA_HOME", (root / "data").string()},
        {"XDG_CACHE_HOME", (root / "cache").string()},
        {"XDG_CONFIG_HOME", (root / "config").string()},
        {"XDG_RUNTIME_DIR", (root / "runtime").string()},
        {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
        {"NO_AT_BRIDGE", "1"},
    };
}

std::unique_ptr<context::Assets> start_page_pointed_at(std::unique_ptr<context::Assets> real, std::string address)
{
    return std::make_unique<StartPagePointedAt>(std::move(real), std::move(address));
}

// owned_ is declared before root_, so the temporary folder exists by the time root_ copies its
// path. handler_ is declared after root_, so it sees the finished root.
UserFolders::UserFolders() : owned_(std::in_place), root_(owned_->path())
{
    prepare_root(root_);
}

// Nothing is owned here, so the folder outlives the object. Missing subfolders are created and
// existing contents are kept.
UserFolders::UserFolders(const std::filesystem::path& root) : root_(root)
{
    prepare_root(root_);
}

std::string own_loopback_address()
{
    // The PID is split into base-250 digits, so PIDs below 15,625,000 give distinct addresses. For
    // PID 12345: 1 + 95 = 96, 49 % 250 = 49, 2 + 0 = 2, giving 127.96.49.2.
    const auto pid = static_cast<unsigned>(getpid());
    return "127." + std::to_string(1 + pid % 250) + "." + std::to_string((pid / 250) % 250) + "." +
           std::to_string(2 + (pid / 62500) % 250);
}

AppHarness::AppHarness(Options options)
{
    // The static means GTK is initialised at most once per process. The first outcome is reused,
    // so without a display every later harness throws the same error.
    static const bool gtk_ready = gtk_init_check(nullptr, nullptr);
    if (!gtk_ready)
        throw std::runtime_error("GTK cannot start: no display");

    auto built = context::build_app_context(context::embedded_asset_table());
    if (!built)
        throw std::runtime_error("context: " + built.error());
    context::AppContext context = std::move(*built);
    // An empty address keeps the shipped start page.
    if (!options.service_address.empty())
        context.assets = start_page_pointed_at(std::move(context.assets), options.service_address);
    // Applied before the build, so the application starts from the changed configuration.
    if (options.adjust_config)
        options.adjust_config(context.config);

    platform::ApplicationBuilder builder;
    builder.add_group(platform::make_shell_group());
    builder.on_page_command(app::dispatch_command);
    builder.on_download_saved(app::record_engine_download);
    auto application = std::move(builder).build(std::move(context));
    if (!application)
        throw std::runtime_error("application: " + application.error());
    application_ = std::move(*application);
    // The capture script is added before the caller's scripts, so it runs ahead of them in each
    // document.
    application_->add_leading_script(kConsoleCapture);
    for (auto& script : options.leading_scripts)
        application_->add_leading_script(std::move(script));

    if (options.create_main_window) {
        // Assets are prepared before the main window needs them. Console capture is hooked only to
        // the main window, so console() holds that window's lines alone.
        application_->context().assets->prepare_assets(*application_);
        if (auto created = app::create_main_window(*application_); !created)
            throw std::runtime_error("main window: " + created.error());
        capture_console(*window("main"));
    }
}

AppHarness::~AppHarness()
{
    // Destroys each window's widget, then turns the loop for 100 ms so pending teardown callbacks
    // run while application_ is still alive.
    for (const auto& window : application_->windows())
        gtk_widget_destroy(GTK_WIDGET(window->gtk_window()));
    pump(100ms);
}

std::shared_ptr<platform::Window> AppHarness::window(std::string_view label)
{
    return application_->window(label);
}

void AppHarness::capture_console(const platform::Window& window)
{
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(window.web_view());
    // A heap copy of console_ serves as the closure data and is deleted by the destroy notify
    // below when the handler is disconnected. Sharing the vector keeps it valid even if a message
    // arrives after the harness is gone.
    auto* sink =
        std::make_unique<std::shared_ptr<std::vector<ConsoleLine>>>(console_).release();  // freed with the signal
    g_signal_connect_data(
        manager, (std::string("script-message-received::") + kConsoleHandler).c_str(),
        G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
            auto& lines = **static_cast<std::shared_ptr<std::vector<ConsoleLine>>*>(data);
            platform::GCharPtr text(jsc_value_to_string(webkit_javascript_result_get_js_value(result)));
            // Parsed without exceptions: malformed text gives a discarded value, which is not an
            // object, so the line is dropped. Missing fields fall back to empty strings and top =
            // true.
            const auto json = nlohmann::json::parse(text.get(), nullptr, false);
            if (json.is_object())
                lines.push_back(
                    {json.value("level", ""), json.value("text", ""), json.value("url", ""), json.value("top", true)});
        }),
        sink,
        [](gpointer data, GClosure*) {
            std::unique_ptr<std::shared_ptr<std::vector<ConsoleLine>>>{
                static_cast<std::shared_ptr<std::vector<ConsoleLine>>*>(data)};
        },
        GConnectFlags{});
    // Registering the name is what makes `window.webkit.messageHandlers.quorlinthTestConsole`
    // exist in pages; the signal detail above carries the same name.
    webkit_user_content_manager_register_script_message_handler(manager, kConsoleHandler);
}

bool AppHarness::wait_until(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    // Blocks in the loop like the program does; the tick only makes sure `done` is asked again.
    const guint tick = g_timeout_add(
        10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool met = true;
    // `done` is asked before any iteration, so a condition that already holds returns true without
    // turning the loop.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            met = false;
            break;
        }
        // Blocks until some source is ready. The 10 ms tick caps each block, so with a 50 ms
        // deadline `done` is asked about every 10 ms and false comes back after about 50 ms.
        g_main_context_iteration(nullptr, TRUE);
    }
    // Removed so the tick does not keep waking the loop after the wait.
    g_source_remove(tick);
    return met;
}

void AppHarness::pump(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    // The deadline gets an extra second so that elapsed time, not the deadline, ends the wait; the
    // result is ignored.
    wait_until([&] { return std::chrono::steady_clock::now() >= end; }, duration + 1s);
}

std::expected<nlohmann::json, std::string> AppHarness::evaluate(const platform::Window& window, const std::string& body,
                                                                std::chrono::milliseconds deadline)
{
    // The waiter and the callback share this. After a timeout the callback can still run later,
    // and its own copy keeps the Outcome alive.
    struct Outcome {
        bool finished = false;
        std::expected<nlohmann::json, std::string> result = std::unexpected(std::string("no result"));
    };
    auto outcome = std::make_shared<Outcome>();
    // The callback takes this pointer back into a unique_ptr and frees it.
    auto* held = std::make_unique<std::shared_ptr<Outcome>>(outcome).release();  // back in the callback
    // No arguments, the default script world, no source URI and no cancellable.
    webkit_web_view_call_async_javascript_function(
        window.web_view(), body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<Outcome>> owner(static_cast<std::shared_ptr<Outcome>*>(data));
            auto& outcome = **owner;
            GError* raw = nullptr;
            auto value = platform::GObjectPtr<JSCValue>::adopt(
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &raw));
            platform::GErrorPtr error(raw);
            // A script error becomes its message. A null value or undefined becomes JSON null.
            // Anything else goes through jsc_value_to_json: a value with no JSON form becomes
            // null, and text that fails to parse becomes a discarded value.
            if (error)
                outcome.result = std::unexpected(std::string(error->message));
            else if (!value || jsc_value_is_undefined(value.get()))
                outcome.result = nlohmann::json();
            else {
                platform::GCharPtr json(jsc_value_to_json(value.get(), 0));
                outcome.result = json ? nlohmann::json::parse(json.get(), nullptr, false) : nlohmann::json();
            }
            outcome.finished = true;
        },
        held);
    // On timeout the result is abandoned, and the late callback writes only into its own copy.
    if (!wait_until([&] { return outcome->finished; }, deadline))
        return std::unexpected(std::string("timed out"));
    return outcome->result;
}

std::string AppHarness::current_url(const platform::Window& window) const
{
    const char* uri = webkit_web_view_get_uri(window.web_view());
    // Before the first load the view has no URI, which gives "".
    return uri ? uri : "";
}

bool AppHarness::wait_for_url(const platform::Window& window, std::string_view url, std::chrono::milliseconds deadline)
{
    // Needs exact string equality (a trailing slash matters) and no load in progress, so passing
    // through `url` during a redirect does not count.
    return wait_until([&] { return current_url(window) == url && !webkit_web_view_is_loading(window.web_view()); },
                      deadline);
}

bool AppHarness::wait_for_load(const platform::Window& window, std::chrono::milliseconds deadline)
{
    return wait_until([&] { return !webkit_web_view_is_loading(window.web_view()); }, deadline);
}

bool AppHarness::wait_for_console(std::string_view text, std::chrono::milliseconds deadline)
{
    return wait_until(
        [&] {
            // Scans every line captured since the harness began, so a line written before this
            // call also matches. The comparison is on the whole text.
            for (const auto& line : *console_)
                if (line.text == text)
                    return true;
            return false;
        },
        deadline);
}

void AppHarness::snapshot(const platform::Window& window, const std::string& name)
{
    const char* folder = std::getenv("QUORLINTH_SNAPSHOTS");
    // Without the variable, or with it empty, nothing is drawn and nothing waits.
    if (!folder || !*folder)
        return;
    std::filesystem::create_directories(folder);
    struct Shot {
        bool finished = false;
        std::string path;
    };
    auto shot = std::make_shared<Shot>(Shot{false, (std::filesystem::path(folder) / (name + ".png")).string()});
    auto* held = std::make_unique<std::shared_ptr<Shot>>(shot).release();  // back in the callback
    webkit_web_view_get_snapshot(
        window.web_view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<Shot>> owner(static_cast<std::shared_ptr<Shot>*>(data));
            // The error is discarded. With no surface no file is written, but finished is still
            // set so the waiter returns.
            cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
            if (surface) {
                cairo_surface_write_to_png(surface, (*owner)->path.c_str());
                cairo_surface_destroy(surface);
            }
            (*owner)->finished = true;
        },
        held);
    // Waits at most 10 s and ignores the outcome; a late callback still writes the file through
    // its own copy.
    wait_until([&] { return shot->finished; }, 10s);
}

}  // namespace test_support
