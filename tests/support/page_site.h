#pragma once
// A fixture for tests of the page-integration script: the real program's window on a page of
// a loopback site served on port 80 (so the shipped access table admits it), and JavaScript
// run in that page.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/app_harness.h"
#include "support/http_fixture.h"

namespace test_support {

// A page call settled in the page: {ok: value} or {err: reason}.
std::string settle(const std::string& call);

class PageSite : public testing::Test {
protected:
    // Serves `html` (or a whole response) at `path` and opens the window there; false when
    // it never arrives.
    bool open(const std::string& path, std::string html);
    bool open(const std::string& path, HttpResponse page);

    // Runs `body` as an async function in the top document of the main window (or of
    // `other`); a failure of the run itself is reported to the test and gives null.
    nlohmann::json run(const std::string& body);
    nlohmann::json run(const std::string& body, const platform::Window& other);
    // Polls the JavaScript expression `condition` in the page until it is truthy.
    bool wait_in_page(const std::string& condition, std::chrono::milliseconds deadline = std::chrono::seconds(15));

    platform::Window& window() { return *harness->window(); }
    void snapshot(const std::string& name) { harness->snapshot(window(), name); }
    // What the program handed to the desktop to open, once `count` things have been (or the
    // wait is over), with the window's loop turning meanwhile.
    std::vector<std::string> wait_for_opened(std::size_t count);
    // Console lines of every frame whose text is exactly `text`.
    std::size_t console_count(const std::string& text) const;
    // From now on, each end of the main window's web process adds one to `ended`, which must
    // outlive the window.
    void count_web_process_ends(int& ended);

    // Scripts the window runs before all others (set before open()).
    std::vector<std::string> leading_scripts;

    UserFolders folders;
    HttpFixture site{own_loopback_address(), 80};
    std::optional<AppHarness> harness;
};

}  // namespace test_support
