#include "platform/bridge/call_ledger.h"

namespace platform {

std::optional<Responder> CallLedger::record(CallId id, Responder responder)
{
    {
        std::lock_guard lock(mutex_);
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

bool CallLedger::join(const CallId& id, Responder& responder)
{
    std::optional<Answer> answer;
    {
        std::lock_guard lock(mutex_);
        const auto entry = entries_.find(id);
        if (entry == entries_.end())
            return false;
        if (!entry->second.answer) {
            entry->second.waiting.push_back(std::move(responder));
            return true;
        }
        answer = entry->second.answer;
    }
    responder.respond(std::move(*answer));
    return true;
}

void CallLedger::answered(const CallId& id, const Answer& answer)
{
    std::vector<Responder> waiting;
    {
        std::lock_guard lock(mutex_);
        const auto entry = entries_.find(id);
        if (entry == entries_.end())
            return;
        entry->second.answer = answer;
        waiting = std::exchange(entry->second.waiting, {});
        answered_order_.push_back(id);
        if (answered_order_.size() > kAnsweredKept) {
            entries_.erase(answered_order_.front());
            answered_order_.pop_front();
        }
    }
    for (auto& responder : waiting)
        responder.respond(answer);
}

}  // namespace platform
