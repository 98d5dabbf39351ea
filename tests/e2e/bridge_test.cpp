// Page calls through the real bridge: answers, refusals, carriers and the invoke key.

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <memory>

#include "platform/application/window_builder.h"
#include "support/page_site.h"

namespace {

using namespace test_support;
using nlohmann::json;

// Bridge keeps PageSite's site, folders and harness. open_page makes a failed open a fatal
// assertion, which returns from this helper. run_page runs a script body in the main window and
// yields its JSON value, or the harness's error text.
class Bridge : public PageSite {
protected:
    void open_page(const std::string& path, HttpResponse page) { ASSERT_TRUE(open(path, std::move(page))); }
    std::expected<json, std::string> run_page(const std::string& body) { return harness->evaluate(window(), body); }
};

TEST_F(Bridge, AnswersAnAdmittedPageOfTheSite)
{
    open_page("/", HttpResponse::html("<!DOCTYPE html><p>site</p>"));
    // Each case pairs a call with its whole answer. Command names must match exactly, so a capital
    // letter or a trailing space gives "not found". A plugin command is either refused by the ACL
    // or reported as an unknown plugin. An "err" of null means any refusal text passes.
    const std::pair<std::string, json> cases[] = {
        {"__HOST__.core.invoke('download_pdf', {})",
         {{"err", "invalid args `url` for command `download_pdf`: command download_pdf missing required key url"}}},
        {"__HOST__.core.invoke('open_file', {path: 5})",
         {{"err", "invalid args `path` for command `open_file`: invalid type: integer `5`, expected a string"}}},
        {"__HOST__.core.invoke('Download_pdf', {url: 'x'})", {{"err", "Command Download_pdf not found"}}},
        {"__HOST__.core.invoke('download_pdf ', {url: 'x'})", {{"err", "Command download_pdf  not found"}}},
        {"__HOST__.core.invoke('open_file', {path: '/etc/passwd'})", {{"err", nullptr}}},  // refused: any text
        {"__HOST__.core.invoke('plugin:window|center')", {{"err", "Command plugin:window|center not allowed by ACL"}}},
        {"__HOST__.core.invoke('plugin:shell|execute')", {{"err", "Command plugin:shell|execute not allowed by ACL"}}},
        {"__HOST__.core.invoke('plugin:tray|new')", {{"err", "plugin tray not found"}}},
    };
    for (const auto& [call, expected] : cases) {
        const auto answer = run_page(settle(call));
        // A missing value means the script itself failed, not that the call was refused, so the
        // remaining checks would be meaningless.
        ASSERT_TRUE(answer.has_value()) << call << ": " << answer.error();
        if (expected["err"].is_null())
            EXPECT_TRUE(answer->contains("err")) << call << " answered " << answer->dump();
        else
            EXPECT_EQ(*answer, expected) << call;
    }
}

TEST_F(Bridge, AnswersCallsInTheOrderTheyFinish)
{
    // The slow document is sent only once the page has had the fast one's answer, however
    // slow the machine; a test that stops early abandons the promise, which lets it go too.
    auto fast_answered = std::make_shared<std::promise<void>>();
    // The route blocks its server thread until the fast answer is signalled, or for 30 seconds at
    // most. The future is shared so the lambda stays copyable.
    site.route("/slow.pdf", [answered = fast_answered->get_future().share()](const HttpRequest&) {
        answered.wait_for(std::chrono::seconds(30));
        return HttpResponse::pdf("%PDF-slow");
    });
    // The route holds only a weak reference, so it never keeps the promise alive after the test. A
    // second request would make set_value throw future_error, which is swallowed.
    site.route("/fast-answered", [promise = std::weak_ptr(fast_answered)](const HttpRequest&) {
        if (const auto held = promise.lock()) {
            try {
                held->set_value();
            } catch (const std::future_error&) {
                // told twice
            }
        }
        return HttpResponse::text(200, "ok");
    });
    site.serve("/fast.pdf", HttpResponse::pdf("%PDF-fast"));
    open_page("/", HttpResponse::html("<!DOCTYPE html><p>site</p>"));
    // Slow is invoked first, but fast's handler pushes its path and then fetches /fast-answered,
    // which releases the slow body. The expected order is therefore fast, then slow.
    const auto order = run_page(R"(
        const done = [];
        const slow = __HOST__.core.invoke('download_pdf', {url: location.origin + '/slow.pdf'}).then(p => done.push(p));
        const fast = __HOST__.core.invoke('download_pdf', {url: location.origin + '/fast.pdf'})
            .then(p => { done.push(p); fetch('/fast-answered'); });
        await Promise.all([slow, fast]);
        return done;)");
    ASSERT_TRUE(order.has_value()) << order.error();
    ASSERT_EQ(order->size(), 2u);
    // Each answer is the saved path: the last segment of the URL, placed in the downloads folder.
    EXPECT_EQ((*order)[0], (folders.downloads() / "fast.pdf").string());
    EXPECT_EQ((*order)[1], (folders.downloads() / "slow.pdf").string());
}

TEST_F(Bridge, RefusesOtherMethodsOnTheRequestCarrier)
{
    open_page("/", HttpResponse::html("<!DOCTYPE html><p>site</p>"));
    const auto answer = run_page(R"(
        const response = await fetch('ipc://localhost/download_pdf', {method: 'PUT', body: '{}'});
        return [response.status, await response.text()];)");
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, json::array({405, "only POST and OPTIONS are allowed"}));
}

