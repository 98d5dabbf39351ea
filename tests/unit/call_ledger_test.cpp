// The at-most-once ledger holds a fixed number of bytes however large the answers, and
// still never lets a call it has seen be carried out twice while it remembers it.

#include <gtest/gtest.h>

#include "platform/bridge/call_ledger.h"

namespace {

using platform::Answer;
using platform::CallLedger;
using platform::Responder;

struct FakeClock {
    CallLedger::Clock::time_point now{};
};

CallLedger::CallId id_of(std::uint64_t callback)
{
    return {.document = "document-1", .callback = callback, .view = nullptr, .caller_address = "https://site.example/"};
}

// Records a call and answers it with `answer`, as the request carrier does.
void carry_out(CallLedger& ledger, std::uint64_t callback, Answer answer)
{
    auto recorded = ledger.record(id_of(callback), Responder([](Answer) {}));
    ASSERT_TRUE(recorded.has_value());
    recorded->respond(std::move(answer));
}

// What a second arrival by message gets: the answer, "carry it out" (nullopt), or a refusal.
std::optional<Answer> second_arrival(CallLedger& ledger, std::uint64_t callback)
{
    std::optional<Answer> heard;
    Responder responder([&heard](Answer answer) { heard = std::move(answer); });
    if (!ledger.attach_to_earlier_request(id_of(callback), responder))
        return std::nullopt;
    return heard;
}

TEST(CallLedger, HoldsAFixedBudgetOfBytesWhateverTheAnswers)
{
    struct Case {
        const char* name;
        std::size_t calls;
        std::size_t answer_bytes;
        bool all_known;  // every call seen is still known, so none can be carried out twice
    };
    const Case cases[] = {
        {"200 answers of 1 MB", 200, 1 << 20, true},
        {"one answer of 20 MB", 1, 20 << 20, true},
        // Ids alone past the budget: the oldest are let go, the newest stay.
        {"20,000 small answers", 20000, 16, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        CallLedger ledger([&clock] { return clock.now; });
        std::size_t most_held = 0;
        for (std::size_t i = 0; i < c.calls; ++i) {
            carry_out(ledger, i, Answer(std::string(c.answer_bytes, 'x')));
            most_held = std::max(most_held, ledger.held_bytes());
        }
        EXPECT_LE(most_held, CallLedger::kByteBudget);
        for (const std::size_t callback : {std::size_t{0}, c.calls / 2, c.calls - 1}) {
            if (!c.all_known && callback != c.calls - 1)
                continue;
            const auto second = second_arrival(ledger, callback);
            ASSERT_TRUE(second.has_value()) << "call " << callback << " would be carried out again";
            if (second->has_value())
                EXPECT_EQ((*second)->get_ref<const std::string&>().size(), c.answer_bytes);
            else
                EXPECT_EQ(second->error(), CallLedger::kAnswerNotKeptText);
        }
        // The last answer, when it fits, is the one kept.
        if (c.answer_bytes < CallLedger::kByteBudget) {
            EXPECT_TRUE(second_arrival(ledger, c.calls - 1)->has_value());
        }
    }
}

TEST(CallLedger, ForgetsAnsweredCallsAfterAFewSeconds)
{
    FakeClock clock;
    CallLedger ledger([&clock] { return clock.now; });
    carry_out(ledger, 1, Answer(std::string(1000, 'x')));
    clock.now += CallLedger::kAnswersKeptFor - std::chrono::seconds(1);
    EXPECT_TRUE(second_arrival(ledger, 1).has_value());
    EXPECT_GT(ledger.held_bytes(), 1000u);

    clock.now += std::chrono::seconds(1);
    EXPECT_FALSE(second_arrival(ledger, 1).has_value());
    EXPECT_EQ(ledger.held_bytes(), 0u);
}

TEST(CallLedger, SecondArrivalsWaitForTheFirstAnswerAndAreBounded)
{
    CallLedger ledger;
    auto first = ledger.record(id_of(7), Responder([](Answer) {}));
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(ledger.record(id_of(7), Responder([](Answer) {})).has_value()) << "the same request twice";

    std::vector<std::optional<Answer>> heard(CallLedger::kMaxWaitingPerCall + 1);
    for (auto& slot : heard) {
        Responder responder([&slot](Answer answer) { slot = std::move(answer); });
        EXPECT_TRUE(ledger.attach_to_earlier_request(id_of(7), responder));
    }
    // The one past the limit is told at once; the others hear the first call's answer.
    ASSERT_TRUE(heard.back().has_value());
    EXPECT_EQ(heard.back()->error(), CallLedger::kTooManyArrivalsText);
    first->respond(Answer(nlohmann::json(42)));
    for (std::size_t i = 0; i < CallLedger::kMaxWaitingPerCall; ++i)
        EXPECT_EQ(heard[i], Answer(nlohmann::json(42))) << i;

    // A call dropped without an answer leaves nothing: its next arrival is carried out.
    {
        auto dropped = ledger.record(id_of(8), Responder([](Answer) {}));
        ASSERT_TRUE(dropped.has_value());
    }
    EXPECT_FALSE(second_arrival(ledger, 8).has_value());
}

}  // namespace
