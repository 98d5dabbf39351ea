#pragma once
// The setup step: the program's only window.

#include <expected>
#include <string>

#include "platform/application/application.h"

namespace app {

inline constexpr const char* kMainWindowLabel = "main";

// Window "main" on the start page "index.html", titled "Quorlinth", 800 × 600, resizable,
// with the page-integration script in every document.
std::expected<void, std::string> create_main_window(platform::Application& application);

namespace scripts {
extern const std::string_view page_integration;
}

}  // namespace app
