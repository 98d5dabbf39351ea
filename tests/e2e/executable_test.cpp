// The program as a user starts it: a window titled "Quorlinth", exit code 0 when it closes,
// 101 when it cannot start; where the engine's sandbox cannot start, one line saying why, and
// the window all the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/startup.h"
#include "support/folder_contents.h"
#include "support/app_harness.h"
#include "support/http_fixture.h"
#include "support/namespace_refusal.h"
#include "support/process_tree.h"

namespace {

using namespace std::chrono_literals;
using namespace test_support;

const std::string kProgram = QUORLINTH_BINARY_DIR "/quorlinth";

// The started program; killed at the end if it is still running, whatever the test's outcome.
struct Started {
    pid_t pid;
    std::string stderr_path;
    ~Started()
    {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Other tests' windows come and go while the tree is read: their errors are not ours.
int ignore_x_errors(Display*, XErrorEvent*)
{
    return 0;
}

// What the started program gets beside the test's own environment.
struct Surroundings {
    std::vector<std::pair<std::string, std::string>> environment;
    bool refuse_namespaces = false;
};

Started start_program(const std::vector<std::string>& arguments, bool with_display, const std::string& stderr_path,
                      const Surroundings& surroundings = {})
{
    // Made before the fork: between fork and exec only plain calls.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        const auto name = variable.substr(0, variable.find('='));
        const bool display = name == "DISPLAY" || name == "WAYLAND_DISPLAY";
        const bool replaced = std::ranges::any_of(surroundings.environment,
                                                  [&](const auto& item) { return item.first == name; });
        if (!replaced && (with_display || !display))
            environment.push_back(variable);
    }
    for (const auto& [name, value] : surroundings.environment)
        environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int errors = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(errors, STDERR_FILENO);
        dup2(quiet, STDOUT_FILENO);  // never hold the test runner's output open
        if (surroundings.refuse_namespaces && !refuse_namespaces())
            _exit(126);
        execve(kProgram.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(errors);
    close(quiet);
    return {pid, stderr_path};
}

std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
}

long window_pid(Display* display, ::Window window)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (count == 1)
            pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

// The X windows of one process (other tests may have windows of the same title open).
std::vector<Window> windows_titled(Display* display, ::Window parent, const std::string& title, pid_t pid)
{
    std::vector<Window> found;
    ::Window root_return, parent_return, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (title == name && window_pid(display, children[i]) == pid)
                found.push_back(children[i]);
            XFree(name);
        }
        for (auto inner : windows_titled(display, children[i], title, pid))
            found.push_back(inner);
    }
    if (children)
        XFree(children);
    return found;
}

void ask_to_close(Display* display, ::Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// The program's "Quorlinth" windows, once there are any (none after 20 s).
std::vector<::Window> wait_for_windows(Display* display, pid_t pid)
{
    std::vector<::Window> windows;
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
        windows = windows_titled(display, DefaultRootWindow(display), "Quorlinth", pid);
        if (!windows.empty())
            break;
        std::this_thread::sleep_for(50ms);
    }
    return windows;
}

// The engine's page processes below the program, once there are any.
std::vector<pid_t> wait_for_web_processes(pid_t program)
{
    std::vector<pid_t> found;
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (found.empty() && std::chrono::steady_clock::now() < end) {
        found = web_processes_below(program);
        std::this_thread::sleep_for(50ms);
    }
    return found;
}

std::string mount_namespace(pid_t pid)
{
    std::error_code gone;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/mnt", gone).string();
}

TEST(Executable, OpensItsWindowAndEndsWithZeroWhenItCloses)
{
    UserFolders folders;
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "the end-to-end tests need a display (run them under xvfb-run)";
    XSetErrorHandler(ignore_x_errors);
    // Arguments are ignored.
    auto started = start_program({"--unknown", "https://elsewhere.example/"}, true,
                                 (folders.root() / "stderr.txt").string());
    const auto windows = wait_for_windows(display, started.pid);
    ASSERT_FALSE(windows.empty()) << read_file(started.stderr_path);
    for (const auto window : windows)
        ask_to_close(display, window);
    EXPECT_EQ(wait_exit(started.pid, 20s), 0) << read_file(started.stderr_path);
    started.pid = -1;
    XCloseDisplay(display);
}

