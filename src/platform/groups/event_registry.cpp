/*
 * Keeps the list of listeners behind one mutex. listen hands out increasing ids starting from 1,
 * unlisten needs both the id and the event name to match, and forget drops a listener by id alone.
 * recipients copies out the matching listeners so that callers can deliver without holding the
 * lock.
 */
#include "platform/groups/event_registry.h"

#include <algorithm>

namespace platform::groups {

bool is_valid_event_name(std::string_view name)
{
    // For example, "app:ready" passes, while "a b" and the empty name fail.
    return !name.empty() && std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
               c == ':' || c == '_';
    });
}

std::uint64_t EventRegistry::listen(EventListener listener)
{
    std::lock_guard guard(mutex_);
    listener.id = next_id_++;
    listeners_.push_back(std::move(listener));
    return listeners_.back().id;
}

bool EventRegistry::unlisten(std::string_view event, std::uint64_t id)
{
    std::lock_guard guard(mutex_);
    return std::erase_if(listeners_, [&](const EventListener& l) { return l.id == id && l.event == event; }) > 0;
}

void EventRegistry::forget(std::uint64_t id)
{
    std::lock_guard guard(mutex_);
    std::erase_if(listeners_, [&](const EventListener& l) { return l.id == id; });
}

std::vector<EventListener> EventRegistry::recipients(std::string_view event,
                                                     const std::optional<std::string>& target) const
{
    std::lock_guard guard(mutex_);
    std::vector<EventListener> reached;
    for (const auto& listener : listeners_)
        if (listener.event == event && (!target || !listener.label || listener.label == target))
            reached.push_back(listener);
    return reached;
}

}  // namespace platform::groups
