#pragma once
// What a command group reaches of the running application: its context, its windows, and a
// new window built as every other is.

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context/app_context.h"
#include "platform/web/window.h"
#include "platform/web/window_request.h"

namespace platform {

class GroupHost {
public:
    virtual const context::AppContext& context() const = 0;
    virtual std::shared_ptr<Window> window(std::string_view label) const = 0;
    virtual std::vector<std::shared_ptr<Window>> windows() const = 0;
    virtual std::expected<std::shared_ptr<Window>, std::string> open_window(const WindowRequest& request) = 0;

protected:
    ~GroupHost() = default;
};

}  // namespace platform
