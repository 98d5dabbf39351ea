// Downloads at the edges of the program's life and resources: a thousand that never end,
// and a window closed while a download is on its way to disk.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <glib.h>
#include <sys/resource.h>

#include "app/main_window.h"
#include "app/startup.h"
#include "platform/net/http_client.h"
#include "context/app_context.h"
#include "platform/web/window.h"
#include "platform/application/window_builder.h"
#include "support/gate.h"
#include "support/folder_contents.h"
#include "support/body_server.h"
#include "support/page_site.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;
using namespace std::chrono_literals;

std::size_t open_descriptors()
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

// The open-file limit of many desktop sessions, for one test.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        rlimit lower = old_;
        lower.rlim_cur = std::min(limit, old_.rlim_cur);
        ::setrlimit(RLIMIT_NOFILE, &lower);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &old_); }

private:
    rlimit old_{};
};

class DownloadLimits : public PageSite {};

TEST_F(DownloadLimits, AThousandHangingDownloadsWaitTheirTurnAndLeaveRoomForMore)
{
    DescriptorLimit limit(1024);
    Gate gate;
    site.route("/hang.pdf", [gate](const HttpRequest&) {
        gate.wait();
        return HttpResponse::pdf("%PDF-waited");
    });
    site.serve("/later.pdf", HttpResponse::pdf("%PDF-later"));
    ASSERT_TRUE(open("/", "<!DOCTYPE html><title>many</title><p>many</p>"));
    const std::size_t before = open_descriptors();

    run(R"(window.answers = [];
           for (let i = 0; i < 1000; i++)
             __HOST__.core.invoke('download_pdf', {url: location.origin + '/hang.pdf?n=' + i})
               .then((v) => answers.push({ok: v}), (e) => answers.push({err: String(e)}));
           return true;)");
    const auto hanging = [&] {
        std::set<std::string> targets;
        for (const auto& request : site.requests())
            if (request.path == "/hang.pdf")
                targets.insert(request.target);
        return targets;
    };
    // Far more than a fixed set of slots would let run, as many as the descriptors allow.
    ASSERT_TRUE(harness->wait_until([&] { return hanging().size() > 64; }, 30s));
    harness->pump(1s);
    const std::set<std::string> first = hanging();
    // The rest wait: no more requests, and most of the descriptors kept back for the rest
    // of the program stay free (each transfer here holds our socket and, in this process
    // too, the site's end of it; the window takes some of the reserve meanwhile).
    harness->pump(1s);
    EXPECT_EQ(hanging(), first);
    EXPECT_LT(first.size(), 1000u);
    EXPECT_LE(open_descriptors(), 1024 - platform::descriptors_kept_back(1024) / 2);
    // Among the first asked for: calls reach the queue through a pool of workers, which
    // may swap neighbours, but none jumps the line.
    for (const auto& target : first)
        EXPECT_LT(std::stoi(target.substr(target.find('=') + 1)), static_cast<int>(first.size() + 64)) << target;

    // A new window still opens.
    auto other = platform::WindowBuilder(harness->application(), "other", site.url("/")).build();
    ASSERT_TRUE(other.has_value()) << other.error();
    EXPECT_TRUE(harness->wait_for_load(**other));

    // Once the server answers, every waiting download has its turn, and so has a later one.
    gate.open();
    const auto later = run(settle("__HOST__.core.invoke('download_pdf', {url: location.origin + '/later.pdf'})"));
    EXPECT_EQ(later, nlohmann::json({{"ok", (folders.downloads() / "later.pdf").string()}}));
    ASSERT_TRUE(wait_in_page("answers.length === 1000", 120s));
    EXPECT_EQ(run("return answers.filter((a) => a.ok).length;"), 1000);
    EXPECT_EQ(names_in(folders.downloads()).size(), 1001u);
    EXPECT_LT(open_descriptors(), before + 32);
}

// The real run loop ends the process as the last window closes: whatever was on its way to
// disk then must not appear under any name.
class ClosedMidDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A death test's child runs the test again from the start: it must find the
        // parent's folders and server rather than make its own.
        if (const char* shared = std::getenv(kRootVariable)) {
            root_ = shared;
            server_port_ = std::getenv(kPortVariable);
        } else {
            owned_.emplace();
            root_ = owned_->path();
            fs::create_directories(root_ / "server");
            server_.emplace(root_ / "server");
            server_port_ = std::to_string(server_->port());
            ::setenv(kRootVariable, root_.c_str(), 1);
            ::setenv(kPortVariable, server_port_.c_str(), 1);
        }
        folders_.emplace(root_ / "user");
    }
    void TearDown() override
    {
        ::unsetenv(kRootVariable);
        ::unsetenv(kPortVariable);
    }

    // In the child: the program on a page that starts the download at once; the window is
    // closed as soon as the server's mark shows the body under way.
    static int run_until_marked(const std::string& url, const fs::path& mark)
    {
        HttpFixture page(own_loopback_address(), 80);
        page.serve("/", HttpResponse::html("<!DOCTYPE html><script>__HOST__.core.invoke('download_pdf', {url: '" + url +
                                           "'});</script>"));
        app::StartupSteps steps;
        steps.build_context = [address = page.url("/")](context::AssetTable table) {
            auto built = context::build_app_context(std::move(table));
            if (built)
                built->assets = start_page_pointed_at(std::move(built->assets), address);
            return built;
        };
        steps.setup = [mark](platform::Application& application) -> std::expected<void, std::string> {
            if (auto made = app::create_main_window(application); !made)
                return made;
            struct Watch {
                platform::Application* application;
                fs::path mark;
            };
            g_timeout_add_full(
                G_PRIORITY_DEFAULT, 20,
                [](gpointer data) noexcept -> gboolean {
                    auto& watch = *static_cast<Watch*>(data);
                    if (!fs::exists(watch.mark))
                        return G_SOURCE_CONTINUE;
                    // As the user closes it.
                    if (auto window = watch.application->window(app::kMainWindowLabel))
                        gtk_window_close(window->gtk_window());
                    return G_SOURCE_REMOVE;
                },
                std::make_unique<Watch>(&application, mark).release(),
                [](gpointer data) { std::unique_ptr<Watch>{static_cast<Watch*>(data)}; });
            return {};
        };
        return app::run_program(std::move(steps));
    }

    std::string body_url(const std::string& path) const { return "http://127.0.0.1:" + server_port_ + path; }

    static constexpr const char* kRootVariable = "QUORLINTH_CLOSED_MID_DOWNLOAD_ROOT";
    static constexpr const char* kPortVariable = "QUORLINTH_CLOSED_MID_DOWNLOAD_PORT";
    std::optional<UserFolders> folders_;  // first in, last out: its check for leftovers runs last
    std::optional<TemporaryFolder> owned_;
    std::optional<BodyServer> server_;
    fs::path root_;
    std::string server_port_;
};

TEST_F(ClosedMidDownload, LeavesNoFileUnderAnyName)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* what;
        std::string path;
        std::string mark;
    } cases[] = {
        // Half the body arrived, then the server waits.
        {"while waiting for the rest", "/stall/1048576/waiting.pdf", "waiting.pdf.sent"},
        // 64 MiB of 8 GiB written, the rest streaming in as fast as it comes.
        {"while writing", "/bytes/8589934592/writing.pdf", "writing.pdf.sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(std::exit(run_until_marked(body_url(c.path), root_ / "server" / c.mark)),
                    ::testing::ExitedWithCode(0), "");
        EXPECT_TRUE(fs::exists(root_ / "server" / c.mark));
        EXPECT_TRUE(names_in(folders_->downloads()).empty());
    }
}

}  // namespace
