#pragma once
// What window commands share: the window a call aims at, and sizes and positions in the
// two units pages use (logical pixels, and physical ones: logical × the scale factor).

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/groups/command_table.h"
#include "platform/groups/group_args.h"
#include "platform/runtime/invocation.h"
#include "platform/web/window.h"

namespace platform::groups {

// A window and its web view made by a page: {options: {label, url, title, width, height,
// resizable}}; the address is a page of the application or an http or https address. At
// most 16 such windows are open at once (the main window aside).
std::expected<nlohmann::json, std::string> create_window(GroupHost& application, const Invocation& call);

// The window named by the call's `label` argument, else the calling window.
std::expected<std::shared_ptr<Window>, std::string> target_window(GroupHost& application, const Invocation& call);

// A command that acts on the call's target window: `body(window, call)` gives its answer.
template<typename Body>
CommandTable::Command on_target_window(Body body)
{
    return [body](GroupHost& application, const Invocation& call) -> Answer {
        auto window = target_window(application, call);
        if (!window)
            return std::unexpected(window.error());
        return body(**window, call);
    };
}

int scale_factor(const Window& window);

// Runs `act` on the window at a later turn of the main loop, if the window still exists
// then: a call that closes its own window is answered first.
void act_later(const std::shared_ptr<Window>& window, void (*act)(GtkWindow*));

// {width, height} and {x, y} in physical pixels, as pages receive them.
nlohmann::json physical_size(int logical_width, int logical_height, int scale);
nlohmann::json physical_position(int logical_x, int logical_y, int scale);

}  // namespace platform::groups
