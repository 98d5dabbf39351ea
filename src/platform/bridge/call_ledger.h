#pragma once
// Calls that reached the window by request, by document and callback id. When a request is
// cut off after it left the page (its page began to navigate), the bridge script sends the
// same call again by message; the ledger hands that message the first call's answer, so the
// call is carried out once.
//
// It keeps only what that needs: calls not yet answered, and the answers of the last few
// seconds, within a fixed number of bytes however large the answers a page asks for.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/invocation.h"

namespace platform {

class CallLedger {
public:
    using Clock = std::chrono::steady_clock;

    // Who made a call: the document's own id, the callback id, the web view and the caller
    // address, so that no other document can claim its answer.
    struct CallId {
        std::string document;
        std::uint64_t callback = 0;
        const void* view = nullptr;
        std::string caller_address;
        auto operator<=>(const CallId&) const = default;
    };

    // A second arrival follows its first within moments: answers are kept this long.
    static constexpr std::chrono::seconds kAnswersKeptFor{10};
    // What answered calls may hold at most: their answers, and their ids (an id alone still
    // keeps a second arrival from being carried out). Past either share the oldest go first.
    static constexpr std::size_t kAnswerBytes = std::size_t{3} << 20;
    static constexpr std::size_t kIdBytes = std::size_t{1} << 20;
    static constexpr std::size_t kByteBudget = kAnswerBytes + kIdBytes;
    // What a second arrival gets when the first one's answer was let go.
    static constexpr std::string_view kAnswerNotKeptText =
        "this call was already carried out and its answer is no longer kept";
    // Arrivals by message that may wait for one call's answer; a page sends one.
    static constexpr std::size_t kMaxWaitingPerCall = 4;
    static constexpr std::string_view kTooManyArrivalsText = "this call is already waiting for its answer";

    explicit CallLedger(std::function<Clock::time_point()> now = Clock::now) : now_(std::move(now)) {}

    // A call arriving by request: the returned responder answers it and keeps the answer for
    // a second arrival. A call seen before (same id) gets nothing: it is already on its way.
    std::optional<Responder> record(CallId id, Responder responder);

    // A call arriving by message, attached to the request that carried the same id earlier:
    // true when the ledger took it (it answers it from that request's call); false when no
    // request carried it, so it must be carried out.
    bool attach_to_earlier_request(const CallId& id, Responder& responder);

    // The bytes that answered calls hold now, as the budget counts them.
    std::size_t held_bytes();

private:
    struct Entry {
        std::optional<Answer> answer;  // empty once let go, or while the call is under way
        bool answered = false;
        std::size_t answer_bytes = 0;
        std::vector<Responder> waiting;
    };
    void answered(const CallId& id, Answer answer);
    void forget(const CallId& id);
    // Lets go of expired entries, then of answers and ids past their shares; under the lock.
    void trim(Clock::time_point now);
    void drop_answer(Entry& entry);

    std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    std::map<CallId, Entry> entries_;
    // Answered calls in the order they were answered, and those whose answer is still kept.
    std::deque<std::pair<Clock::time_point, CallId>> answered_order_;
    std::deque<CallId> kept_answers_;
    std::size_t answer_bytes_ = 0;
    std::size_t id_bytes_ = 0;
};

}  // namespace platform
