#pragma once
// Argument readers of the built-in groups beyond the shared typed reads: pure functions of
// the call, kept apart from the GTK and WebKit work each command then does.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <gdk/gdk.h>

#include "platform/runtime/invocation.h"

namespace platform::groups {

struct LogicalPair {
    double first = 0;   // width or x
    double second = 0;  // height or y
};

// The window group's sizes and positions: the argument `key` as {type: "Logical"|"Physical",
// width, height} (or x, y for a position); physical values are turned into logical ones
// with `scale`. Nothing when null.
std::expected<std::optional<LogicalPair>, std::string> read_size(const Invocation& call, std::string_view key,
                                                                 int scale);
std::expected<std::optional<LogicalPair>, std::string> read_position(const Invocation& call, std::string_view key,
                                                                     int scale);

// The event group's event name: text of letters, digits and "-", "/", ":", "_".
std::expected<std::string, std::string> read_event_name(const Invocation& call);

// The event group's target: absent, null or {kind: "Any"} is every window (nothing); a
// label, or {kind, label}, is the windows of that label.
std::expected<std::optional<std::string>, std::string> read_event_target(const Invocation& call, std::string_view key);

// The web-view group's background colour: [red, green, blue] or [red, green, blue, alpha],
// each 0 to 255; absent or null is white.
std::expected<GdkRGBA, std::string> read_background_colour(const Invocation& call, std::string_view key);

// The channel group's channel id: the "Quorlinth-Channel-Id" request header (letter case
// ignored), else the `id` argument as text; "" when neither is there.
std::string read_channel_id(const Invocation& call);

}  // namespace platform::groups
