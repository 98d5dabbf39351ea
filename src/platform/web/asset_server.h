#pragma once
// Serves the packaged pages on the application's own origin (app://localhost/…).

#include "access/own_origin.h"

namespace platform {

class Application;

// The application's own origin, the one admission treats as local.
inline constexpr const char* kAssetScheme = access_control::kOwnScheme.data();
inline constexpr const char* kAssetOrigin = access_control::kOwnOrigin.data();

void register_asset_scheme(Application& application);

}  // namespace platform
