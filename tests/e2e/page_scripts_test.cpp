// The scripts a window adds to every document run each on its own, in their order: one that
// throws at its top, or does not parse, leaves the ones after it running.

#include <gtest/gtest.h>

#include "support/page_site.h"

namespace {

using namespace test_support;
using nlohmann::json;

class PageScripts : public PageSite {};

TEST_F(PageScripts, AScriptThatFailsAtItsTopDoesNotStopTheOnesAfterIt)
{
    leading_scripts = {
        "window.steps = ['first'];",
        "throw new Error('a script that fails at its top');",
        "window.steps.push('after the throw');",
        "this is not ( a script",
        "window.steps.push('after the script that does not parse');",
    };
    ASSERT_TRUE(open("/", "<!DOCTYPE html><title>site</title><p>site</p>"));
    EXPECT_EQ(run("return window.steps;"), json({"first", "after the throw", "after the script that does not parse"}));
    // The bridge and __HOST__ come after them, the window's own script (it takes over
    // window.open) last of all.
    EXPECT_EQ(run(settle("__HOST__.core.invoke('plugin:app|version')")), json({{"ok", "1.1.10"}}));
    EXPECT_EQ(run("return /\\[native code\\]/.test(String(window.open));"), false);
}

}  // namespace
