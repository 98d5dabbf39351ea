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

namespace platform {

// A window a page asks for; what it leaves out keeps these defaults.
struct WindowRequest {
    std::string label;
    std::string address;
    std::string title;
    double width = 800.0;
    double height = 600.0;
    bool resizable = true;
};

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
