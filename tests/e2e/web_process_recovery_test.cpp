// A web process that ends unexpectedly: the window gets its page back, a few times a minute.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include <unistd.h>

#include "support/page_site.h"
#include "support/process_tree.h"

namespace {

using namespace test_support;
using nlohmann::json;

std::vector<pid_t> web_processes()
{
    return web_processes_below(getpid());
}

class WebProcessRecovery : public PageSite {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(open("/", "<!DOCTYPE html><title>site</title><p>site</p>"));
        count_web_process_ends(ends_);
    }

    // Kills every page process of ours with SIGKILL and waits until the window has seen its end.
    void kill_web_process()
    {
        const int before = ends_;
        const auto processes = web_processes();
        ASSERT_FALSE(processes.empty());
        for (const pid_t pid : processes)
            kill(pid, SIGKILL);
        ASSERT_TRUE(harness->wait_until([&] { return ends_ > before; }));
    }

    // The page is there again: a fresh document of the site, with the bridge in it.
    bool page_is_back()
    {
        if (!wait_in_page("location.href === " + json(site.url("/")).dump()
                          + " && document.readyState === 'complete' && !window.marked"))
            return false;
        const auto answer = run(settle("__HOST__.core.invoke('plugin:app|version')"));
        return answer == json({{"ok", "1.1.10"}});
    }

    int ends_ = 0;
};

TEST_F(WebProcessRecovery, AKilledWebProcessGivesThePageBack)
{
    for (int round = 0; round < 3; ++round) {
        run("window.marked = true; return null;");
        kill_web_process();
        EXPECT_TRUE(page_is_back()) << "round " << round;
        EXPECT_EQ(harness->current_url(window()), site.url("/"));
    }
}

TEST_F(WebProcessRecovery, AfterThreeInAMinuteTheWindowIsLeftAsItIs)
{
    for (int round = 0; round < 3; ++round) {
        kill_web_process();
        ASSERT_TRUE(page_is_back()) << "round " << round;
    }
    testing::internal::CaptureStderr();
    kill_web_process();
    harness->pump(std::chrono::seconds(2));
    const auto said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the window is left as it is"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_TRUE(web_processes().empty());
}

}  // namespace
