#pragma once
// Who listens to which event, and who gets an emitted one. Pure bookkeeping: delivery to
// the pages is the event group's.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::groups {

// Event names hold letters, digits and "-", "/", ":", "_".
bool is_valid_event_name(std::string_view name);

struct EventListener {
    std::uint64_t id = 0;
    std::string event;
    std::string window_label;          // the window whose page listens
    std::optional<std::string> label;  // only events aimed at this label (and global ones); none: every event
    std::uint64_t handler = 0;         // the page's callback id
    std::string document;              // the listening document's own token
};

class EventRegistry {
public:
    // Records the listener under a new id, which it answers.
    std::uint64_t listen(EventListener listener);
    // False when no listener of that event has that id.
    bool unlisten(std::string_view event, std::uint64_t id);
    void forget(std::uint64_t id);

    // The listeners of `event` that an emit reaches: every one for a global emit; for an
    // emit aimed at `target`, those that listen to everything and those that listen to it.
    std::vector<EventListener> recipients(std::string_view event, const std::optional<std::string>& target) const;

private:
    mutable std::mutex mutex_;
    std::uint64_t next_id_ = 1;
    std::vector<EventListener> listeners_;
};

}  // namespace platform::groups
