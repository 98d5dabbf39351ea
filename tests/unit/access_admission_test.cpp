// The admission decision for page calls, against the shipped access table.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <variant>

#include "access/admission.h"
#include "access/caller_origin.h"
#include "context/app_config.h"

namespace {

using namespace access_control;

// The own scheme and host as the authority's local origin: addresses on them classify as local,
// all others as remote.
const LocalOrigin kOwn{std::string(context::kOwnScheme), std::string(context::kOwnHost)};

// Built on first use from the shipped manifests and the resolved table, then shared by every test
// here; a table that fails to resolve throws, which fails the first test that calls this.
const AccessAuthority& authority()
{
    static const AccessAuthority shipped = [] {
        auto table = make_resolved_access();
        if (!table)
            throw std::runtime_error(table.error());
        return AccessAuthority(make_manifest_map(), std::move(*table), kOwn);
    }();
    return shipped;
}

struct Call {
    std::string command;
    std::string window;
    std::string address;
};

// The window is given both as the label callback's result and as the label itself, so both always
// agree in these cases.
Admission admit(const Call& call)
{
    return admit_page_call(
        authority(), call.command, [&] { return call.window; }, call.window, call.address);
}

// Empty for any admission that is not a Refusal, so a failed assertion on a routed call prints no
// reason.
std::string refusal_text(const Admission& admission)
{
    const auto* refusal = std::get_if<Refusal>(&admission);
    return refusal ? refusal->text : "";
}

TEST(AccessCallerOrigin, is_local_only_on_the_own_scheme_and_host)
{
    struct Case {
        const char* address;
        bool local;
    };
    // Only scheme and host decide: a port, path, query or fragment still leaves an address local,
    // while a host that only begins with the own host, another host, or another scheme does not.
    const Case cases[] = {
        {"app://localhost/index.html", true},
        {"app://localhost", true},
        {"app://localhost:1234/any?x#y", true},
        // An http or https address is never local, whatever its host and port.
        {"http://localhost/", false},
        {"https://localhost:8443/", false},
        {"http://127.0.0.1/", false},
        {"app://localhost.evil.com/", false},
        {"app://evil/", false},
        {"ipc://localhost/", false},
        {"", false},
        {"null", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classify_caller(c.address, kOwn).is_local(), c.local) << c.address;
}

TEST(AccessAdmission, hands_admitted_group_commands_over_with_their_grants)
{
    struct Case {
        Call call;
        std::string group;
        std::string command;
        std::size_t grants;
    };
    // grants counts the grants that matched the caller, so one address can get two where others
    // get one, and the host channel fetch gets none.
    const Case cases[] = {
        {{"plugin:event|listen", "main", "app://localhost/index.html"}, "event", "listen", 1},
        {{"plugin:window|set_title", "main", "https://www.example.org/exam"}, "window", "set_title", 1},
        {{"plugin:window|set_title", "main", "https://www.baidu.com/"}, "window", "set_title", 2},
        {{"plugin:app|version", "main", "http://127.0.0.5/"}, "app", "version", 1},
        // A window made at run time may call the group commands too: every grant's window pattern is "*".
        {{"plugin:window|close", "popup", "https://example.org/"}, "window", "close", 1},
        // Admitted, though no such group runs; the bridge answers "plugin tray not found".
        {{"plugin:tray|new", "main", "app://localhost/"}, "tray", "new", 1},
        // The bridge's own data fetch needs no grant, from anywhere.
        {{"plugin:__HOST_CHANNEL__|fetch", "popup", "ftp://example.org/"}, "__HOST_CHANNEL__", "fetch", 0},
        // http on the own host name is a remote page that pattern 4 admits.
        {{"plugin:event|listen", "main", "http://localhost/"}, "event", "listen", 1},
    };
    for (const Case& c : cases) {
        const Admission admission = admit(c.call);
        const auto* route = std::get_if<RouteToGroup>(&admission);
        ASSERT_TRUE(route) << c.call.command << " from " << c.call.address << ": " << refusal_text(admission);
        EXPECT_EQ(route->group, c.group);
        EXPECT_EQ(route->command, c.command);
        EXPECT_EQ(route->grants.size(), c.grants) << c.call.command << " from " << c.call.address;
    }
    const Admission local = admit({"plugin:event|listen", "main", "app://localhost/"});
    EXPECT_TRUE(std::get<RouteToGroup>(local).grants.at(0).context.is_local());
    const Admission http_local_host = admit({"plugin:event|listen", "main", "http://localhost/"});
    EXPECT_EQ(std::get<RouteToGroup>(http_local_host).grants.at(0).context.remote_pattern()->text(), "http://*/*");
}

TEST(AccessAdmission, refuses_with_the_name_as_requested)
{
    // Names and labels are compared exactly: Window, Close and Main are refused. So are a group
    // command no grant names (center), a missing or extra separator, origins outside the admitted
    // ones, and own commands from a window other than main.
    const Call refused[] = {
        {"plugin:window|center", "main", "app://localhost/"},
        {"plugin:shell|execute", "main", "https://example.org/"},
        {"plugin:Window|close", "main", "app://localhost/"},
        {"plugin:window|Close", "main", "app://localhost/"},
        {"plugin:nowhere|run", "main", "app://localhost/"},
        {"plugin:window", "main", "app://localhost/"},
        {"plugin:__HOST_CHANNEL__|fetch|more", "main", "app://localhost/"},
        {"plugin:window|close", "main", "ftp://example.org/"},
        {"plugin:window|close", "main", "app://evil/"},
        {"plugin:window|close", "main", "http://127.0.0.5:8080/"},
        {"plugin:window|close", "main", "https://localhost:8443/"},
        {"plugin:window|close", "main", "not an address"},
        {"download_pdf", "main", "ftp://example.org/"},
        {"download_pdf", "main", "http://127.0.0.5:8080/"},
        {"download_pdf", "popup", "app://localhost/"},
        {"open_file", "Main", "https://example.org/"},
    };
    // Every refusal has the same text, built from the command exactly as it was sent, whatever the
    // reason for it.
    for (const Call& call : refused)
        EXPECT_EQ(refusal_text(admit(call)), "Command " + call.command + " not allowed by ACL")
            << call.command << " from " << call.window << " at " << call.address;
}

TEST(AccessAdmission, admits_own_commands_from_the_main_window_on_admitted_origins)
{
    const Call admitted[] = {
        {"download_pdf", "main", "app://localhost/index.html"},
        {"download_pdf", "main", "https://www.example.org/paper"},
        {"open_file", "main", "http://127.0.0.5/"},
        {"open_file", "main", "https://www.bing.com/"},
        // Only the dispatcher decides which own names exist.
        {"Download_pdf", "main", "https://www.example.org/"},
    };
    for (const Call& call : admitted)
        EXPECT_TRUE(std::holds_alternative<RouteToDispatcher>(admit(call)))
            << call.command << " from " << call.address << ": " << refusal_text(admit(call));
}

// The label callback runs while admit_page_call holds the authority lock: a thread started inside
// the callback cannot take the lock until the callback has returned and admission is over.
TEST(AccessAdmission, reads_the_window_label_while_holding_the_authority_lock)
{
    std::atomic<bool> other_got_lock{false};
    std::atomic<bool> label_read{false};
    std::thread other;
    const Admission admission = admit_page_call(
        authority(), "plugin:event|listen",
        [&] {
            label_read = true;
            // The thread refers to this test's atomics by reference; it is joined before they go
            // out of scope.
            other = std::thread([&] {
                const auto locked = authority().lock();
                other_got_lock = true;
            });
            // Were the lock free, the other thread would take it well within this pause.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_FALSE(other_got_lock.load());
            return std::string("main");
        },
        "main", "app://localhost/");
    other.join();
    EXPECT_TRUE(label_read.load());
    // Once admission has returned, the lock is free and the waiting thread takes it.
    EXPECT_TRUE(other_got_lock.load());
    EXPECT_TRUE(std::holds_alternative<RouteToGroup>(admission));
}

// A moved-to authority still admits a group command and still holds all 11 manifests.
TEST(AccessAdmission, survives_a_move_of_the_authority)
{
    auto table = make_resolved_access();
    ASSERT_TRUE(table);
    AccessAuthority first(make_manifest_map(), std::move(*table), kOwn);
    AccessAuthority moved = std::move(first);
    const Admission admission = admit_page_call(
        moved, "plugin:path|join", [] { return std::string("main"); }, "main", "app://localhost/");
    ASSERT_TRUE(std::holds_alternative<RouteToGroup>(admission));
    // 11 is the number of groups listed in the manifest tests.
    EXPECT_EQ(moved.lock().manifests().size(), 11u);
}

}  // namespace