TEST_F(Bridge, FallsBackToMessagesWhereThePageForbidsTheRequest)
{
    auto page = HttpResponse::html("<!DOCTYPE html><p>strict</p>");
    page.headers.push_back({"Content-Security-Policy", "connect-src 'none'"});
    open_page("/strict", std::move(page));
    const auto first = run_page(settle("__HOST__.core.invoke('Download_pdf', {url: 'x'})"));
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_EQ(*first, json({{"err", "Command Download_pdf not found"}}));
    const auto second = run_page(settle("__HOST__.core.invoke('plugin:window|center')"));
    ASSERT_TRUE(second.has_value()) << second.error();
    EXPECT_EQ(*second, json({{"err", "Command plugin:window|center not allowed by ACL"}}));
}

TEST_F(Bridge, TreatsTheStartPageAsLocal)
{
    // The site answers only once the test is over, so the start page stays the window's
    // document meanwhile, however slow the machine. A test that stops early abandons the
    // promise, which lets the site answer too.
    std::promise<void> finished;
    site.route("/later", [over = finished.get_future().share()](const HttpRequest&) {
        over.wait_for(std::chrono::seconds(30));
        return HttpResponse::html("<!DOCTYPE html><p>later</p>");
    });
    harness.emplace(AppHarness::Options{.service_address = site.url("/later")});
    auto window = harness->window();
    ASSERT_TRUE(harness->wait_until([&] { return harness->current_url(*window) == "app://localhost/index.html"; }));
    // The start page's console line shows that its script has run, so the injected bridge is there
    // before the call is made.
    ASSERT_TRUE(harness->wait_for_console("页面加载完成"));
    const auto answer = run_page(settle("__HOST__.core.invoke('Download_pdf', {url: 'x'})"));
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, json({{"err", "Command Download_pdf not found"}}));
    EXPECT_EQ(harness->current_url(*window), "app://localhost/index.html");
    // This releases the /later route so its server thread can return before the site shuts down.
    finished.set_value();
}

TEST_F(Bridge, AdmitsOwnCommandsOnlyInTheMainWindow)
{
    open_page("/", HttpResponse::html("<!DOCTYPE html><p>site</p>"));
    // A second window on the same site: the app's own download_pdf is refused by its ACL there,
    // while plugin commands still reach plugin lookup.
    auto other = platform::WindowBuilder(harness->application(), "other", site.url("/")).build();
    ASSERT_TRUE(other.has_value()) << other.error();
    ASSERT_TRUE(harness->wait_for_url(**other, site.url("/")));
    const auto own = harness->evaluate(**other, settle("__HOST__.core.invoke('download_pdf', {url: 'x'})"));
    ASSERT_TRUE(own.has_value()) << own.error();
    EXPECT_EQ(*own, json({{"err", "Command download_pdf not allowed by ACL"}}));
    // Group commands are granted to every window.
    const auto group = harness->evaluate(**other, settle("__HOST__.core.invoke('plugin:tray|new')"));
    ASSERT_TRUE(group.has_value()) << group.error();
    EXPECT_EQ(*group, json({{"err", "plugin tray not found"}}));
}

TEST_F(Bridge, RefusesADocumentWithoutAWebOrigin)
{
    open_page("/", HttpResponse::html("<!DOCTYPE html><p>site</p>"));
    const auto page = folders.root() / "local.html";
    std::ofstream(page) << "<!DOCTYPE html><p>local file</p>";
    webkit_web_view_load_uri(harness->window()->web_view(), ("file://" + page.string()).c_str());
    ASSERT_TRUE(harness->wait_for_url(*harness->window(), "file://" + page.string()));
    const auto answer = run_page(settle("__HOST__.core.invoke('download_pdf', {url: 'x'})"));
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, json({{"err", "Origin header is not a valid URL"}}));
}

}  // namespace
