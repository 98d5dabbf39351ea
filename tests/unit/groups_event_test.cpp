// Who an emitted event reaches.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/groups/event_registry.h"

namespace {

using namespace platform::groups;

// Sorts the listener ids so comparisons do not depend on the order recipients returns them in.
std::vector<std::uint64_t> ids(const std::vector<EventListener>& listeners)
{
    std::vector<std::uint64_t> out;
    for (const auto& l : listeners)
        out.push_back(l.id);
    std::ranges::sort(out);
    return out;
}

TEST(GroupsEventRegistry, ReachesListenersByEventAndTarget)
{
    EventRegistry registry;
    // A listener registered without a label receives the event whatever the target; a labelled one
    // receives it only for its own label or no target.
    const auto everything = registry.listen({.event = "tick", .window_label = "main", .handler = 1, .document = "d1"});
    const auto aimed_main = registry.listen({.event = "tick", .window_label = "main", .label = "main", .handler = 2});
    const auto aimed_other = registry.listen(
        {.event = "tick", .window_label = "other", .label = "other", .handler = 3});
    registry.listen({.event = "tock", .window_label = "main", .handler = 4});

    using Ids = std::vector<std::uint64_t>;
    // No target reaches every "tick" listener, a known label adds its own listener, and an unknown
    // label reaches only the unlabelled one.
    EXPECT_EQ(ids(registry.recipients("tick", std::nullopt)), (Ids{everything, aimed_main, aimed_other}));
    EXPECT_EQ(ids(registry.recipients("tick", "main")), (Ids{everything, aimed_main}));
    EXPECT_EQ(ids(registry.recipients("tick", "nobody")), (Ids{everything}));
    // Event names match case-sensitively.
    EXPECT_TRUE(registry.recipients("Tick", std::nullopt).empty());

    // unlisten removes a listener only when both the event name and the id match.
    EXPECT_FALSE(registry.unlisten("tock", everything));  // the id belongs to another event
    EXPECT_TRUE(registry.unlisten("tick", everything));
    EXPECT_EQ(ids(registry.recipients("tick", "main")), (Ids{aimed_main}));
    // forget removes by id alone, without an event name.
    registry.forget(aimed_main);
    EXPECT_TRUE(registry.recipients("tick", "main").empty());
}

TEST(GroupsEventRegistry, AcceptsOnlyPlainEventNames)
{
    for (const char* name : {"tick", "app:ready", "a/b-c_d", "X9"})
        EXPECT_TRUE(is_valid_event_name(name)) << name;
    for (const char* name : {"", "a b", "a.b", "\xe4\xbd\xa0", "a\"b", "a)"})
        EXPECT_FALSE(is_valid_event_name(name)) << name;
}

}  // namespace
