/*
 * Implements PageSite's helpers. open serves a page on the loopback site, starts the harness at
 * its URL, and waits for that URL and a complete document. run and wait_in_page evaluate script
 * through the harness, and the waiting helpers keep the harness loop turning between polls.
 */
#include "support/page_site.h"

#include <algorithm>

namespace test_support {

std::string settle(const std::string& call)
{
    // Wraps `call` so that a throw or rejection still yields an object; e.g. settle("f()") gives a
    // body that returns {ok: result} or {err: "message"}.
    return "try { return {ok: await " + call + "}; } catch (e) { return {err: String(e)}; }";
}

void PageSite::count_web_process_ends(int& ended)
{
    g_signal_connect(window().web_view(), "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer count) {
                         ++*static_cast<int*>(count);
                     }),
                     &ended);
}

bool PageSite::open(const std::string& path, std::string html)
{
    return open(path, HttpResponse::html(std::move(html)));
}

bool PageSite::open(const std::string& path, HttpResponse page)
{
    site.serve(path, std::move(page));
    // Emplacing replaces any earlier harness, so leading_scripts must already be set when this
    // runs.
    harness.emplace(AppHarness::Options{.service_address = site.url(path), .leading_scripts = leading_scripts});
    return harness->wait_for_url(window(), site.url(path)) && wait_in_page("document.readyState === 'complete'");
}

nlohmann::json PageSite::run(const std::string& body)
{
    return run(body, window());
}

nlohmann::json PageSite::run(const std::string& body, const platform::Window& other)
{
    auto answer = harness->evaluate(other, body);
    if (!answer) {
        ADD_FAILURE() << "page script failed: " << answer.error() << "\n" << body;
        return nullptr;
    }
    return *answer;
}

bool PageSite::wait_in_page(const std::string& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        // The `!!` turns the condition into a boolean, so only a true answer ends the wait; a
        // failed evaluation counts as not yet.
        const auto answer = harness->evaluate(window(), "return !!(" + condition + ");");
        if (answer && *answer == true)
            return true;
        harness->pump(std::chrono::milliseconds(30));
    }
    return false;
}

std::vector<std::string> PageSite::wait_for_opened(std::size_t count)
{
    return folders.handler().wait_for(count, [&](std::chrono::milliseconds duration) { harness->pump(duration); });
}

std::size_t PageSite::console_count(const std::string& text) const
{
    const auto lines = harness->console();
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const ConsoleLine& line) { return line.text == text; }));
}

}  // namespace test_support
