#pragma once
// What a new window is made of; what a request leaves out keeps these defaults.

#include <string>

namespace platform {

struct WindowRequest {
    std::string label;
    std::string address;
    std::string title;
    double width = 800.0;
    double height = 600.0;
    bool resizable = true;
};

}  // namespace platform
