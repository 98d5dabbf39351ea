#pragma once
// Serves the packaged pages on the application's own origin (app://localhost/…).

#include <string>

#include "context/app_config.h"

namespace platform {

class Application;

// The scheme of the application's own origin, the one admission treats as local.
inline std::string asset_scheme() { return std::string(context::kOwnScheme); }

void register_asset_scheme(Application& application);

}  // namespace platform
