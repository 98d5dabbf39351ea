// A web process that ends unexpectedly: the window gets its page back once by itself, then
// the user decides.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include <unistd.h>

#include "platform/web/web_process_recovery.h"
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
        ASSERT_TRUE(
            open("/", "<!DOCTYPE html><title>site</title><p>site</p><script>console.log('site page loaded')</script>"));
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
        if (!wait_in_page("location.href === " + json(site.url("/")).dump() +
                          " && document.readyState === 'complete' && !window.marked"))
            return false;
        const auto answer = run(settle("__HOST__.core.invoke('plugin:app|version')"));
        return answer == json({{"ok", "1.1.10"}});
    }

    int ends_ = 0;
};

// The line above the page that offers to reload it, when it is shown; null otherwise.
GtkWidget* shown_reload_button(GtkWidget* widget)
{
    if (!gtk_widget_get_visible(widget))
        return nullptr;
    if (std::string_view(gtk_widget_get_name(widget)) == platform::kWebProcessNoticeName) {
        GtkWidget* found = nullptr;
        gtk_container_foreach(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer found) {
                if (GTK_IS_BUTTON(child) && gtk_widget_get_visible(child) &&
                    std::string_view(gtk_button_get_label(GTK_BUTTON(child))) == platform::kReloadButtonLabel)
                    *static_cast<GtkWidget**>(found) = child;
            },
            &found);
        return found;
    }
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child && !found; child = child->next)
            found = shown_reload_button(GTK_WIDGET(child->data));
        g_list_free(children);
    }
    return found;
}

TEST_F(WebProcessRecovery, TheFirstCrashReloadsThePageOnceTheSecondWaitsForTheUser)
{
    // Each load of the page, from the server or from the engine's cache.
    const auto loads_of_page = [&] { return console_count("site page loaded"); };
    ASSERT_TRUE(harness->wait_until([&] { return loads_of_page() == 1u; }));
    GtkWidget* window_widget = GTK_WIDGET(window().gtk_window());
    EXPECT_EQ(shown_reload_button(window_widget), nullptr);

    // The first crash: the page is back by itself, loaded once more.
    run("window.marked = true; return null;");
    kill_web_process();
    ASSERT_TRUE(page_is_back());
    EXPECT_EQ(harness->current_url(window()), site.url("/"));
    EXPECT_EQ(loads_of_page(), 2u);
    EXPECT_EQ(shown_reload_button(window_widget), nullptr);

    // The second: nothing is loaded again until the user asks, and the line says so.
    testing::internal::CaptureStderr();
    kill_web_process();
    harness->pump(std::chrono::seconds(2));
    const auto said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the page waits for the user to reload it"), std::string::npos) << said;
    EXPECT_TRUE(web_processes().empty());
    EXPECT_EQ(loads_of_page(), 2u);
    GtkWidget* button = shown_reload_button(window_widget);
    ASSERT_NE(button, nullptr);
    harness->snapshot(window(), "web-process-ended-twice");

    // The user's click brings the page back, and the line goes.
    gtk_button_clicked(GTK_BUTTON(button));
    ASSERT_TRUE(page_is_back());
    EXPECT_EQ(loads_of_page(), 3u);
    EXPECT_EQ(shown_reload_button(window_widget), nullptr);

    // Once the automatic reload is spent, every later crash waits for the user again.
    kill_web_process();
    harness->pump(std::chrono::seconds(1));
    EXPECT_EQ(loads_of_page(), 3u);
    EXPECT_NE(shown_reload_button(window_widget), nullptr);
}

}  // namespace
