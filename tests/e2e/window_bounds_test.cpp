// Window sizes and places a page asks for are held to what the display and the engine take.

#include <gtest/gtest.h>

#include "support/page_site.h"

namespace {

using namespace test_support;
using nlohmann::json;

class WindowBounds : public PageSite {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(open("/", "<!DOCTYPE html><title>site</title><p>site</p>"));
        // web_process_ends_ counts web process ends from here on. The tests compare it to zero
        // after calls that push sizes past their limits.
        count_web_process_ends(web_process_ends_);
    }

    // The command name and arguments are JSON-encoded into the script text that calls the page
    // bridge's invoke. The answer comes back as JSON, {"ok": ...} on success, as the tests compare
    // it.
    json call(const std::string& command, const json& args)
    {
        return run(settle("__HOST__.core.invoke(" + json(command).dump() + ", " + args.dump() + ")"));
    }

    // The window's size once it has stayed the same for a while.
    std::pair<int, int> settled_size()
    {
        // The loop polls every 60 ms and returns once five reads in a row give the same size, so
        // it takes at least five polls. Starting at {-1, -1} keeps the first read from counting as
        // stable. The loop has no upper bound and keeps polling while the size keeps changing.
        std::pair<int, int> last{-1, -1};
        for (int stable = 0; stable < 5;) {
            harness->pump(std::chrono::milliseconds(60));
            std::pair<int, int> now;
            gtk_window_get_size(window().gtk_window(), &now.first, &now.second);
            stable = now == last ? stable + 1 : 0;
            last = now;
        }
        return last;
    }

    int web_process_ends_ = 0;
};

TEST_F(WindowBounds, SizesBeyondTheDisplayAreHeldToIt)
{
    const json ok{{"ok", nullptr}};
    struct Case {
        const char* name;
        json value;
    };
    // The three cases are the largest X11 size, a double far outside int range, and a physical
    // rather than logical size. Each one must end at the display's size.
    const Case too_large[] = {
        {"largest X11 size", {{"type", "Logical"}, {"width", 32767}, {"height", 32767}}},
        {"beyond any int", {{"type", "Logical"}, {"width", 1e308}, {"height", 1e308}}},
        {"physical", {{"type", "Physical"}, {"width", 1e308}, {"height", 32767}}},
    };
    for (const auto& c : too_large) {
        EXPECT_EQ(call("plugin:window|set_size", {{"value", c.value}}), ok) << c.name;
        const auto [width, height] = settled_size();
        // 1280 by 1024 is the display size these expectations assume, both here and for the
        // clamped position and the new window below.
        EXPECT_EQ(width, 1280) << c.name;
        EXPECT_EQ(height, 1024) << c.name;
        // The version call after each resize shows the bridge, and so the web process, still
        // answers.
        EXPECT_EQ(call("plugin:app|version", json::object()), json({{"ok", "1.1.10"}})) << c.name;
    }

    // Below one pixel: the smallest window GTK will make, never an error and never a crash.
    EXPECT_EQ(call("plugin:window|set_size", {{"value", {{"width", -1e308}, {"height", -5}}}}), ok);
    const auto [width, height] = settled_size();
    // Only an upper bound is checked, since the smallest window GTK makes is not a fixed size
    // here.
    EXPECT_LT(width, 400);
    EXPECT_LT(height, 400);

    // A smallest size larger than the display cannot push the window beyond it either.
    EXPECT_EQ(call("plugin:window|set_min_size", {{"value", {{"width", 32767}, {"height", 1e308}}}}), ok);
    // With the smallest size raised past the display, the settled size is still the display's 1280
    // by 1024.
    EXPECT_EQ(settled_size(), std::make_pair(1280, 1024));
    EXPECT_EQ(call("plugin:app|version", json::object()), json({{"ok", "1.1.10"}}));
    EXPECT_EQ(web_process_ends_, 0);
}

TEST_F(WindowBounds, PositionsStayOnTheDisplay)
{
    EXPECT_EQ(call("plugin:window|set_position", {{"value", {{"x", 1e308}, {"y", -1e308}}}}), json({{"ok", nullptr}}));
    EXPECT_TRUE(harness->wait_until([&] {
        int x = 0;
        int y = 0;
        gtk_window_get_position(window().gtk_window(), &x, &y);
        // x = 1e308 lands on 1279, the last column of a display 1280 wide, and y = -1e308 lands on
        // 0.
        return x == 1279 && y == 0;
    }));
    // A point far off the display answers ok with null, meaning no monitor, rather than an error.
    EXPECT_EQ(call("plugin:window|monitor_from_point", {{"x", 1e308}, {"y", 0}}), json({{"ok", nullptr}}));
}

TEST_F(WindowBounds, ANewWindowOfAHugeSizeFitsTheDisplay)
{
    EXPECT_EQ(call("plugin:window|create",
                   {{"options", {{"label", "huge"}, {"url", site.url("/")}, {"width", 1e308}, {"height", 32767}}}}),
              json({{"ok", nullptr}}));
    auto huge = harness->window("huge");
    ASSERT_NE(huge, nullptr);
    ASSERT_TRUE(harness->wait_for_url(*huge, site.url("/")));
    int width = 0;
    int height = 0;
    gtk_window_get_size(huge->gtk_window(), &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 1024);
    // Running a script in the new window shows that its page loaded, beyond the URL check.
    EXPECT_EQ(run("return document.title;", *huge), "site");
}

}  // namespace