// A run that was killed while downloading left its hidden files and the note that lists them.
// The next start removes exactly those; the user's own file of a like name stays.
TEST(Executable, EndsLikeAClosedWindowOnTermIntAndHupAndClearsWhatAKilledRunLeft)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "the end-to-end tests need a display (run them under xvfb-run)";
    XSetErrorHandler(ignore_x_errors);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        UserFolders folders;
        const auto downloads = folders.downloads();
        const auto notes = folders.data_home() / "tessavine" / "hidden-files";
        std::filesystem::create_directories(notes);
        const auto ours = downloads / ".partial-5A1C07E3B2D94F60";
        const auto engines = downloads / ".partial-5A1C07E3B2D94F60.wkdownload";
        const auto done = downloads / ".partial-0F0F0F0F0F0F0F0F";
        const auto users = downloads / ".partial-DEADBEEFDEADBEEF";
        // `done` was ours once and then left the note: whatever stands there now is not ours.
        for (const auto& file : {ours, engines, done, users})
            std::ofstream(file) << "bytes\n";
        using namespace std::string_literals;
        std::ofstream(notes / "4000000-0.hidden-files", std::ios::binary)
            << "+"s + ours.string() + '\0' + "+" + done.string() + '\0' + "+" + engines.string() + '\0' + "-" +
                   done.string() + '\0';

        auto started = start_program({}, true, (folders.root() / "stderr.txt").string());
        ASSERT_FALSE(wait_for_windows(display, started.pid).empty()) << read_file(started.stderr_path);
        EXPECT_FALSE(std::filesystem::exists(ours));
        EXPECT_FALSE(std::filesystem::exists(engines));
        EXPECT_EQ(read_file(users), "bytes\n");
        EXPECT_EQ(read_file(done), "bytes\n");
        EXPECT_FALSE(std::filesystem::exists(notes / "4000000-0.hidden-files"));

        kill(started.pid, signal);
        EXPECT_EQ(wait_exit(started.pid, 20s), 0) << read_file(started.stderr_path);
        started.pid = -1;
        // Its own note goes with it.
        EXPECT_TRUE(std::filesystem::is_empty(notes));
        EXPECT_EQ(read_file(users), "bytes\n");
    }
    XCloseDisplay(display);
}

// Machines on which the engine, told to use its sandbox, would abort the program: the
// surroundings that make one, and the reason the program's line gives (its start).
struct NoSandbox {
    std::string name;
    std::function<std::pair<Surroundings, std::string>(const std::filesystem::path& root)> make;
    friend void PrintTo(const NoSandbox& machine, std::ostream* out) { *out << machine.name; }
};

class ExecutableWithoutSandbox : public testing::TestWithParam<NoSandbox> {};

