// The page-integration script in a bare JavaScript engine: it leaves the page's global scope
// as it found it, apart from the two things a page is meant to see. (A real page cannot show
// this: every frame of the window, even a sandboxed one, runs the script too. Kept out of the
// sanitized unit tests: the engine's library and an instrumented test disagree on C++ types.)

#include <string>

#include <gtest/gtest.h>
#include <jsc/jsc.h>
#include <nlohmann/json.hpp>

#include "app/main_window.h"
#include "platform/gobject_ptr.h"

namespace {

using nlohmann::json;

// Just enough of a window and a document for the script to install itself.
constexpr const char* kPrelude = R"(
    var window = globalThis;
    var installed = [];
    var engineOpen = function () {};
    window.open = engineOpen;
    var document = { addEventListener: function (type, listener, capture) { installed.push([type, capture]); } };
    var console = { log: function () {}, error: function () {} };
    var before = Object.getOwnPropertyNames(globalThis);
)";

json evaluate(JSCContext* context, const std::string& code)
{
    auto value = platform::GObjectPtr<JSCValue>::adopt(jsc_context_evaluate(context, code.c_str(), -1));
    if (JSCException* exception = jsc_context_get_exception(context))
        return {{"exception", jsc_exception_report(exception)}};
    platform::GCharPtr text(jsc_value_to_json(value.get(), 0));
    return text ? json::parse(text.get()) : json();
}

TEST(PageScope, InstallsItsListenerAndOpenAndNothingElse)
{
    ASSERT_FALSE(app::scripts::page_integration.empty());
    EXPECT_EQ(app::scripts::page_integration.front(), '\n');

    auto context = platform::GObjectPtr<JSCContext>::adopt(jsc_context_new());
    evaluate(context.get(), kPrelude);
    EXPECT_EQ(evaluate(context.get(), std::string(app::scripts::page_integration)), json());
    EXPECT_EQ(evaluate(context.get(), R"(JSON.stringify({
        added: Object.getOwnPropertyNames(globalThis).filter(function (name) { return before.indexOf(name) < 0; }),
        installed: installed,
        openReplaced: window.open !== engineOpen }))"),
              json(json({{"added", json::array()},
                         {"installed", json::array({json::array({"click", true})})},
                         {"openReplaced", true}})
                       .dump()));
}

}  // namespace
