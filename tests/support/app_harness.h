#pragma once
// Drives the real program in a real window: the real context (its start page pointed at a
// loopback site), the real main window and bridge, temporary user folders, JavaScript run in
// the page, and the GLib loop turned until something happens or a deadline passes.
//
//   test_support::UserFolders folders;                     // before anything starts GTK
//   test_support::HttpFixture site(test_support::own_loopback_address(), 80);
//   test_support::AppHarness harness({.service_address = site.url("/")});
//   harness.wait_for_url(*harness.window(), site.url("/"));
//   auto answer = harness.evaluate(*harness.window(), "return await __HOST__.core.invoke('x', {});");

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/application/application.h"
#include "platform/application/application_builder.h"
#include "support/leftover_processes.h"
#include "support/recording_handler.h"
#include "support/temporary_folder.h"

namespace test_support {

using namespace std::chrono_literals;

// HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_CONFIG_HOME in a fresh temporary folder, with
// the Downloads folder configured, no session bus, and the recording handler as the desktop's
// only application. Sets the environment of the whole process. At the end, the test fails if
// anything it started is still running.
class UserFolders {
public:
    UserFolders();
    // Reuses an existing root (a second run of the program with the same folders).
    explicit UserFolders(const std::filesystem::path& root);

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path downloads() const { return root_ / "home" / "Downloads"; }
    std::filesystem::path data_home() const { return root_ / "data"; }
    // What the program handed to the desktop to open.
    const RecordingHandler& handler() const { return handler_; }

private:
    LeftoverProcessCheck leftovers_;  // first in, last out: checks once all else has ended
    std::optional<TemporaryFolder> owned_;
    std::filesystem::path root_;
    RecordingHandler handler_{root_ / "opened"};
};

// HOME and the XDG folders under `root`, made here with the Downloads folder configured, and
// the window drawn without compositing or an accessibility bus: the variables, as name and
// value, that give a program started under test the same start every time.
std::vector<std::pair<std::string, std::string>> user_folder_environment(const std::filesystem::path& root);

// The packaged start page, sent on to `address` instead of the service's site.
std::unique_ptr<context::Assets> start_page_pointed_at(std::unique_ptr<context::Assets> real, std::string address);

// A loopback address of this process alone, so that tests serving port 80 never collide.
std::string own_loopback_address();

struct ConsoleLine {
    std::string level;  // log, error, warn, info
    std::string text;   // the arguments, joined by a blank
    std::string url;    // the document that wrote it
    bool top_frame = true;
};

class AppHarness {
public:
    struct Options {
        std::string service_address;     // where the start page sends the window
        bool create_main_window = true;  // the real setup step
        // Changes the shipped configuration before the application is built.
        std::function<void(context::AppConfig&)> adjust_config;
        // Scripts every window runs first, each on its own, in this order.
        std::vector<std::string> leading_scripts;
    };

    explicit AppHarness(Options options);
    ~AppHarness();
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    platform::Application& application() { return *application_; }
    std::shared_ptr<platform::Window> window(std::string_view label = "main");

    // Turns the main loop until `done` holds; false at the deadline.
    bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds deadline = 15s);
    void pump(std::chrono::milliseconds duration);

    // Runs `body` as the body of an async function in the window's top document.
    std::expected<nlohmann::json, std::string> evaluate(const platform::Window& window, const std::string& body,
                                                        std::chrono::milliseconds deadline = 15s);

    std::string current_url(const platform::Window& window) const;
    bool wait_for_url(const platform::Window& window, std::string_view url, std::chrono::milliseconds deadline = 15s);
    // Waits until the top document has finished loading, and evaluation reaches it.
    bool wait_for_load(const platform::Window& window, std::chrono::milliseconds deadline = 15s);

    std::vector<ConsoleLine> console() const { return *console_; }
    bool wait_for_console(std::string_view text, std::chrono::milliseconds deadline = 15s);

    // Saves a PNG of the window's page into $QUORLINTH_SNAPSHOTS when that is set.
    void snapshot(const platform::Window& window, const std::string& name);

private:
    void capture_console(const platform::Window& window);

    std::unique_ptr<platform::Application> application_;
    std::shared_ptr<std::vector<ConsoleLine>> console_ = std::make_shared<std::vector<ConsoleLine>>();
};

}  // namespace test_support
