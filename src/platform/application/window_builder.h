#pragma once
// Builds a native window with its web view, the page scripts and the bridge in place.

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "platform/web/window.h"
#include "platform/web/window_request.h"

namespace platform {

class Application;

struct InitializationScript {
    std::string text;
    // Kept for what callers ask; this web view runs every script in every frame regardless.
    bool main_frame_only = true;
};

class WindowBuilder {
public:
    // `address` is an asset path of the application's own origin ("index.html"), an address
    // on that origin, or an http or https address; build() refuses any other.
    WindowBuilder(Application& application, std::string label, std::string address);

    WindowBuilder& title(std::string title);
    WindowBuilder& inner_size(double width, double height);
    WindowBuilder& resizable(bool resizable);
    WindowBuilder& initialization_script(std::string text, bool main_frame_only);

    std::expected<std::shared_ptr<Window>, std::string> build();

private:
    Application& application_;
    WindowRequest request_;
    std::vector<InitializationScript> scripts_;
};

// Window labels hold letters, digits and "-", "/", ":", "_".
bool is_valid_window_label(std::string_view label);

}  // namespace platform
