/*
 * Checks that RestartBudget allows at most three restarts in any sliding minute, and that a
 * refused take does not count toward that limit.
 */
#include <gtest/gtest.h>

#include "platform/web/web_process_recovery.h"

namespace {

using platform::RestartBudget;
using namespace std::chrono_literals;

TEST(RestartBudget, AllowsThreeRestartsInAnyMinute)
{
    RestartBudget budget;
    // Every time in this test is an offset from this one start point, so only the gaps between
    // takes matter.
    const auto start = RestartBudget::Clock::time_point{} + 1h;
    EXPECT_TRUE(budget.take(start));
    EXPECT_TRUE(budget.take(start + 10s));
    EXPECT_TRUE(budget.take(start + 20s));
    EXPECT_FALSE(budget.take(start + 59s));
    EXPECT_FALSE(budget.take(start + 59s));  // a refusal takes nothing
    // At start + 60s the take from start has left the window, so only the takes at 10s and 20s
    // remain and a third fits. At 61s those two plus the one at 60s fill it again.
    EXPECT_TRUE(budget.take(start + 60s));   // the first has left the minute
    EXPECT_FALSE(budget.take(start + 61s));
    EXPECT_TRUE(budget.take(start + 3min));
}

}  // namespace
