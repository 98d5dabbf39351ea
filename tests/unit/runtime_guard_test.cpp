// What escapes work the program runs where nothing else could catch it becomes a line and,
// for a page call, its answer; and a page cannot queue calls without bound.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <glib.h>

#include "platform/bridge/page_json.h"
#include "platform/net/http_client.h"
#include "platform/runtime/guard.h"
#include "platform/runtime/main_loop.h"
#include "platform/runtime/task_runtime.h"
#include "util/text.h"

namespace {

using platform::Answer;

// Answers gathered from any thread.
struct Answers {
    // Guards heard, because the responder is called from whatever thread finishes the call.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Answer> heard;

    // Each answer is appended under the lock, and every waiter is woken to check the count again.
    platform::Responder responder()
    {
        return platform::Responder([this](Answer answer) {
            std::lock_guard lock(mutex);
            heard.push_back(std::move(answer));
            changed.notify_all();
        });
    }
    // Returns false after 30 seconds without count answers, so a lost answer fails the ASSERT
    // instead of hanging the test.
    bool wait_for(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return heard.size() >= count; });
    }
};

// Only the command and the responder are set; the work under test needs nothing else from the
// call.
platform::Invocation call_named(std::string command, platform::Responder responder)
{
    platform::Invocation call;
    call.command = std::move(command);
    call.responder = std::move(responder);
    return call;
}

// Each escape must come back as an error answer. Invalid bytes come back as replacement characters
// and any non-standard throw as "unknown error", so the error text is always valid UTF-8.
TEST(RuntimeGuard, WhatEscapesBecomesTheCallsAnswer)
{
    struct Case {
        const char* name;
        std::function<void()> escape;
        std::string text;
    };
    const Case cases[] = {
        {"a standard exception", [] { throw std::runtime_error("disk gone"); }, "disk gone"},
        {"bytes that are not UTF-8", [] { throw std::runtime_error("name \xFF\xFE."); },
         "name \xEF\xBF\xBD\xEF\xBF\xBD."},
        {"anything else", [] { throw 42; }, "unknown error"},
    };
    Answers answers;
    // Answers from the worker threads can arrive in any order, so each expected text is looked up
    // in the list rather than checked by position.
    for (const auto& c : cases)
        platform::spawn_call(call_named("open_file", answers.responder()),
                             [escape = c.escape](platform::Invocation) { escape(); });
    ASSERT_TRUE(answers.wait_for(std::size(cases)));
    std::vector<std::string> texts;
    for (const auto& answer : answers.heard) {
        ASSERT_FALSE(answer.has_value());
        texts.push_back(answer.error());
    }
    for (const auto& c : cases)
        EXPECT_NE(std::ranges::find(texts, c.text), texts.end()) << c.name;

    // A call answered before the escape keeps that answer, and is not answered twice.
    Answers once;
    // The work answers and then throws, so the guard must see that the call was already answered
    // and stay silent.
    platform::spawn_call(call_named("open_file", once.responder()), [](platform::Invocation call) {
        call.responder.respond(Answer(nlohmann::json(1)));
        throw std::runtime_error("after the answer");
    });
    ASSERT_TRUE(once.wait_for(1));
    // Gives a second, wrong answer time to arrive before the list is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard lock(once.mutex);
    EXPECT_EQ(once.heard, std::vector<Answer>{Answer(nlohmann::json(1))});
}

