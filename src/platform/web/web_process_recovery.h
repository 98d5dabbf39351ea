#pragma once
// A web view whose web process ends unexpectedly (a crash, the memory limit) gets a new one
// with its page loaded again, so the window is never left blank by one bad moment; a page
// that keeps ending its process is left alone after a few tries.

#include <chrono>
#include <deque>

#include <webkit2/webkit2.h>

namespace platform {

// How many reloads the last minute allows.
class RestartBudget {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kPerMinute = 3;

    // True, counting it, when fewer than kPerMinute restarts were taken in the minute before `now`.
    bool take(Clock::time_point now);

private:
    std::deque<Clock::time_point> taken_;
};

// Watches `view` for as long as it lives.
void recover_from_web_process_ends(WebKitWebView* view);

}  // namespace platform