TEST_P(ExecutableWithoutSandbox, SaysWhyInOneLineAndRunsWithoutIt)
{
    UserFolders folders;
    const auto [surroundings, reason] = GetParam().make(folders.root());
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "the end-to-end tests need a display (run them under xvfb-run)";
    XSetErrorHandler(ignore_x_errors);
    auto started = start_program({}, true, (folders.root() / "stderr.txt").string(), surroundings);
    const auto windows = wait_for_windows(display, started.pid);
    ASSERT_FALSE(windows.empty()) << read_file(started.stderr_path);
    // Its page process runs, and in the program's own mount namespace: no sandbox.
    const auto web_processes = wait_for_web_processes(started.pid);
    ASSERT_FALSE(web_processes.empty()) << read_file(started.stderr_path);
    for (const pid_t web : web_processes)
        EXPECT_EQ(mount_namespace(web), mount_namespace(started.pid));

    const std::string said = read_file(started.stderr_path);
    constexpr std::string_view kLine = "the web process runs without the sandbox: ";
    std::size_t lines = 0;
    for (auto at = said.find(kLine); at != std::string::npos; at = said.find(kLine, at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << said;
    EXPECT_NE(said.find(std::string(kLine) + reason), std::string::npos) << said;

    for (const auto window : windows)
        ask_to_close(display, window);
    EXPECT_EQ(wait_exit(started.pid, 20s), 0) << read_file(started.stderr_path);
    started.pid = -1;
    XCloseDisplay(display);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, ExecutableWithoutSandbox,
    testing::Values(
        // A container whose seccomp profile refuses namespaces: bwrap cannot start anything.
        NoSandbox{
            "NamespacesRefused",
            [](const std::filesystem::path&) {
                return std::pair{Surroundings{{}, true}, std::string("/usr/bin/bwrap cannot make namespaces here: ")};
            }},
        // The engine mounts the folder of each bus socket into the D-Bus proxy's sandbox.
        NoSandbox{"SessionBusFolderGone",
                  [](const std::filesystem::path& root) {
                      return std::pair{
                          Surroundings{{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "gone/bus").string()}}},
                          "the folder of the session bus, " + (root / "gone").string() + ", does not exist"};
                  }},
        // As left behind by a session bus that outlived the runtime folder of its day.
        NoSandbox{"AccessibilityBusFolderGone",
                  [](const std::filesystem::path& root) {
                      return std::pair{
                          Surroundings{{{"AT_SPI_BUS_ADDRESS", "unix:path=" + (root / "gone/at-spi/bus_0").string()}}},
                          "the folder of the accessibility bus, " + (root / "gone/at-spi").string() +
                              ", does not exist"};
                  }},
        // The environment asking the engine for its sandbox does not make it start where it cannot.
        NoSandbox{"SessionBusFolderGoneWithTheSandboxForced",
                  [](const std::filesystem::path& root) {
                      return std::pair{
                          Surroundings{{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "gone/bus").string()},
                                        {"WEBKIT_FORCE_SANDBOX", "1"}}},
                          "the folder of the session bus, " + (root / "gone").string() + ", does not exist"};
                  }},
        NoSandbox{"RuntimeFolderUnusable",
                  [](const std::filesystem::path&) {
                      return std::pair{Surroundings{{{"XDG_RUNTIME_DIR", "/proc/quorlinth-runtime"}}},
                                       std::string("the runtime folder /proc/quorlinth-runtime cannot be used: ")};
                  }}),
    [](const testing::TestParamInfo<NoSandbox>& info) { return info.param.name; });

TEST(Executable, EndsWith101WithoutADisplay)
{
    UserFolders folders;
    auto started = start_program({}, false, (folders.root() / "stderr.txt").string());
    EXPECT_EQ(wait_exit(started.pid, 20s), 101);
    started.pid = -1;
    EXPECT_NE(read_file(started.stderr_path).find("error while running the application: "), std::string::npos)
        << read_file(started.stderr_path);
}

TEST(StartupFailuresDeathTest, AFailedContextBuildEndsWith101)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    app::StartupSteps steps;
    steps.build_context = [](context::AssetTable) -> std::expected<context::AppContext, std::string> {
        return std::unexpected(std::string("constant result is an error: the version \"x\": broken"));
    };
    EXPECT_EXIT(std::exit(app::run_program(std::move(steps))), testing::ExitedWithCode(101),
                "constant result is an error: the version \"x\": broken \\[thread 'application context build'\\]\n"
                "the generated application context failed during its creation\n$");
}

TEST(StartupFailuresDeathTest, AFailedSetupStepEndsWith101AndShowsNoWindow)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    UserFolders folders;
    app::StartupSteps steps;
    steps.setup = [](platform::Application&) -> std::expected<void, std::string> {
        return std::unexpected(std::string("the web view could not be created"));
    };
    EXPECT_EXIT(std::exit(app::run_program(std::move(steps))), testing::ExitedWithCode(101),
                "^Failed to setup app: error encountered during setup hook: the web view could not be created");
}

}  // namespace
