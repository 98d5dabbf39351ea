/*
 * Records calls that arrived by request, keyed by CallId, so that a repeated request is not
 * carried out twice and the same call arriving by message shares its answer. record enters the id
 * and wraps the responder. The wrapper stores the answer through answered, or forgets the entry if
 * it is dropped unanswered. attach_to_earlier_request queues a message's responder on an
 * unanswered entry, or answers it from what was stored. Every map is guarded by mutex_, and
 * responders are called only after the lock is released.
 */
#include "platform/bridge/call_ledger.h"

namespace platform {
namespace {

// What keeping a value costs, near enough: its text, and a node's own size for each value.
std::size_t approximate_bytes(const nlohmann::json& value)
{
    // Each value counts one node. Strings and binaries add their length, and each object member
    // adds its name plus a flat 64. For example, {"a": "xy"} costs 2·sizeof(json) + 1 + 64 + 2.
    std::size_t bytes = sizeof(nlohmann::json);
    if (const auto* text = value.get_ptr<const nlohmann::json::string_t*>())
        bytes += text->size();
    else if (const auto* array = value.get_ptr<const nlohmann::json::array_t*>())
        for (const auto& item : *array)
            bytes += approximate_bytes(item);
    else if (const auto* object = value.get_ptr<const nlohmann::json::object_t*>())
        for (const auto& [name, item] : *object)
            bytes += name.size() + 64 + approximate_bytes(item);
    else if (const auto* binary = value.get_ptr<const nlohmann::json::binary_t*>())
        bytes += binary->size();
    return bytes;
}

std::size_t approximate_bytes(const Answer& answer)
{
    return answer ? approximate_bytes(*answer) : sizeof(std::string) + answer.error().size();
}

// An id's own cost, with the map's node and the order's place.
std::size_t id_bytes(const CallLedger::CallId& id)
{
    return 2 * (sizeof(CallLedger::CallId) + id.document.size() + id.caller_address.size()) + 128;
}

}  // namespace

std::optional<Responder> CallLedger::record(CallId id, Responder responder)
{
    {
        std::lock_guard lock(mutex_);
        trim(now_());
        // try_emplace leaves an existing entry untouched. A second record of the same id, answered
        // or not, returns nothing and so is not carried out.
        if (!entries_.try_emplace(id).second)
            return std::nullopt;
    }
    // A call dropped without an answer leaves nothing behind either.
    struct Pending {
        Pending(CallLedger* ledger, CallId id, Responder responder)
            : ledger(ledger), id(std::move(id)), responder(std::move(responder))
        {
        }
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;
        // Runs when the last copy of the wrapper is gone. If it never answered, the entry is
        // erased, so a later arrival of that id is recorded and carried out anew instead of
        // waiting forever.
        ~Pending()
        {
            if (!answered)
                ledger->forget(id);
        }
        CallLedger* ledger;
        CallId id;
        Responder responder;
        bool answered = false;
    };
    auto pending = std::make_shared<Pending>(this, std::move(id), std::move(responder));
    // The answer is stored before it is passed on, so waiting messages and later arrivals can be
    // given it.
    return Responder([pending](Answer answer) {
        pending->answered = true;
        pending->ledger->answered(pending->id, answer);
        pending->responder.respond(std::move(answer));
    });
}

void CallLedger::forget(const CallId& id)
{
    std::lock_guard lock(mutex_);
    entries_.erase(id);
}

bool CallLedger::attach_to_earlier_request(const CallId& id, Responder& responder)
{
    Answer answer;
    {
        std::lock_guard lock(mutex_);
        trim(now_());
        const auto entry = entries_.find(id);
        if (entry == entries_.end())
            return false;
        // At most kMaxWaitingPerCall messages wait on an unanswered call; a further one is
        // answered at once with an error text.
        if (!entry->second.answered && entry->second.waiting.size() < kMaxWaitingPerCall) {
            entry->second.waiting.push_back(std::move(responder));
            return true;
        }
        if (!entry->second.answered)
            answer = std::unexpected(std::string(kTooManyArrivalsText));
        else if (entry->second.answer)
            answer = *entry->second.answer;
        else
            answer = std::unexpected(std::string(kAnswerNotKeptText));
    }
    responder.respond(std::move(answer));
    return true;
}

std::size_t CallLedger::held_bytes()
{
    std::lock_guard lock(mutex_);
    return answer_bytes_ + id_bytes_;
}

void CallLedger::answered(const CallId& id, Answer answer)
{
    std::vector<Responder> waiting;
    {
        std::lock_guard lock(mutex_);
        const auto entry = entries_.find(id);
        // An id that was trimmed or forgotten before its answer came stores nothing here.
        if (entry == entries_.end())
            return;
        const auto now = now_();
        Entry& kept = entry->second;
        kept.answered = true;
        waiting = std::exchange(kept.waiting, {});
        answered_order_.emplace_back(now, id);
        id_bytes_ += id_bytes(id);
        // An answer larger than its whole share is never kept: its call is still known, so a
        // second arrival is told, not carried out again.
        if (const auto bytes = approximate_bytes(answer); bytes <= kAnswerBytes) {
            kept.answer_bytes = bytes;
            answer_bytes_ += bytes;
            if (waiting.empty())
                kept.answer = std::move(answer);
            else
                kept.answer = answer;
            kept_answers_.push_back(id);
        }
        trim(now);
        if (waiting.empty())
            return;
    }
    for (auto& responder : waiting)
        responder.respond(answer);
}

void CallLedger::drop_answer(Entry& entry)
{
    answer_bytes_ -= entry.answer_bytes;
    entry.answer_bytes = 0;
    entry.answer.reset();
}

void CallLedger::trim(Clock::time_point now)
{
    // Answered ids leave oldest first, while they are older than kAnswersKeptFor or the id total
    // exceeds kIdBytes. Unanswered entries never leave by this path.
    while (!answered_order_.empty() &&
           (now - answered_order_.front().first >= kAnswersKeptFor || id_bytes_ > kIdBytes)) {
        const auto& id = answered_order_.front().second;
        if (const auto entry = entries_.find(id); entry != entries_.end()) {
            drop_answer(entry->second);
            entries_.erase(entry);
        }
        id_bytes_ -= id_bytes(id);
        answered_order_.pop_front();
    }
    // Answers whose entries are gone leave the line as they reach its front; past the share
    // the oldest kept answer goes, its id staying.
    while (!kept_answers_.empty()) {
        const auto entry = entries_.find(kept_answers_.front());
        if (entry != entries_.end() && answer_bytes_ <= kAnswerBytes)
            break;
        if (entry != entries_.end())
            drop_answer(entry->second);
        kept_answers_.pop_front();
    }
}

}  // namespace platform
