#include "platform/web/web_process_recovery.h"

#include <cstdio>
#include <memory>

namespace platform {
namespace {

const char* reason_text(WebKitWebProcessTerminationReason reason)
{
    return reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "went over its memory limit" : "crashed";
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) noexcept
{
    // Ended on purpose by the program itself: nothing to recover.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    auto& budget = *static_cast<RestartBudget*>(data);
    if (!budget.take(RestartBudget::Clock::now())) {
        const char* uri = webkit_web_view_get_uri(view);
        std::fprintf(stderr, "web view: the web process of %s %s %d times in a minute; the window is left as it is\n",
                     uri ? uri : "a page", reason_text(reason), RestartBudget::kPerMinute + 1);
        return;
    }
    webkit_web_view_reload(view);
}

}  // namespace

bool RestartBudget::take(Clock::time_point now)
{
    while (!taken_.empty() && now - taken_.front() >= std::chrono::minutes(1))
        taken_.pop_front();
    if (taken_.size() >= static_cast<std::size_t>(kPerMinute))
        return false;
    taken_.push_back(now);
    return true;
}

void recover_from_web_process_ends(WebKitWebView* view)
{
    g_signal_connect_data(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                          std::make_unique<RestartBudget>().release(),
                          [](gpointer data, GClosure*) { std::unique_ptr<RestartBudget>{static_cast<RestartBudget*>(data)}; },
                          GConnectFlags{});
}

}  // namespace platform
