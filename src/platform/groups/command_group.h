#pragma once
// A group of built-in page commands, called by pages as "plugin:<group>|<command>".

#include <expected>
#include <string>
#include <string_view>

#include "platform/groups/group_host.h"
#include "platform/runtime/invocation.h"

namespace platform {

class CommandGroup {
public:
    virtual ~CommandGroup() = default;
    virtual std::string_view name() const = 0;
    // Runs once when the application is built; an error stops the build.
    virtual std::expected<void, std::string> initialize(GroupHost&) { return {}; }
    // Takes the call (its responder moved out and answered, now or later) when the group
    // knows `call.command`; returns false and leaves the call alone otherwise.
    virtual bool handle(GroupHost& application, Invocation& call) = 0;
};

}  // namespace platform
