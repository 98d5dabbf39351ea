#include "app/main_window.h"

#include "platform/application/window_builder.h"

namespace app {

std::expected<void, std::string> create_main_window(platform::Application& application)
{
    auto window = platform::WindowBuilder(application, kMainWindowLabel, "index.html")
                      .title("Quorlinth")
                      .inner_size(800.0, 600.0)
                      .resizable(true)
                      .initialization_script(std::string(scripts::page_integration), true)
                      .build();
    if (!window)
        return std::unexpected(window.error());
    // The application keeps the window under its label until the user closes it.
    return {};
}

}  // namespace app
