#pragma once
// Calls that reached the window by request, by document and callback id. When a request is
// cut off after it left the page (its page began to navigate), the bridge script sends the
// same call again by message; the ledger hands that message the first call's answer, so the
// call is carried out once.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/invocation.h"

namespace platform {

class CallLedger {
public:
    // Who made a call: the document's own id, the callback id, the web view and the caller
    // address, so that no other document can claim its answer.
    struct CallId {
        std::string document;
        std::uint64_t callback = 0;
        const void* view = nullptr;
        std::string caller_address;
        auto operator<=>(const CallId&) const = default;
    };

    // A call arriving by request: the returned responder answers it and keeps the answer for
    // a second arrival. A call seen before (same id) gets nothing: it is already on its way.
    std::optional<Responder> record(CallId id, Responder responder);

    // A call arriving by message: true when the ledger took it (its answer comes from the call
    // that arrived by request); false when it must be carried out.
    bool join(const CallId& id, Responder& responder);

private:
    struct Entry {
        std::optional<Answer> answer;
        std::vector<Responder> waiting;
    };
    void answered(const CallId& id, const Answer& answer);
    void forget(const CallId& id);

    // Answers are kept for the most recent calls only: a second arrival follows its first
    // within moments, and the ledger must not grow with every call a page makes.
    static constexpr std::size_t kAnsweredKept = 1024;

    std::mutex mutex_;
    std::map<CallId, Entry> entries_;
    std::deque<CallId> answered_order_;
};

}  // namespace platform
