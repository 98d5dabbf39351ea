// Every command the access table admits, called from a page as a hostile page would call it:
// each call is answered and the program stays up.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <glib.h>

#include "access/table_literals.h"
#include "platform/bridge/bridge.h"
#include "platform/groups/command_table.h"
#include "support/page_site.h"
#include "support/process_tree.h"
#include "support/scoped_environment.h"
#include "util/text.h"

namespace {

using namespace test_support;
using nlohmann::json;

// Commands whose job is to take the calling window away: the page could not see their answer.
bool closes_the_calling_window(std::string_view key)
{
    return key == "plugin:window|close" || key == "plugin:window|destroy" || key == "plugin:webview|webview_close";
}

std::vector<std::string> admitted_group_commands()
{
    std::vector<std::string> keys;
    for (const auto& entry : access_control::literals::kAllowed)
        if (entry.key.starts_with("plugin:") && !closes_the_calling_window(entry.key))
            keys.emplace_back(entry.key);
    return keys;
}

// The argument keys the groups read, each given the same odd value.
std::string every_key(const std::string& value)
{
    std::string object = "{";
    for (const char* key :
         {"value", "label",     "event", "target", "handler", "document", "eventId", "payload", "path", "paths",
          "ext",   "directory", "theme", "rid",    "id",      "x",        "y",       "options", "with", "url"})
        object += std::string(key) + ": " + value + ", ";
    return object + "}";
}

// Each odd shape as JavaScript that calls `cmd` and settles to "ok" or the rejection text;
// a call that is never answered settles to "no answer".
const std::vector<std::pair<std::string, std::string>>& odd_shapes()
{
    static const std::vector<std::pair<std::string, std::string>> shapes{
        {"missing", "__HOST__.core.invoke(cmd)"},
        {"null", "__HOST__.core.invoke(cmd, null)"},
        {"number", "__HOST__.core.invoke(cmd, 7)"},
        {"string", "__HOST__.core.invoke(cmd, 'x')"},
        {"array", "__HOST__.core.invoke(cmd, [1, 'a', null, {}])"},
        {"wrong keys", "__HOST__.core.invoke(cmd, {Label: 'main', VALUE: 1, unknown: {kind: []}})"},
        {"huge numbers", "__HOST__.core.invoke(cmd, " + every_key("1e308") + ")"},
        {"beyond 64 bits", "__HOST__.core.invoke(cmd, " + every_key("18446744073709551616") + ")"},
        {"odd members",
         "__HOST__.core.invoke(cmd, " + every_key("{kind: [], type: 5, label: {}, width: 'w', x: null}") + ")"},
        {"kind 5", "__HOST__.core.invoke(cmd, {event: 'x', target: {kind: 5}, options: {label: 5}})"},
        {"deep", "window.sendRaw(cmd, window.deep)"},
    };
    return shapes;
}

// window.deep: the text of an array nested 100,000 levels, more than the page's own JSON
// can write; window.sendRaw(cmd, body): a call on the request carrier with the body as it is,
// settling to the answer's text.
std::string raw_calls(std::string_view invoke_key)
{
    const json headers{{"Content-Type", "application/json"},
                       {std::string(platform::kInvokeKeyHeader), invoke_key},
                       {std::string(platform::kCallbackHeader), "1"},
                       {std::string(platform::kErrorHeader), "2"}};
    return "window.deep = '['.repeat(100000) + ']'.repeat(100000);"
           "window.sendRaw = (cmd, body) => fetch('" +
           std::string(platform::kBridgeScheme) +
           "://localhost/' + encodeURIComponent(cmd), {method: 'POST', body, headers: " + headers.dump() +
           "}).then(r => r.text().then(t => r.ok ? t : Promise.reject(t)));";
}

class HostileCalls : public PageSite {};

TEST_F(HostileCalls, EveryAdmittedCommandAnswersOddArgumentsAndTheProgramStaysUp)
{
    ASSERT_TRUE(open("/", "<!DOCTYPE html><title>site</title><p>site</p>"));
    run(raw_calls(harness->application().invoke_key()) + " return null;");
    const auto commands = admitted_group_commands();
    ASSERT_GT(commands.size(), 100u);

    std::string calls = "const answers = {}; const settle = p => Promise.race(["
                        "p.then(() => 'ok', e => String(e)),"
                        "new Promise(r => setTimeout(() => r('no answer'), 10000))]);";
    for (const auto& [name, call] : odd_shapes())
        calls += "answers[" + json(name).dump() + "] = await settle(" + call + ");";
    calls += "return answers;";

    for (const auto& command : commands) {
        const auto answers = run("const cmd = " + json(command).dump() + ";" + calls);
        ASSERT_TRUE(answers.is_object()) << command;
        for (const auto& [shape, answer] : answers.items())
            EXPECT_NE(answer, "no answer") << command << " with " << shape;
        // The deep body is refused as a text that does not parse, before any command sees it.
        EXPECT_EQ(answers["deep"], "recursion limit exceeded at line 1 column 129") << command;
    }
    EXPECT_EQ(run(settle("__HOST__.core.invoke('plugin:app|version')")), json({{"ok", "1.1.10"}}));
}

// With few file descriptors left, a new window cannot start its web process: the call fails,
// the program stays.
TEST_F(HostileCalls, WindowsAskedForUnderAnOpenFileLimitFailTheirCallAlone)
{
    ASSERT_TRUE(open("/", "<!DOCTYPE html><title>site</title><p>site</p>"));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    std::size_t open_now = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++open_now;
    rlimit tight = before;
    tight.rlim_cur = open_now + 4;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    auto answers = json::array();
    for (const char* label : {"a", "b", "c"})
        answers.push_back(run(settle("__HOST__.core.invoke('plugin:window|create', {options: {label: '" +
                                     std::string(label) + "', url: location.href}})")));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_EQ(answers, json::array({{{"err", "window `a` cannot be created: Too many open files"}},
                                    {{"err", "window `b` cannot be created: Too many open files"}},
                                    {{"err", "window `c` cannot be created: Too many open files"}}}));
    EXPECT_EQ(run(settle("__HOST__.core.invoke('plugin:app|version')")), json({{"ok", "1.1.10"}}));
}

// The web engine's page processes of this test process, ended ones left out.
std::size_t web_processes_running()
{
    std::size_t running = 0;
    // The kernel keeps 15 characters of the name: "WebKitWebProcess" is cut short.
    for (const auto& process : processes_below(getpid()))
        running += process.name == "WebKitWebProces" && process.state != 'Z';
    return running;
}

// "w<i>", appended: GCC 12 at -O3 warns of an overlap on "w" + to_string.
std::string page_window_label(int i)
{
    std::string label(1, 'w');
    label += std::to_string(i);
    return label;
}

std::string create_call(const std::string& label, const std::string& url_expression)
{
    return settle("__HOST__.core.invoke('plugin:window|create', {options: {label: " + json(label).dump() +
                  ", url: " + url_expression + "}})");
}

// A page that opens window after window: 16 are open at most, each with its web process, and
// the program goes on answering.
TEST_F(HostileCalls, APageOpensSixteenWindowsAtMost)
{
    // The count is what matters here, not the sandbox: sandboxed, a few of seventeen web
    // processes' bwrap wrappers outlive the windows until the program ends.
    ScopedEnvironment environment;
    environment.set("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1");
    ASSERT_TRUE(open("/", "<!DOCTYPE html><title>site</title><p>site</p>"));
    for (int i = 0; i < 40; ++i) {
        const std::string label = page_window_label(i);
        const auto answer = run(create_call(label, "location.href"));
        if (i < 16)
            EXPECT_EQ(answer, json({{"ok", nullptr}})) << label;
        else
            EXPECT_EQ(answer, json({{"err", "window `" + label +
                                                "` cannot be created: 16 windows opened by pages "
                                                "are open already, the most there may be; close one first"}}))
                << label;
    }
    EXPECT_EQ(harness->application().windows().size(), 17u);
    // Sixteen web processes starting at once take their time on a busy machine.
    ASSERT_TRUE(harness->wait_until(
        [&] {
            for (int i = 0; i < 16; ++i)
                if (harness->current_url(*harness->window(page_window_label(i))) != site.url("/"))
                    return false;
            return true;
        },
        std::chrono::minutes(2)));
    // One web process a window; the engine may hold one more of its own for a moment.
    const auto processes = web_processes_running();
    std::printf("web processes with 17 windows open: %zu\n", processes);
    EXPECT_LE(processes, 17u + 1u);
    EXPECT_EQ(run(settle("__HOST__.core.invoke('plugin:app|version')")), json({{"ok", "1.1.10"}}));

    // Open at once: once one is closed, another may come.
    EXPECT_EQ(run(settle("__HOST__.core.invoke('plugin:window|close', {label: 'w0'})")), json({{"ok", nullptr}}));
    ASSERT_TRUE(harness->wait_until([&] { return harness->window("w0") == nullptr; }));
    EXPECT_EQ(run(create_call("again", "location.href")), json({{"ok", nullptr}}));
}

// A new window goes to the web or the program's own origin; any other address is refused by
// name, and no window comes of it (javascript: above all, which would run in the window).
TEST_F(HostileCalls, PageWindowsGoOnlyToHttpHttpsOrTheOwnOrigin)
{
    ASSERT_TRUE(open("/", "<!DOCTYPE html><title>site</title><p>site</p>"));
    for (const std::string address : {"javascript:alert(1)", "JAVASCRIPT:alert(1)", "java\nscript:alert(1)",
                                      "data:text/html,<script>alert(1)</script>", "file:///etc/passwd", "about:blank",
                                      "app://elsewhere/index.html"}) {
        EXPECT_EQ(run(create_call("elsewhere", json(address).dump())),
                  json({{"err", "window `elsewhere` cannot be created: the address `" + address +
                                    "` is neither http, https nor app://localhost"}}))
            << address;
        EXPECT_EQ(harness->window("elsewhere"), nullptr) << address;
    }
    EXPECT_EQ(run(create_call("own", json("app://localhost/index.html").dump())), json({{"ok", nullptr}}));
    // The own origin's start page sends the window on to the site, as the main window's does.
    ASSERT_TRUE(harness->wait_for_url(*harness->window("own"), site.url("/")));
}

// Bytes that are not UTF-8 reach answers from outside the page: a server's redirect, a
// server's file name in a legacy encoding, an environment variable, a folder's name on disk.
// Each call is answered with text a page can read, and the program answers the next call.
class OutsideBytes : public PageSite {
protected:
    OutsideBytes()
    {
        // The configuration folder named by a variable, and in it a Downloads folder whose
        // name on disk is not UTF-8 either; set before the program starts.
        const auto config = folders.root() / "c\xFF\xFE";
        std::filesystem::create_directories(config);
        std::filesystem::create_directories(folders.home() / "D\xFF\xFE");
        std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/D\xFF\xFE\"\n";
        environment.set("XDG_CONFIG_HOME", config.string());
        g_reload_user_special_dirs_cache();
    }
    // The program ends before the variable is put back.
    ~OutsideBytes() override { harness.reset(); }
    ScopedEnvironment environment;
};

TEST_F(OutsideBytes, EveryCallIsAnsweredAndTheProgramStaysUp)
{
    site.serve("/moved.pdf", HttpResponse::redirect("http://\xFF\xFE.example/a.pdf"));
    site.serve("/relative.pdf", HttpResponse::redirect("/\xFF\xFE.pdf"));
    auto gbk = HttpResponse::pdf("%PDF-gbk");
    gbk.headers.push_back({"Content-Disposition", "attachment; filename=\"\xC4\xE3\xBA\xC3.pdf\""});
    site.serve("/gbk.pdf", gbk);
    auto odd_type = HttpResponse::text(404, "\xFF", "text/\xFF\xFE");
    site.serve("/missing.pdf", odd_type);
    ASSERT_TRUE(open("/", "<!DOCTYPE html><p>site</p>"));

    const std::string replaced = "\xEF\xBF\xBD\xEF\xBF\xBD";
    const std::string home = util::utf8_lossy(folders.home().string());
    struct Case {
        const char* source;
        std::string call;
        json expected;  // {ok: …} or {err: …}; a string: the rejection begins with it
    };
    const Case cases[] = {
        {"a variable naming a folder",
         "__HOST__.core.invoke('plugin:path|resolve_directory', {directory: 'Config'})",
         {{"ok", util::utf8_lossy(folders.root().string()) + "/c" + replaced}}},
        {"a folder's name on disk",
         "__HOST__.core.invoke('plugin:path|resolve_directory', {directory: 'Download'})",
         {{"ok", home + "/D" + replaced}}},
        {"a redirect to a host of such bytes",
         "__HOST__.core.invoke('download_pdf', {url: location.origin + '/moved.pdf'})",
         "error following redirect for url (" + site.url("/moved.pdf") + "): "},
        {"a redirect to a path of such bytes",
         "__HOST__.core.invoke('download_pdf', {url: location.origin + '/relative.pdf'})",
         "HTTP status client error (404 Not Found) for url (" + site.url("/%FF%FE.pdf") + ")"},
        {"a file name in GBK, into that folder",
         "__HOST__.core.invoke('download_pdf', {url: location.origin + '/gbk.pdf'})",
         {{"ok", home + "/D" + replaced + "/gbk.pdf"}}},
        {"a failing server's own texts",
         "__HOST__.core.invoke('download_pdf', {url: location.origin + '/missing.pdf'})",
         {{"err", "HTTP status client error (404 Not Found) for url (" + site.url("/missing.pdf") + ")"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const auto answer = run(settle(c.call));
        if (c.expected.is_string()) {
            ASSERT_TRUE(answer.contains("err")) << answer;
            EXPECT_TRUE(answer["err"].get<std::string>().starts_with(c.expected.get<std::string>())) << answer;
        } else {
            EXPECT_EQ(answer, c.expected);
        }
        EXPECT_EQ(run(settle("__HOST__.core.invoke('plugin:app|version')")), json({{"ok", "1.1.10"}}));
    }
}

TEST(CommandTableGuard, ACommandThatThrowsFailsItsOwnCallAlone)
{
    UserFolders folders;
    AppHarness harness({.service_address = "http://127.0.0.1/", .create_main_window = false});
    platform::groups::CommandTable table(
        "probe", {{"throws", [](platform::GroupHost&, const platform::Invocation&) -> platform::Answer {
                       throw std::runtime_error("a fault of ours");
                   }}});
    std::optional<platform::Answer> answer;
    platform::Invocation call{.command = "throws",
                              .responder = platform::Responder([&](platform::Answer given) { answer = given; })};
    testing::internal::CaptureStderr();
    EXPECT_TRUE(table.handle(harness.application(), call));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "plugin:probe|throws failed: a fault of ours\n");
    EXPECT_EQ(answer, platform::Answer(std::unexpected(std::string("command throws failed"))));
}

}  // namespace
