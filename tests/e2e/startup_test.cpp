// The real window: start page, arrival at the site, scripts in every frame, kept cookies.

#include <gtest/gtest.h>

#include "support/app_harness.h"
#include "support/http_fixture.h"

namespace {

using namespace test_support;

// Each test gets a new UserFolders and an HTTP fixture listening on port 80 of the process's own
// loopback address, and every harness in these tests is pointed at URLs of that fixture.
class StartUp : public testing::Test {
protected:
    UserFolders folders;
    HttpFixture site{own_loopback_address(), 80};
};

TEST_F(StartUp, ShowsTheStartPageThenTheSiteWithNoWayBack)
{
    site.serve("/", HttpResponse::html("<!DOCTYPE html><title>site</title><p>exam practice</p>"));
    // service_address is where the app goes after its start page. The test therefore waits below
    // for the window to end up on site.url("/"), with the start page's own console line as proof
    // it ran first.
    AppHarness harness({.service_address = site.url("/")});
    auto window = harness.window("main");
    ASSERT_TRUE(window);
    // The title is the app's fixed window title, not the page's "site" title, which is only seen
    // through document.title further down.
    EXPECT_STREQ(gtk_window_get_title(window->gtk_window()), "Quorlinth");
    int width = 0, height = 0;
    // gtk_window_get_default_size reads the size the window was created with, not its current
    // size, so 800 by 600 is the configured default whatever the window manager later does.
    gtk_window_get_default_size(window->gtk_window(), &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_TRUE(gtk_window_get_resizable(window->gtk_window()));

    // The URL is awaited before the console is read, so the start page has already run and handed
    // over to the site when its line is looked for.
    ASSERT_TRUE(harness.wait_for_url(*window, site.url("/")));
    EXPECT_TRUE(harness.wait_for_console("页面加载完成"));
    const auto lines = harness.console();
    const auto start_page_line = std::find_if(lines.begin(), lines.end(),
                                              [](const auto& line) { return line.text == "页面加载完成"; });
    ASSERT_NE(start_page_line, lines.end());
    EXPECT_EQ(start_page_line->url, "app://localhost/index.html");

    // The start page replaced itself: the site's page is the whole history.
    WebKitBackForwardList* history = webkit_web_view_get_back_forward_list(window->web_view());
    EXPECT_FALSE(webkit_web_view_can_go_back(window->web_view()));
    EXPECT_EQ(g_list_length(webkit_back_forward_list_get_back_list(history)), 0u);
    // value_or("") turns a failed evaluation into an empty string, which fails the comparison
    // instead of throwing.
    EXPECT_EQ(harness.evaluate(*window, "return document.title;").value_or(""), "site");
    harness.snapshot(*window, "startup-site");
}

TEST_F(StartUp, RunsTheIntegrationScriptInEveryFrame)
{
    // A second server on another port makes the iframe's page come from a different origin than
    // the site's top page.
    HttpFixture other(own_loopback_address(), 0);
    other.serve("/inner", HttpResponse::html("<!DOCTYPE html><p>inner</p>"));
    // The site's page holds only an iframe of the other server's page, so the only non-top frame
    // in the window is that inner page.
    site.serve("/", HttpResponse::html("<!DOCTYPE html><iframe src=\"" + other.url("/inner") + "\"></iframe>"));
    AppHarness harness({.service_address = site.url("/")});
    auto window = harness.window("main");
    ASSERT_TRUE(harness.wait_for_url(*window, site.url("/")));
    // The check passes only on the injection message from a frame that is not the top frame and
    // whose URL is the inner page. A message from the top frame alone would leave it polling until
    // the harness gives up.
    ASSERT_TRUE(harness.wait_until([&] {
        for (const auto& line : harness.console())
            if (line.text == "初始化脚本已注入" && !line.top_frame && line.url == other.url("/inner"))
                return true;
        return false;
    }));
}

TEST_F(StartUp, KeepsTheSiteCookiesAcrossRuns)
{
    site.serve("/", HttpResponse::html("<!DOCTYPE html><p>home</p>"));
    site.route("/login", [](const HttpRequest&) {
        auto response = HttpResponse::html("<!DOCTYPE html><p>logged in</p>");
        // Max-Age makes this a persistent cookie rather than one that lasts only for the session,
        // so it has something to survive across runs.
        response.headers.push_back({"Set-Cookie", "session=kept; Max-Age=86400; Path=/; HttpOnly"});
        return response;
    });
    {
        // Each harness lives in its own block, so one app run ends before the next starts. The
        // second run can only send the cookie if the first one stored it.
        AppHarness first({.service_address = site.url("/login")});
        ASSERT_TRUE(first.wait_for_url(*first.window(), site.url("/login")));
        first.pump(std::chrono::milliseconds(500));  // the cookie store writes behind
    }
    {
        AppHarness second({.service_address = site.url("/")});
        ASSERT_TRUE(second.wait_for_url(*second.window(), site.url("/")));
    }
    // This finds the newest request for "/" in the site's log and returns its Cookie header. "(no
    // visit)" tells a missing request apart from a request that carried no cookie, which gives "".
    const auto cookie_of_last_visit = [&] {
        const auto requests = site.requests();
        const auto last_home = std::find_if(requests.rbegin(), requests.rend(),
                                            [](const auto& request) { return request.path == "/"; });
        return last_home == requests.rend() ? std::string("(no visit)") : last_home->header("Cookie").value_or("");
    };
    EXPECT_EQ(cookie_of_last_visit(), "session=kept");

    // The browsing data lives in the identifier's folder; without it the next run starts afresh.
    const auto data_folder = folders.data_home() / "tessavine";
    ASSERT_TRUE(std::filesystem::is_directory(data_folder));
    // The folder is asserted to exist before it is removed. The empty cookie of the third run then
    // shows the cookie was kept in it.
    std::filesystem::remove_all(data_folder);
    {
        AppHarness third({.service_address = site.url("/")});
        ASSERT_TRUE(third.wait_for_url(*third.window(), site.url("/")));
    }
    EXPECT_EQ(cookie_of_last_visit(), "");
}

// The settings that change what a page meets are read where the page meets them: the web
// view's preparation freezes the base prototype when asked, and the asset server sends the
// configured content security policy with its pages.
TEST_F(StartUp, FollowsTheFreezeSwitchAndTheContentSecurityPolicy)
{
    site.serve("/", HttpResponse::html("<!DOCTYPE html><title>site</title>"));
    // The probe tries to add a property to Object.prototype and swallows the error a frozen
    // prototype can raise. It answers [is frozen, did the property stick]: [false, true] without
    // freezing and [true, false] with it.
    const std::string probe = "try { Object.prototype.quizExtra = 1; } catch (e) {}"
                              "return [Object.isFrozen(Object.prototype), ({}).quizExtra === 1];";
    for (const bool freeze : {false, true}) {
        AppHarness harness({.service_address = site.url("/"), .adjust_config = [&](context::AppConfig& config) {
                                config.security.freeze_prototype = freeze;
                            }});
        ASSERT_TRUE(harness.wait_for_url(*harness.window(), site.url("/")));
        // The load is awaited as well as the URL, so the page's preparation has run before the
        // probe is evaluated.
        ASSERT_TRUE(harness.wait_for_load(*harness.window()));
        // value_or(nullptr) turns a failed evaluation into JSON null, which never equals the
        // expected array.
        EXPECT_EQ(harness.evaluate(*harness.window(), probe).value_or(nullptr),
                  nlohmann::json::array({freeze, !freeze}))
            << "freeze " << freeze;
    }

    // A policy that forbids scripts keeps the start page from running its script at all.
    const std::string policy = "script-src 'none'";
    AppHarness harness({.service_address = site.url("/"), .adjust_config = [&](context::AppConfig& config) {
                            config.security.content_security_policy = policy;
                        }});
    // There is no wait for the site's URL here, because the start page's script is blocked and
    // never navigates. The test waits for the load and then pumps, giving any navigation time to
    // show.
    ASSERT_TRUE(harness.wait_for_load(*harness.window()));
    harness.pump(std::chrono::milliseconds(500));
    EXPECT_EQ(harness.current_url(*harness.window()), "app://localhost/index.html");
    // The short timeout bounds a wait that is expected to fail.
    EXPECT_FALSE(harness.wait_for_console("页面加载完成", std::chrono::milliseconds(500)));
}

}  // namespace