TEST(RuntimeGuard, RefusesCallsPastTheWaitingLimitAtOnce)
{
    std::mutex gate;
    // The test holds the gate, so every call that starts running blocks until it is released.
    std::unique_lock closed(gate);
    Answers answers;
    // Every worker held, the queue filled, and some more.
    const std::size_t workers = std::max(4u, std::thread::hardware_concurrency());
    // Assumes at least four workers or one per hardware thread. Once the waiting queue is full as
    // well, at least eight calls are left over and must be refused.
    const std::size_t total = platform::kMaxTasksWaiting + workers + 8;
    for (std::size_t i = 0; i < total; ++i)
        platform::spawn_call(call_named("download_pdf", answers.responder()), [&gate](platform::Invocation call) {
            std::lock_guard wait(gate);
            call.responder.respond(Answer(nullptr));
        });
    std::size_t refused = 0;
    {
        // While the gate is held, no running call can respond. Every answer heard so far must
        // therefore be a refusal.
        std::lock_guard lock(answers.mutex);
        for (const auto& answer : answers.heard) {
            ASSERT_FALSE(answer.has_value());
            EXPECT_EQ(answer.error(), platform::kTooManyCallsWaitingText);
            ++refused;
        }
    }
    EXPECT_GE(refused, 8u);
    // Releasing the gate lets each held call answer with null. The refused calls and the finished
    // ones together must then reach total.
    closed.unlock();
    ASSERT_TRUE(answers.wait_for(total)) << "every call is answered, one way or the other";
}

TEST(RuntimeGuard, TheMainLoopOutlivesWhatEscapesItsWork)
{
    int ran = 0;
    // The first task throws, and the loop must still go on to run the second.
    platform::run_on_main([] { throw std::runtime_error("escaped"); });
    platform::run_on_main([&ran] { ++ran; });
    // Turns the default context until an iteration dispatches nothing.
    while (g_main_context_iteration(nullptr, FALSE)) {}
    EXPECT_EQ(ran, 1);
    // run_guarded returns the escaped exception's text, or nullopt when nothing escaped.
    EXPECT_EQ(platform::run_guarded("test", [] { throw std::logic_error("x"); }), std::optional<std::string>("x"));
    EXPECT_EQ(platform::run_guarded("test", [] {}), std::nullopt);
}

// Each byte of an invalid sequence becomes %XX in capital hex, and valid multi-byte characters
// stay as they are. A literal "%FF" is already ASCII, so it is not escaped a second time.
TEST(PageText, InvalidBytesOfAnAddressArePercentEscaped)
{
    struct Case {
        std::string bytes;
        std::string escaped;
    };
    const Case cases[] = {
        {"http://\xFF\xFE.example/a.pdf", "http://%FF%FE.example/a.pdf"},
        {"http://\xE4\xB8\xAD.example/\xE6\x96\x87", "http://\xE4\xB8\xAD.example/\xE6\x96\x87"},  // valid: kept
        {"/\xE4\xB8", "/%E4%B8"},                                                                  // cut short
        {"/\xC0\xAF", "/%C0%AF"},                                                                  // overlong
        {"/\xED\xA0\x80", "/%ED%A0%80"},                                                           // a surrogate
        {"%FF stays", "%FF stays"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(util::utf8_percent_escaped(c.bytes), c.escaped);
        EXPECT_TRUE(util::is_valid_utf8(util::utf8_percent_escaped(c.bytes)));
    }
}

// The check runs over the whole text, so an invalid key must be made valid as well as invalid
// values.
TEST(PageText, EveryTextForAPageIsValidUtf8)
{
    // Strings anywhere in a value: bytes that are not UTF-8 become U+FFFD, nothing throws.
    const nlohmann::json value{{"path", "/home/\xC4\xE3\xBA\xC3"}, {"list", {"ok", "\xFF"}}, {"\xFE", 1}};
    const std::string text = platform::page_json_text(value);
    EXPECT_TRUE(util::is_valid_utf8(text));
    EXPECT_EQ(nlohmann::json::parse(text)["list"][1], "\xEF\xBF\xBD");

    // A server's Location with such bytes in its host: whatever the client makes of it is text.
    for (const char* location : {"http://\xFF\xFE.example/a.pdf", "/\xFF\xFE.pdf", "ftp://\xFF/"}) {
        // Each function returns either a URL or an error text, and whichever one comes back must
        // be valid UTF-8.
        const auto target = platform::http_redirect_target("http://127.0.0.1/r", location);
        EXPECT_TRUE(util::is_valid_utf8(target ? *target : target.error())) << location;
        const auto direct = platform::http_request_url(location);
        EXPECT_TRUE(util::is_valid_utf8(direct ? *direct : direct.error())) << location;
    }
}

}  // namespace
